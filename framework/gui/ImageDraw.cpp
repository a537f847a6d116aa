// BitmapImage::Draw lives with the views because it draws through one.
#include "graphics/Image.h"
#include "gui/View.h"

namespace os {

void BitmapImage::Draw(const Point& position, View* view) {
    Bitmap* pixels = GetBitmap();
    if (!view || !pixels)
        return;
    Rect source = pixels->GetBounds();
    if (!source.IsValid())
        return; // an image that failed to decode is 0 x 0
    view->DrawBitmap(pixels, source, source + position);
}

} // namespace os
