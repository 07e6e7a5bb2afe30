#pragma once

#include "core/MainQueue.h"
#include "platform/FilePicker.h"

namespace vx {

// The desktop's own file chooser (a portal where there is one) over a GtkDesktopWindow. Main
// thread only.
class GtkFilePicker final : public FilePicker {
public:
    explicit GtkFilePicker(const MainQueue& queue) : queue_(queue) {}

    void chooseFilesToOpen(Window& parent, const std::string& title,
                           std::vector<FileFilter> filters,
                           std::function<void(std::vector<std::filesystem::path>)> done) override;
    Dismiss chooseSaveLocation(
        Window& parent, const std::string& title, const std::string& suggestedName,
        std::function<void(std::optional<std::filesystem::path>)> done) override;

private:
    const MainQueue& queue_;
};

}  // namespace vx
