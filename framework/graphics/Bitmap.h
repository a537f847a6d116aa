// os::Bitmap: a raster of pixels in one colour space.
//
// CS_RGB32 is the framework's native form: 32 bits per pixel, premultiplied alpha, stored as
// one native-endian uint32 0xAARRGGBB (B, G, R, A bytes on little-endian machines), rows
// GetBytesPerRow() apart. It is what the painter draws into and blits from.
// CS_RGBA32 is straight (not premultiplied) R, G, B, A bytes, as PNG files hold them.
//
// Threading: the raster lock serialises threads that share a bitmap; a bitmap used by one
// thread only (a window's back buffer on its window thread) may be read through GetRaster.
// A bitmap's size never changes, so its raster address stays valid for its whole life.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/Geometry.h"

namespace os {

enum color_space : uint32_t {
    CS_NO_COLOR_SPACE = 0,
    CS_RGB32 = 1,
    CS_RGBA32 = 2,
};

class Bitmap {
public:
    // A negative side counts as 0. The pixels start as zero bytes: transparent black.
    Bitmap(int width, int height, color_space space = CS_RGB32, uint32_t flags = 0);
    virtual ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // The pixel data; LockRaster takes the bitmap's lock, which UnlockRaster releases.
    uint8_t* LockRaster();
    void UnlockRaster();
    // The pixel data without taking the lock (null for an empty bitmap).
    uint8_t* GetRaster() { return raster.get(); }
    const uint8_t* GetRaster() const { return raster.get(); }

    color_space GetColorSpace() const { return space; }
    int GetBytesPerRow() const { return bytesPerRow; }
    IPoint GetSize() const { return {width, height}; }
    Rect GetBounds() const { return {0, 0, float(width - 1), float(height - 1)}; }
    uint32_t GetFlags() const { return flags; }

private:
    int width = 0;
    int height = 0;
    color_space space = CS_RGB32;
    uint32_t flags = 0;
    int bytesPerRow = 0;
    struct FreeRaster {
        void operator()(uint8_t* pixels) const { std::free(pixels); }
    };
    // From calloc: the zero pages of a large raster cost no memory until they are drawn on,
    // so a decoder that fails half way through a huge image never touched most of it.
    std::unique_ptr<uint8_t, FreeRaster> raster; // owned; null when empty
    std::recursive_mutex rasterLock;
};

} // namespace os
