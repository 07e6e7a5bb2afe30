#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Download.h"
#include "webhost/DownloadCenter.h"

namespace vx::test {

// Records what reaches the download center, with the host it came with.
class RecordingDownloads final : public DownloadCenter {
public:
    void track(std::shared_ptr<Download> download, std::weak_ptr<WebViewController> host) override {
        tracked.emplace_back(std::move(download), std::move(host));
    }
    std::vector<std::pair<std::shared_ptr<Download>, std::weak_ptr<WebViewController>>> tracked;
};

// A download that counts how often it was cancelled.
class CountingDownload final : public Download {
public:
    std::string url() const override { return "https://example.test/a.zip"; }
    void cancel() override { ++cancels; }
    int cancels = 0;
};

}  // namespace vx::test
