#pragma once

#include "platform/FilePicker.h"

namespace vx {

// The desktop's own file chooser (a portal where there is one) over a GtkDesktopWindow. Main
// thread only.
class GtkFilePicker final : public FilePicker {
public:
    void chooseFilesToOpen(Window& parent, const std::string& title,
                           std::vector<FileFilter> filters,
                           std::function<void(std::vector<std::filesystem::path>)> done) override;
};

}  // namespace vx
