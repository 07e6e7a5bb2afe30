#pragma once

#include "platform/PictureDecoder.h"

namespace vx {

// Decodes with gdk-pixbuf and its installed loaders (webp and heic come as loaders).
class GdkPictureDecoder final : public PictureDecoder {
public:
    std::optional<std::string> pngOf(const std::filesystem::path& file) override;
};

}  // namespace vx
