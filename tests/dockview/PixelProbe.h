// Reading the view's pixels: a pixel of a CS_RGB32 bitmap, its channels, and what a
// premultiplied icon pixel looks like composited over an opaque ground.
#pragma once

#include <cstdint>

#include "graphics/Bitmap.h"

namespace pixels {

struct Argb {
    int a, r, g, b;
};

inline Argb Unpack(uint32_t pixel) {
    return {int(pixel >> 24), int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff),
            int(pixel & 0xff)};
}

inline uint32_t PixelAt(const os::Bitmap& bitmap, int x, int y) {
    auto& writable = const_cast<os::Bitmap&>(bitmap);
    const uint8_t* raster = writable.LockRaster();
    uint32_t pixel =
        *reinterpret_cast<const uint32_t*>(raster + y * bitmap.GetBytesPerRow() + x * 4);
    writable.UnlockRaster();
    return pixel;
}

// Premultiplied `source` over an opaque ground.
inline Argb Over(uint32_t source, Argb ground) {
    Argb s = Unpack(source);
    auto channel = [&](int c, int g) { return c + g * (255 - s.a) / 255; };
    return {255, channel(s.r, ground.r), channel(s.g, ground.g), channel(s.b, ground.b)};
}

inline Argb Over(uint32_t source, int grey) {
    return Over(source, Argb{255, grey, grey, grey});
}

} // namespace pixels
