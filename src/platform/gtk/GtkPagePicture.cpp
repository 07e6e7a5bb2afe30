#include "platform/gtk/GtkPagePicture.h"

#include <gdk/gdk.h>

#include <new>

namespace vx {

GtkPagePicture::GtkPagePicture(int width, int height, double cssPerPixel)
    : width_(width),
      height_(height),
      cssPerPixel_(cssPerPixel),
      stride_(static_cast<std::size_t>(width) * 4),
      pixels_(new (std::nothrow) unsigned char[stride_ * static_cast<std::size_t>(height)]) {}

Result<std::shared_ptr<const GtkPagePicture>> GtkPagePicture::fromTexture(GdkTexture* texture,
                                                                          double cssPerPixel) {
    using Made = Result<std::shared_ptr<const GtkPagePicture>>;
    const int width = gdk_texture_get_width(texture);
    const int height = gdk_texture_get_height(texture);
    if (width <= 0 || height <= 0 || !(cssPerPixel > 0)) {
        return Made::failure("The page has nothing to show");
    }
    std::shared_ptr<GtkPagePicture> picture(new GtkPagePicture(width, height, cssPerPixel));
    if (!picture->pixels_) return Made::failure("Not enough memory for the page's picture");
    gdk_texture_download(texture, picture->pixels_.get(), picture->stride_);
    return Made::success(std::move(picture));
}

}  // namespace vx
