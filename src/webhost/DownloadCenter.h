#pragma once

#include <memory>

#include "platform/Download.h"

namespace vx {

class WebViewController;

// Takes the downloads that embedded pages start. This default has nowhere to put them and cancels
// each at once (never the engine's own folder); the downloads service replaces it in the
// application context.
class DownloadCenter {
public:
    virtual ~DownloadCenter() = default;
    // `host` is the controller of the window the page belongs to; it may be gone already.
    virtual void track(std::shared_ptr<Download> download,
                       std::weak_ptr<WebViewController> /*host*/) {
        download->cancel();
    }
};

}  // namespace vx
