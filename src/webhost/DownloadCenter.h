#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Download.h"

namespace vx {

class DocStore;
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
    // Keeps a copy of a finished file among the stored downloads, its record in `store` naming
    // `source` as where it came from; the kept file, or none when nothing was kept. This default
    // has nowhere to keep it.
    virtual std::optional<std::filesystem::path> keep(const std::filesystem::path& /*file*/,
                                                      const std::string& /*source*/,
                                                      const std::shared_ptr<DocStore>& /*store*/) {
        return std::nullopt;
    }
};

}  // namespace vx
