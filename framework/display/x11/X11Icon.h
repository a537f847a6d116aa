// The application's icon as window managers read it from _NET_WM_ICON.
#pragma once

#include <cstdint>
#include <vector>

namespace os {
class Bitmap;
}

namespace os::x11 {

// A bitmap as _NET_WM_ICON values: width, height, then straight (not premultiplied)
// 0xAARRGGBB pixels, rows top first; empty for a null or empty bitmap or an unknown colour
// space. Takes the bitmap's raster lock while it reads.
std::vector<uint32_t> IconValues(Bitmap* icon);

} // namespace os::x11
