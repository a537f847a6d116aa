/*
 * Turns a bitmap into the flat list of 32-bit values that _NET_WM_ICON holds: the size first, then
 * the pixels, each converted by the helper for its colour space while the raster is locked.
 */
#include "display/x11/X11Icon.h"

#include <algorithm>
#include <cstring>

#include "graphics/Bitmap.h"

namespace os::x11 {

namespace {

// A CS_RGB32 pixel (native premultiplied 0xAARRGGBB) with its colour undivided from alpha.
uint32_t StraightFromPremultiplied(const uint8_t* at) {
    uint32_t pixel;
    memcpy(&pixel, at, 4);
    uint32_t alpha = pixel >> 24;
    // A fully transparent pixel has no colour to recover, and alpha is the divisor below.
    if (alpha == 0)
        return 0;
    auto straight = [alpha](uint32_t channel) {
        // Adding alpha / 2 rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128. The cap keeps a channel larger than its alpha from spilling into its neighbour.
        return std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha);
    };
    return alpha << 24 | straight((pixel >> 16) & 0xff) << 16 | straight((pixel >> 8) & 0xff) << 8 |
           straight(pixel & 0xff);
}

// A CS_RGBA32 pixel (R, G, B, A bytes).
uint32_t StraightFromBytes(const uint8_t* at) {
    return uint32_t(at[3]) << 24 | uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
}

} // namespace

std::vector<uint32_t> IconValues(Bitmap* icon) {
    if (!icon)
        return {};
    IPoint size = icon->GetSize();
    color_space space = icon->GetColorSpace();
    if (size.x <= 0 || size.y <= 0 || (space != CS_RGB32 && space != CS_RGBA32))
        return {};
    std::vector<uint32_t> values{uint32_t(size.x), uint32_t(size.y)};
    values.reserve(2 + size_t(size.x) * size_t(size.y));
    const uint8_t* raster = icon->LockRaster();
    for (int y = 0; y < size.y; ++y) {
        // Stepping by the bitmap's own row length allows for padding after the last pixel.
        const uint8_t* row = raster + size_t(y) * size_t(icon->GetBytesPerRow());
        for (int x = 0; x < size.x; ++x)
            values.push_back(space == CS_RGB32 ? StraightFromPremultiplied(row + 4 * x)
                                               : StraightFromBytes(row + 4 * x));
    }
    icon->UnlockRaster();
    return values;
}

} // namespace os::x11
