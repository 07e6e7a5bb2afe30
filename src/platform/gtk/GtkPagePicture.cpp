/*
 * Keeps a picture of a document area as a CPU-side buffer of 4 bytes per pixel, rows packed with
 * no padding. white sizes the buffer from the area and scale and fills it; paste then copies
 * pieces of engine textures into it by turning document coordinates into pixel offsets on both the
 * texture and the picture; png wraps the buffer in a GDK memory texture and encodes it. The buffer
 * is written only by white and paste.
 */
#include "platform/gtk/GtkPagePicture.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/CaptureTiles.h"

namespace vx {

namespace {

// Rounds to the nearest pixel: 100.3 CSS pixels at 2.0 give 200.6, stored as 201.
int pixelsOf(double css, double pixelsPerCss) {
    return static_cast<int>(std::lround(css * pixelsPerCss));
}

}  // namespace

// The nothrow allocation leaves pixels_ null when memory runs out, which white checks. stride_ is
// set first because it is declared before pixels_, so the buffer size uses it.
GtkPagePicture::GtkPagePicture(Rect area, double pixelsPerCss, int width, int height)
    : area_(area),
      pixelsPerCss_(pixelsPerCss),
      width_(width),
      height_(height),
      stride_(static_cast<std::size_t>(width) * 4),
      pixels_(new (std::nothrow) unsigned char[stride_ * static_cast<std::size_t>(height)]) {}

Result<std::shared_ptr<GtkPagePicture>> GtkPagePicture::white(Rect area, double pixelsPerCss) {
    using Made = Result<std::shared_ptr<GtkPagePicture>>;
    // Written as negated comparisons so NaN scales and sizes fail too.
    if (!(pixelsPerCss > 0) || !(area.width > 0 && area.height > 0)) {
        return Made::failure("The page has nothing to show");
    }
    // At least one pixel each way: a width of 0.2 at scale 1.0 rounds to 0 and becomes 1.
    const int width = std::max(1, pixelsOf(area.width, pixelsPerCss));
    const int height = std::max(1, pixelsOf(area.height, pixelsPerCss));
    std::shared_ptr<GtkPagePicture> picture(new GtkPagePicture(area, pixelsPerCss, width, height));
    if (!picture->pixels_) return Made::failure("Not enough memory for the page's picture");
    // Setting every byte to 0xff gives opaque white in the premultiplied format.
    std::memset(picture->pixels_.get(), 0xff, picture->stride_ * static_cast<std::size_t>(height));
    return Made::success(std::move(picture));
}

// An empty texture, an empty shown area or no overlap is nothing to copy and counts as success;
// only a failed allocation returns false.
bool GtkPagePicture::paste(GdkTexture* texture, Rect shown, Rect part) {
    const int textureWidth = gdk_texture_get_width(texture);
    const int textureHeight = gdk_texture_get_height(texture);
    if (textureWidth <= 0 || textureHeight <= 0 || !(shown.width > 0 && shown.height > 0))
        return true;
    // The copied part is clipped to what the texture shows and to this picture's area.
    const Rect taken = intersection(intersection(part, shown), area_);
    if (!(taken.width > 0 && taken.height > 0)) return true;
    // Where the part starts and ends in this picture's pixels and in the texture's.
    const int toLeft = pixelsOf(taken.minX() - area_.x, pixelsPerCss_);
    const int toTop = pixelsOf(taken.minY() - area_.y, pixelsPerCss_);
    // Right and bottom are clamped to the buffer, since rounding can land one past its edge. With
    // area.x 0, scale 2 and taken x from 10 to 60, toLeft is 20 and toRight 120.
    const int toRight = std::min(width_, pixelsOf(taken.maxX() - area_.x, pixelsPerCss_));
    const int toBottom = std::min(height_, pixelsOf(taken.maxY() - area_.y, pixelsPerCss_));
    // The scale comes from widths alone and serves both axes; a 1600 px texture showing 800 CSS px
    // gives 2.0.
    const double textureScale = textureWidth / shown.width;
    const int fromLeft = pixelsOf(taken.minX() - shown.x, textureScale);
    const int fromTop = pixelsOf(taken.minY() - shown.y, textureScale);
    // The copy covers whichever is smaller, the destination span or the texture columns left after
    // fromLeft.
    const int width = std::min(toRight - toLeft, textureWidth - fromLeft);
    const int height = std::min(toBottom - toTop, textureHeight - fromTop);
    // An offset that rounds below zero on either side skips the copy and still reports success.
    if (width <= 0 || height <= 0 || fromLeft < 0 || fromTop < 0 || toLeft < 0 || toTop < 0) {
        return true;
    }
    const std::size_t textureStride = static_cast<std::size_t>(textureWidth) * 4;
    std::unique_ptr<unsigned char[]> shownPixels(
        new (std::nothrow) unsigned char[textureStride * static_cast<std::size_t>(textureHeight)]);
    if (!shownPixels) return false;
    // The whole texture is downloaded in GDK's default format, the picture's own, so rows copy
    // byte for byte.
    gdk_texture_download(texture, shownPixels.get(), textureStride);
    for (int row = 0; row < height; ++row) {
        std::memcpy(pixels_.get() + static_cast<std::size_t>(toTop + row) * stride_ +
                        static_cast<std::size_t>(toLeft) * 4,
                    shownPixels.get() + static_cast<std::size_t>(fromTop + row) * textureStride +
                        static_cast<std::size_t>(fromLeft) * 4,
                    static_cast<std::size_t>(width) * 4);
    }
    return true;
}

// The GBytes wraps the buffer without copying, so the texture reads pixels_ directly; both live
// only for this call. Any step that yields nothing gives no result.
std::optional<std::string> GtkPagePicture::png() const {
    const std::size_t size = stride_ * static_cast<std::size_t>(height_);
    g_autoptr(GBytes) bytes = g_bytes_new_static(pixels_.get(), size);
    // GDK's default memory format is cairo's ARGB32 in the machine's byte order.
    g_autoptr(GdkTexture) texture =
        gdk_memory_texture_new(width_, height_, GDK_MEMORY_DEFAULT, bytes, stride_);
    if (!texture) return std::nullopt;
    g_autoptr(GBytes) encoded = gdk_texture_save_to_png_bytes(texture);
    if (!encoded) return std::nullopt;
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(encoded, &length));
    // A null data pointer is replaced with an empty string so construction never reads from null.
    return std::string(data ? data : "", length);
}

}  // namespace vx
