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
    auto answer = std::exchange(answers_.back(), nullptr);
    answer(std::move(paths));
}

}  // namespace vx::test
