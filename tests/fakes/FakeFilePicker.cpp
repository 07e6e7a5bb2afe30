/*
 * Keeps open-file requests and save requests in separate lists, each paired by index with its
 * callback. Open requests are answered only through pick, which answers the newest one and throws
 * unless it is still open. Save requests are answered by index, so several can wait at once. Each
 * answer marks its request and swaps out its callback before running it, so a second answer throws
 * instead of calling done twice.
 */
#include "fakes/FakeFilePicker.h"

#include <stdexcept>
#include <utility>

namespace vx::test {

void FakeFilePicker::chooseFilesToOpen(
    Window& parent, const std::string& title, std::vector<FileFilter> filters,
    std::function<void(std::vector<std::filesystem::path>)> done) {
    requests_.push_back(Request{&parent, title, std::move(filters)});
    answers_.push_back(std::move(done));
}

bool FakeFilePicker::isOpen() const {
    return !requests_.empty() && !requests_.back().answered;
}

void FakeFilePicker::pick(std::vector<std::filesystem::path> paths) {
    if (!isOpen()) throw std::logic_error("no file chooser is open");
    requests_.back().answered = true;
    // The callback is taken out of the list before it runs, so it may open another chooser.
    auto answer = std::exchange(answers_.back(), nullptr);
    answer(std::move(paths));
}

FilePicker::Dismiss FakeFilePicker::chooseSaveLocation(
    Window& parent, const std::string& title, const std::string& suggestedName,
    std::function<void(std::optional<std::filesystem::path>)> done) {
    const std::size_t index = saveRequests_.size();
    saveRequests_.push_back(SaveRequest{&parent, title, suggestedName});
    saveAnswers_.push_back(std::move(done));
    // Dismissing only marks the request, and answerSave can still answer it afterwards. at throws
    // for an index that does not exist.
    return [this, index] { saveRequests_.at(index).dismissed = true; };
}

void FakeFilePicker::answerSave(std::size_t index, std::optional<std::filesystem::path> path) {
    if (index >= saveRequests_.size() || saveRequests_[index].answered) {
        throw std::logic_error("no such save chooser is open");
    }
    saveRequests_[index].answered = true;
    auto answer = std::exchange(saveAnswers_[index], nullptr);
    answer(std::move(path));
}

}  // namespace vx::test
