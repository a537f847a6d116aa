#include "gui/PopupPlacement.h"

#include <algorithm>
#include <cmath>

namespace os {

namespace {

// The start of a run of `length` pixels that begins at `wanted`, kept inside
// [low, high + 1) where it fits and pinned to `low` where it does not.
float KeepInside(float wanted, float length, float low, float high) {
    return std::max(low, std::min(std::floor(wanted), high + 1 - length));
}

// The top of a pop-up of `height` pixels beside the anchor's rows [top, bottom].
float TopBeside(const Rect& anchor, float height, const Rect& screen) {
    float roomBelow = screen.bottom - anchor.bottom;
    float roomAbove = anchor.top - screen.top;
    if (height <= roomBelow)
        return anchor.bottom + 1;
    if (height <= roomAbove)
        return anchor.top - height;
    // It fits on neither side: on the roomier one, as far onto the screen as it goes.
    if (roomBelow >= roomAbove)
        return std::max(screen.top, screen.bottom + 1 - height);
    return screen.top;
}

} // namespace

Rect PlacePopup(const IPoint& size, const Point& point, const Rect& anchor, const Rect& screen) {
    auto width = float(size.x);
    auto height = float(size.y);
    float left, top;
    if (anchor.IsValid()) {
        // Inclusive edges: the pixel a fractional edge lies in is the anchor's.
        Rect pixels(std::floor(anchor.left), std::floor(anchor.top), std::floor(anchor.right),
                    std::floor(anchor.bottom));
        left = KeepInside(pixels.left, width, screen.left, screen.right);
        top = TopBeside(pixels, height, screen);
    } else {
        left = KeepInside(point.x, width, screen.left, screen.right);
        top = KeepInside(point.y, height, screen.top, screen.bottom);
    }
    return {left, top, left + width - 1, top + height - 1};
}

} // namespace os
