#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Json.h"
#include "platform/Download.h"

namespace vx {

class WebViewController;

// Takes the downloads that embedded pages start, and keeps files that arrive another way. This
// default has nowhere to put them: it cancels each download at once (never the engine's own
// folder) and keeps nothing; the downloads service replaces it in the application context.
class DownloadCenter {
public:
    virtual ~DownloadCenter() = default;
    // `host` is the controller of the window the page belongs to; it may be gone already.
    virtual void track(std::shared_ptr<Download> download,
                       std::weak_ptr<WebViewController> /*host*/) {
        download->cancel();
    }
    // Stores a copy of `file` among the downloads, with `source` (an address, or a site's name)
    // in its record in `host`'s store. The copy is made off the main thread; `done` then gets,
    // on the main thread, the record, or none when nothing was kept. Main thread.
    virtual void keep(const std::filesystem::path& /*file*/, const std::string& /*source*/,
                      WebViewController& /*host*/, std::function<void(std::optional<Json>)> done) {
        done(std::nullopt);
    }
};

}  // namespace vx
