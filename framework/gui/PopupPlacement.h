// Where a pop-up (a menu) goes on the screen: next to what opened it, or at a point.
//
// Pure geometry, shared by every backend: the headless tests place menus exactly as the
// X11 desktop does.
#pragma once

#include "core/Geometry.h"

namespace os {

// The frame (inclusive edges) of a pop-up of `size` pixels on `screen`.
// - With a valid `anchor` (the screen rectangle of what opened it, such as a dock icon) the
//   pop-up opens next to it: below it when it fits there, else above it, else on the side
//   with more room; its left edge lines up with the anchor's, shifted left as far as needed
//   to stay on the screen. It never covers the anchor unless it is taller than that side.
// - Without one, its top-left corner is at `point`, shifted left and up as far as needed to
//   stay on the screen, never past the screen's top-left corner.
Rect PlacePopup(const IPoint& size, const Point& point, const Rect& anchor, const Rect& screen);

} // namespace os
