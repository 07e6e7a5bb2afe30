#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "platform/Download.h"

namespace vx::test {

// A download whose engine side the test plays: it asks for a destination, finishes or fails.
class FakeDownload final : public Download {
public:
    explicit FakeDownload(std::string url = "https://example.test/a.zip") : url_(std::move(url)) {}

    std::string url() const override { return url_; }
    void cancel() override { ++cancels; }
    void setEvents(DownloadEvents events) override { events_ = std::move(events); }

    // What the engine does; each returns what the events gave.
    std::filesystem::path decide(const std::string& suggestedName,
                                 const std::string& responseURL = {}, std::uint64_t announced = 0) {
        auto decide = events_.decideDestination;
        return decide ? decide(suggestedName, responseURL, announced) : std::filesystem::path();
    }
    void receive(std::uint64_t received, std::uint64_t announced = 0) {
        auto progress = events_.progress;
        if (progress) progress(received, announced);
    }
    void finish() {
        auto finished = events_.finished;
        if (finished) finished();
    }
    void fail(const std::string& error) {
        auto failed = events_.failed;
        if (failed) failed(error);
    }

    int cancels = 0;

private:
    std::string url_;
    DownloadEvents events_;
};

}  // namespace vx::test
