#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FilePicker.h"

namespace vx::test {

// A file chooser that shows nothing: each request is recorded and stays open until the test
// picks files or cancels.
class FakeFilePicker final : public FilePicker {
public:
    struct Request {
        const Window* parent = nullptr;
        std::string title;
        std::vector<FileFilter> filters;
        bool answered = false;
    };

    void chooseFilesToOpen(Window& parent, const std::string& title,
                           std::vector<FileFilter> filters,
                           std::function<void(std::vector<std::filesystem::path>)> done) override;

    // Every request, oldest first.
    const std::vector<Request>& requests() const { return requests_; }
    bool isOpen() const;

    // Answers the open request; an empty list is a cancel.
    void pick(std::vector<std::filesystem::path> paths);
    void cancel() { pick({}); }

private:
    std::vector<Request> requests_;
    std::vector<std::function<void(std::vector<std::filesystem::path>)>> answers_;
};

}  // namespace vx::test
