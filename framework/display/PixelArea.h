// Whole pixels of a surface's image, as the backends copy them out of a back buffer.
#pragma once

#include "core/Geometry.h"

namespace os {

// A rectangle of whole pixels: origin and size.
struct PixelArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelArea&, const PixelArea&) = default;
};

// The pixels of an image of `size` that a damaged rectangle (inclusive edges, as every frame
// of the window system) touches, cut to the image; empty when it lies outside.
PixelArea DamagedPixels(const Rect& damage, const IPoint& size);

} // namespace os
