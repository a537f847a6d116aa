// Icons from files of the desktop's icon themes: PNG, or SVG rendered with librsvg, scaled to
// a square of the size asked for (keeping their shape, centred), so that a list of icons
// costs one decode each and draws with plain blits.
// Threading: any thread; the image returned belongs to the caller.
#pragma once

#include <memory>

#include "core/String.h"
#include "graphics/Image.h"

namespace os {

// Null when the file cannot be read or decoded, or `size` is not between 1 and 1024.
std::unique_ptr<BitmapImage> LoadIconImage(const String& path, int size);

} // namespace os
