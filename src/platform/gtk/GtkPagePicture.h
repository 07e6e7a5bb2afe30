#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/Result.h"
#include "platform/PagePicture.h"

typedef struct _GdkTexture GdkTexture;

namespace vx {

// A page picture's pixels in memory, premultiplied ARGB in the machine's byte order (cairo's
// ARGB32), held apart from the engine's textures so that any thread may read them once made.
class GtkPagePicture final : public PagePicture {
public:
    // A white picture of `area` (document CSS pixels) at `pixelsPerCss`. Fails when the memory
    // for it cannot be had.
    static Result<std::shared_ptr<GtkPagePicture>> white(Rect area, double pixelsPerCss);

    // Copies the part of `texture` that lies in `part`; the texture shows `shown` of the
    // document. Only while the picture is being made.
    // False when the memory for it cannot be had.
    bool paste(GdkTexture* texture, Rect shown, Rect part);

    Rect area() const override { return area_; }
    std::optional<std::string> png() const override;
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    std::size_t stride() const { return stride_; }
    const unsigned char* pixels() const { return pixels_.get(); }
    // CSS pixels to picture pixels.
    double pixelsPerCss() const { return pixelsPerCss_; }

private:
    GtkPagePicture(Rect area, double pixelsPerCss, int width, int height);

    Rect area_;
    double pixelsPerCss_;
    int width_;
    int height_;
    std::size_t stride_;
    std::unique_ptr<unsigned char[]> pixels_;
};

}  // namespace vx
