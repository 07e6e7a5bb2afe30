#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vx {

class Window;

// A named choice of files in a picker: those whose extension (no dot, any case) is listed.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

// The desktop's file chooser.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // Lets the user choose one or more files to open, over `parent` and offering `filters` (the
    // first is the one shown first). `done` runs exactly once on the main thread with the local
    // paths chosen, none when the user cancels or the window goes away.
    virtual void chooseFilesToOpen(
        Window& parent, const std::string& title, std::vector<FileFilter> filters,
        std::function<void(std::vector<std::filesystem::path>)> done) = 0;
};

}  // namespace vx
