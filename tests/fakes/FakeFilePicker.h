#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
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

    Dismiss chooseSaveLocation(
        Window& parent, const std::string& title, const std::string& suggestedName,
        std::function<void(std::optional<std::filesystem::path>)> done) override;

    struct SaveRequest {
        const Window* parent = nullptr;
        std::string title;
        std::string suggestedName;
        bool answered = false;
        bool dismissed = false;
    };

    // Every request, oldest first.
    const std::vector<Request>& requests() const { return requests_; }
    const std::vector<SaveRequest>& saveRequests() const { return saveRequests_; }
    bool isOpen() const;

    // Answers the open request; an empty list is a cancel.
    void pick(std::vector<std::filesystem::path> paths);
    void cancel() { pick({}); }

    // Answers the save chooser `index` (oldest first) as the user would; none is a cancel. A
    // dismissed chooser answers too, as one whose answer was already on its way would.
    void answerSave(std::size_t index, std::optional<std::filesystem::path> path);
    // Answers the newest save chooser.
    void chooseSave(std::filesystem::path path) { answerSave(saveRequests_.size() - 1, path); }
    void cancelSave() { answerSave(saveRequests_.size() - 1, std::nullopt); }

private:
    std::vector<Request> requests_;
    std::vector<SaveRequest> saveRequests_;
    std::vector<std::function<void(std::optional<std::filesystem::path>)>> saveAnswers_;
    std::vector<std::function<void(std::vector<std::filesystem::path>)>> answers_;
};

}  // namespace vx::test
