#include "graphics/Bitmap.h"

namespace os {

Bitmap::Bitmap(int width, int height, color_space space, uint32_t flags)
    : width(width > 0 ? width : 0), height(height > 0 ? height : 0), space(space), flags(flags),
      bytesPerRow(this->width * 4),
      raster(size_t(this->bytesPerRow) * size_t(this->height), uint8_t(0)) {}

Bitmap::~Bitmap() = default;

uint8_t* Bitmap::LockRaster() {
    rasterLock.lock();
    return GetRaster();
}

void Bitmap::UnlockRaster() {
    rasterLock.unlock();
}

} // namespace os
