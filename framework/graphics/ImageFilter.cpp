#include "graphics/ImageFilter.h"

#include "graphics/PixelFormat.h"

namespace os::filters {

namespace {

// Applies `change` to every pixel word under the bitmap's lock. Every change below maps a
// valid premultiplied pixel (channels not above alpha) to a valid one.
template <typename Change> void ForEachPixel(Bitmap* bitmap, Change change) {
    uint8_t* raster = bitmap->LockRaster();
    IPoint size = bitmap->GetSize();
    for (int y = 0; y < size.y; ++y) {
        uint8_t* row = raster + size_t(y) * size_t(bitmap->GetBytesPerRow());
        for (int x = 0; x < size.x; ++x)
            pixel::Store(row + x * 4, change(pixel::Load(row + x * 4)));
    }
    bitmap->UnlockRaster();
}

// Premultiplied white is (a, a, a), so brightening moves each channel toward its alpha.
constexpr uint32_t kHighlightShare = 102; // of 255: 40%

uint8_t TowardWhite(uint8_t c, uint8_t a) {
    return uint8_t(c + pixel::MulDiv255(uint32_t(a - c), kHighlightShare));
}

} // namespace

void Grey(Bitmap* bitmap) {
    ForEachPixel(bitmap, [](uint32_t p) {
        uint32_t y = (77 * pixel::Red(p) + 150 * pixel::Green(p) + 29 * pixel::Blue(p) + 128) >> 8;
        return pixel::Pack(pixel::Alpha(p), y, y, y);
    });
}

void Highlight(Bitmap* bitmap) {
    ForEachPixel(bitmap, [](uint32_t p) {
        uint8_t a = pixel::Alpha(p);
        return pixel::Pack(a, TowardWhite(pixel::Red(p), a), TowardWhite(pixel::Green(p), a),
                           TowardWhite(pixel::Blue(p), a));
    });
}

void Dim(Bitmap* bitmap) {
    ForEachPixel(bitmap, [](uint32_t p) {
        auto half = [](uint32_t c) { return (c + 1) >> 1; };
        return pixel::Pack(half(pixel::Alpha(p)), half(pixel::Red(p)), half(pixel::Green(p)),
                           half(pixel::Blue(p)));
    });
}

} // namespace os::filters
