#pragma once

#include "core/MainQueue.h"
#include "platform/ShareSheet.h"

namespace vx {

// This desktop has no share service of its own, so a sheet is a popover of ours: the
// applications registered for the file's type, of which the chosen one is started with the file.
// Main thread only.
class GtkShareSheet final : public ShareSheet {
public:
    explicit GtkShareSheet(MainQueue& queue) : queue_(queue) {}

    void share(Window& parent, const std::filesystem::path& file, ShareAnchor anchor,
               Done done) override;

private:
    MainQueue& queue_;
};

}  // namespace vx
