#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vx {

// Reads picture files in the formats the desktop's image loaders know.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // The picture of `file` written as PNG bytes, or none when it does not read as a picture.
    virtual std::optional<std::string> pngOf(const std::filesystem::path& file) = 0;
};

}  // namespace vx
