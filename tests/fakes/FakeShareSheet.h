#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ShareSheet.h"

namespace vx::test {

// A share sheet that shows nothing: each one is recorded and stays open until the test answers
// it as the user or the desktop would.
class FakeShareSheet final : public ShareSheet {
public:
    struct Sheet {
        const Window* parent = nullptr;
        std::filesystem::path file;
        ShareAnchor anchor;
        bool answered = false;
    };

    void share(Window& parent, const std::filesystem::path& file, ShareAnchor anchor,
               Done done) override;

    // Every sheet shown, oldest first.
    const std::vector<Sheet>& sheets() const { return sheets_; }

    // Answers the newest sheet.
    void chooseApplication() { answer(Result<bool>::success(true)); }
    void dismiss() { answer(Result<bool>::success(false)); }
    void fail(std::string message) { answer(Result<bool>::failure(std::move(message))); }

private:
    void answer(Result<bool> outcome);

    std::vector<Sheet> sheets_;
    std::vector<Done> answers_;
};

}  // namespace vx::test
