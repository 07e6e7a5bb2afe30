#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/Result.h"
#include "platform/PagePicture.h"

typedef struct _GdkTexture GdkTexture;

namespace vx {

// A page picture's pixels in memory, premultiplied ARGB in the machine's byte order (cairo's
// ARGB32), held apart from the engine's texture so that any thread may read them.
class GtkPagePicture final : public PagePicture {
public:
    // The texture's pixels; `cssPerPixel` is the size of one pixel in CSS pixels. Fails when the
    // memory for them cannot be had.
    static Result<std::shared_ptr<const GtkPagePicture>> fromTexture(GdkTexture* texture,
                                                                     double cssPerPixel);

    Size size() const override { return {width_ * cssPerPixel_, height_ * cssPerPixel_}; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    std::size_t stride() const { return stride_; }
    const unsigned char* pixels() const { return pixels_.get(); }
    // CSS pixels to picture pixels.
    double pixelsPerCss() const { return 1 / cssPerPixel_; }

private:
    GtkPagePicture(int width, int height, double cssPerPixel);

    int width_;
    int height_;
    double cssPerPixel_;
    std::size_t stride_;
    std::unique_ptr<unsigned char[]> pixels_;
};

}  // namespace vx
