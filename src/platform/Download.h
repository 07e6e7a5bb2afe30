#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vx {

// What a download reports while it runs. Each runs on the main thread; a missing one is skipped.
struct DownloadEvents {
    // The engine asks where the file goes: the suggested name and the response's address.
    // An empty path cancels the download.
    std::function<std::filesystem::path(const std::string& suggestedName,
                                        const std::string& responseURL)>
        decideDestination;
    // The whole file has been written at the destination.
    std::function<void()> finished;
    // The download stopped; the text says why. The engine may report "finished" after this too.
    std::function<void(const std::string& error)> failed;
};

// A download the engine has started for a page; it waits for a destination. Main thread only.
class Download {
public:
    virtual ~Download() = default;
    // The address being fetched.
    virtual std::string url() const = 0;
    // Stops it; nothing is written.
    virtual void cancel() = 0;
    // Where the events go from now on; replaces earlier ones.
    virtual void setEvents(DownloadEvents events) = 0;
};

}  // namespace vx
