#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// Records the address of each download and cancels it, so that a real engine writes nothing.
class CancellingDownloads final : public DownloadCenter {
public:
    void track(std::shared_ptr<Download> download, std::weak_ptr<WebViewController>) override {
        urls.push_back(download->url());
        download->cancel();
    }
    std::vector<std::string> urls;
};

}  // namespace vx::test
