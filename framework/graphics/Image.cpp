/*
 * Builds images from PNG streams, raw pixels or a bare size, and filters them in place. Whatever
 * the source, a bitmap is always present: unusable input leaves a 0x0 one, so the other methods
 * need no null check. Successful filters and direct pixel edits both step the generation counter.
 */
#include "graphics/Image.h"

#include <cstring>

#include "graphics/ImageFilter.h"
#include "graphics/PixelFormat.h"
#include "graphics/PngReader.h"

namespace os {

Image::~Image() = default;

Rect Image::GetBounds() const {
    Point size = GetSize();
    // Edges are inclusive, so a 0x0 image gives a right and bottom of -1.
    return Rect(0, 0, size.x - 1, size.y - 1);
}

namespace {

// The product is taken in 64 bits, since two int sides could overflow before the comparison.
bool WithinLimits(const IPoint& size) {
    return size.x >= 0 && size.y >= 0 && size.x <= kMaxPngSide && size.y <= kMaxPngSide &&
           int64_t(size.x) * size.y <= kMaxPngPixels;
}

// Treats source and raster as one run of pixels, which holds because Bitmap rows are exactly width
// * 4 bytes, without padding.
void CopyPixels(Bitmap* bitmap, const uint8_t* data, color_space space) {
    uint8_t* raster = bitmap->GetRaster();
    size_t count = size_t(bitmap->GetSize().x) * size_t(bitmap->GetSize().y);
    if (space == CS_RGB32) {
        std::memcpy(raster, data, count * 4);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * 4;
        // Straight alpha is converted pixel by pixel, as the raster holds premultiplied words.
        pixel::Store(raster + i * 4, pixel::FromStraight(p[0], p[1], p[2], p[3]));
    }
}

} // namespace

BitmapImage::BitmapImage(StreamableIO* stream, uint32_t flags)
    : bitmap(DecodePng(stream, flags)), flags(flags) {
    if (!bitmap)
        bitmap = std::make_unique<Bitmap>(0, 0, CS_RGB32, flags);
}

BitmapImage::BitmapImage(const uint8_t* data, const IPoint& size, color_space space, uint32_t flags)
    : flags(flags) {
    bool usable = WithinLimits(size) && (space == CS_RGB32 || space == CS_RGBA32);
    bitmap = usable ? std::make_unique<Bitmap>(size.x, size.y, CS_RGB32, flags)
                    : std::make_unique<Bitmap>(0, 0, CS_RGB32, flags);
    // Null data leaves the zeroed, transparent pixels; a side of 0 has no raster to copy into.
    if (usable && data && bitmap->GetRaster())
        CopyPixels(bitmap.get(), data, space);
}

BitmapImage::BitmapImage(const IPoint& size, uint32_t flags)
    : BitmapImage(nullptr, size, CS_RGB32, flags) {}

BitmapImage::~BitmapImage() = default;

Point BitmapImage::GetSize() const {
    IPoint size = bitmap->GetSize();
    return Point(float(size.x), float(size.y));
}

status_t BitmapImage::ApplyFilter(const Message& filter) {
    switch (filter.GetCode()) {
    case IF_GREY:
        filters::Grey(bitmap.get());
        break;
    case IF_HIGHLIGHT:
        filters::Highlight(bitmap.get());
        break;
    case IF_DIM:
        filters::Dim(bitmap.get());
        break;
    default:
        return E_BAD_VALUE;
    }
    // Reached only after a filter ran: an unknown code has already returned, leaving the
    // generation as it was.
    BitmapChanged();
    return OK;
}

void BitmapImage::BitmapChanged() {
    generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace os
