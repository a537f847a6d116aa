// The pixel work behind BitmapImage::ApplyFilter, on CS_RGB32 bitmaps. Internal to the
// graphics library.
#pragma once

#include "graphics/Bitmap.h"

namespace os::filters {

void Grey(Bitmap* bitmap);
void Highlight(Bitmap* bitmap);
void Dim(Bitmap* bitmap);

} // namespace os::filters
