#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vx {

// What a download reports while it runs. Each runs on the main thread; a missing one is skipped.
struct DownloadEvents {
    // The engine asks where the file goes: the suggested name, the response's address and the
    // length it announced (0 when it announced none). An empty path cancels the download.
    std::function<std::filesystem::path(const std::string& suggestedName,
                                        const std::string& responseURL, std::uint64_t announced)>
        decideDestination;
    // The whole file has been written at the destination.
    std::function<void()> finished;
    // The download stopped; the text says why. The engine may report "finished" after this too.
    std::function<void(const std::string& error)> failed;
    // More of the body has been written: all bytes so far, and the announced length (0: none).
    std::function<void(std::uint64_t received, std::uint64_t announced)> progress;
};

// A download the engine has started for a page; it waits for a destination. Main thread only.
class Download {
public:
    // The longest name a destination may have: the engine first writes the file under that name
    // plus a suffix of its own (".wkdownload"), and that name must fit the 255 bytes of a file
    // name as well.
    static constexpr std::size_t kMaxFileNameBytes = 255 - 11;

    virtual ~Download() = default;
    // The address being fetched.
    virtual std::string url() const = 0;
    // Stops it; nothing is written.
    virtual void cancel() = 0;
    // Where the events go from now on; replaces earlier ones.
    virtual void setEvents(DownloadEvents events) = 0;
};

}  // namespace vx
