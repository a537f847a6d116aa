/*
 * Allocates a zeroed pixel buffer, fixed in size at construction, and guards shared access with a
 * recursive lock.
 */
#include "graphics/Bitmap.h"

#include <new>

namespace os {

Bitmap::Bitmap(int width, int height, color_space space, uint32_t flags)
    : width(width > 0 ? width : 0), height(height > 0 ? height : 0), space(space), flags(flags),
      bytesPerRow(this->width * 4) {
    // Widened before multiplying: 32768 x 16384 pixels need 2^31 bytes, too many for an int.
    size_t bytes = size_t(bytesPerRow) * size_t(this->height);
    if (bytes == 0)
        return;
    raster.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    if (!raster)
        throw std::bad_alloc();
}

Bitmap::~Bitmap() = default;

uint8_t* Bitmap::LockRaster() {
    rasterLock.lock();
    return GetRaster();
}

void Bitmap::UnlockRaster() {
    rasterLock.unlock();
}

} // namespace os
