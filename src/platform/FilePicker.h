#pragma once

#include <filesystem>
#include <functional>
#include <optional>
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

    // Takes the chooser of a save away without answering; a no-op once it has answered.
    using Dismiss = std::function<void()>;
    // Lets the user choose where to save a file, over `parent`, with `suggestedName` filled in;
    // the chooser asks before it lets the user pick a file that exists. `done` runs at most once
    // on the main thread with the local path chosen, none when the user cancels or the window
    // goes away; never after the returned Dismiss was called.
    virtual Dismiss chooseSaveLocation(
        Window& parent, const std::string& title, const std::string& suggestedName,
        std::function<void(std::optional<std::filesystem::path>)> done) = 0;
};

}  // namespace vx
