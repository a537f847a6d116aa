// os::Bitmap: a raster of pixels in one colour space.
//
// CS_RGB32 is the framework's native form: 32 bits per pixel, premultiplied alpha, stored as
// one native-endian uint32 0xAARRGGBB (B, G, R, A bytes on little-endian machines), rows
// GetBytesPerRow() apart. It is what the painter draws into and blits from.
// CS_RGBA32 is straight (not premultiplied) R, G, B, A bytes, as PNG files hold them.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Geometry.h"

namespace os {

enum color_space : uint32_t {
    CS_NO_COLOR_SPACE = 0,
    CS_RGB32 = 1,
    CS_RGBA32 = 2,
};

class Bitmap {
public:
    Bitmap(int width, int height, color_space space = CS_RGB32, uint32_t flags = 0);
    virtual ~Bitmap();

    // The pixel data; LockRaster takes the bitmap's lock, which UnlockRaster releases.
    uint8_t* LockRaster();
    void UnlockRaster();

    color_space GetColorSpace() const { return space; }
    int GetBytesPerRow() const { return bytesPerRow; }
    IPoint GetSize() const { return {width, height}; }
    Rect GetBounds() const { return {0, 0, float(width - 1), float(height - 1)}; }
    uint32_t GetFlags() const { return flags; }

private:
    int width;
    int height;
    color_space space;
    uint32_t flags;
    int bytesPerRow;
    std::vector<uint8_t> raster;
    std::recursive_mutex rasterLock;
};

}  // namespace os
