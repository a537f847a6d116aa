// The state behind os::Painter and the pixel geometry its drawing shares. Internal to the
// graphics library: Painter.cpp draws shapes and text, PainterBlit.cpp draws bitmaps.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "graphics/Painter.h"
#include "graphics/PixelScale.h"

namespace os::painting {

// The values of os::drawing_mode; that enum belongs to the gui layer above this one.
inline constexpr int kModeCopy = 0;
inline constexpr int kModeOver = 1;
inline constexpr int kModeInvert = 2;
inline constexpr int kModeBlend = 4;

// An inclusive rectangle of whole pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool Empty() const { return left > right || top > bottom; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
    PixelRect operator&(const PixelRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
};

// The pixel that holds a coordinate; limited so that far-away or empty rectangles (whose
// sides are near a million) never overflow.
inline int ToPixel(double v) {
    constexpr double kLimit = 1 << 28;
    if (!(v > -kLimit))
        return -int(kLimit);
    return int(std::floor(std::min(v, kLimit)));
}

inline PixelRect ToPixels(const Rect& r, const Point& offset = Point()) {
    if (!r.IsValid())
        return {};
    return {ToPixel(double(r.left) + offset.x), ToPixel(double(r.top) + offset.y),
            ToPixel(double(r.right) + offset.x), ToPixel(double(r.bottom) + offset.y)};
}

// The display pixels under whole pixels of the window system's coordinates: the same pixels
// at scale 1.
inline PixelRect ToDevice(const PixelRect& r, const PixelScale& scale) {
    if (scale.IsIdentity() || r.Empty())
        return r;
    double f = scale.GetFactor();
    auto at = [f](int v) { return ToPixel(std::floor(double(v) * f)); };
    return {at(r.left), at(r.top), at(r.right + 1) - 1, at(r.bottom + 1) - 1};
}

inline PixelRect BoundsOf(const Bitmap& bitmap) {
    return {0, 0, bitmap.GetSize().x - 1, bitmap.GetSize().y - 1};
}

inline cairo_surface_t* SurfaceOver(const Bitmap& bitmap) {
    // Cairo only reads a source surface, so the const_cast never leads to a write.
    auto* data = const_cast<uint8_t*>(bitmap.GetRaster());
    return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bitmap.GetSize().x,
                                               bitmap.GetSize().y, bitmap.GetBytesPerRow());
}

} // namespace os::painting

namespace os {

struct Painter::State {
    Bitmap* target = nullptr;           // observer
    cairo_surface_t* surface = nullptr; // owned; over the target's raster
    cairo_t* cr = nullptr;              // owned
    Point origin;
    PixelScale scale;         // the window system's pixels to the target's
    painting::PixelRect clip; // target pixels, within the target; empty: nothing is drawn
    int mode = painting::kModeCopy;

    bool CanDraw() const { return cr && !clip.Empty(); }
    // The target pixels under `rect` (the window system's coordinates) moved by the origin.
    painting::PixelRect Device(const Rect& rect) const {
        return painting::ToDevice(painting::ToPixels(rect, origin), scale);
    }
    void FillPixels(const painting::PixelRect& rect, const Color32_s& colour);
    void BlitWithCairo(const Bitmap& bitmap, const painting::PixelRect& source,
                       const painting::PixelRect& dest);
    void BlitByPixel(const Bitmap& bitmap, const painting::PixelRect& source,
                     const painting::PixelRect& dest);
};

} // namespace os
