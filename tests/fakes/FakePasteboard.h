#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Pasteboard.h"

namespace vx::test {

// A clipboard in memory: holds one text or one picture, as the desktop's does. Only bytes that
// begin with the PNG signature make a picture here.
class FakePasteboard final : public Pasteboard {
public:
    static constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

    void setText(const std::string& text) override {
        text_ = text;
        image_.reset();
        ++writes_;
    }
    bool setImage(std::string_view bytes) override {
        if (!bytes.starts_with(kPngSignature)) return false;
        image_ = std::string(bytes);
        text_.reset();
        ++writes_;
        return true;
    }
    void pasteToFocus() override { ++pastes_; }

    const std::optional<std::string>& text() const { return text_; }
    const std::optional<std::string>& image() const { return image_; }
    // How often something was put on it, and how often the focus pasted.
    int writes() const { return writes_; }
    int pastes() const { return pastes_; }

private:
    std::optional<std::string> text_;
    std::optional<std::string> image_;
    int writes_ = 0;
    int pastes_ = 0;
};

}  // namespace vx::test
