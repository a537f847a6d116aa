/*
 * Converts a damaged rectangle with fractional, inclusive edges into whole pixels inside the
 * image.
 */
#include "display/PixelArea.h"

#include <algorithm>
#include <cmath>

namespace os {

PixelArea DamagedPixels(const Rect& damage, const IPoint& size) {
    int left = std::max(0, int(std::floor(damage.left)));
    int top = std::max(0, int(std::floor(damage.top)));
    // Inclusive edges: a right edge of 9.5 still touches pixel 9, hence the +1 in the width.
    int right = std::min(size.x - 1, int(std::floor(damage.right)));
    int bottom = std::min(size.y - 1, int(std::floor(damage.bottom)));
    if (left > right || top > bottom)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace os
