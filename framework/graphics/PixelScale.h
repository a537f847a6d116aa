// os::PixelScale: the step between the window system's coordinates, which count the pixels
// of an ordinary screen, and a display's own pixels when the desktop draws everything larger
// (see DisplayBackend::GetScale). Views, layout and menus work in the former; back buffers,
// surfaces and input arrive in the latter.
//
// Rectangles are pixel rectangles (inclusive edges). A rectangle maps to the display pixels
// its pixels cover, so that neighbouring rectangles still tile without gaps or overlaps at
// any scale. At scale 1 every mapping returns its argument unchanged.
//
// Threading: a value; use it from any thread.
#pragma once

#include <cmath>

#include "core/Geometry.h"

namespace os {

class PixelScale {
public:
    constexpr PixelScale() = default;
    explicit PixelScale(double factor) : factor(factor > 0 && std::isfinite(factor) ? factor : 1) {}

    double GetFactor() const { return factor; }
    bool IsIdentity() const { return factor == 1.0; }

    // The display pixels under the pixels of `rect`.
    Rect ToDevice(const Rect& rect) const {
        if (IsIdentity() || !rect.IsValid())
            return rect;
        return {Scaled(std::floor(rect.left)), Scaled(std::floor(rect.top)),
                Scaled(std::floor(rect.right) + 1) - 1, Scaled(std::floor(rect.bottom) + 1) - 1};
    }
    Point ToDevice(const Point& point) const {
        return {float(point.x * factor), float(point.y * factor)};
    }
    float ToDevice(float length) const { return float(length * factor); }
    // A frame given in display pixels (a window manager's move), to the nearest pixels.
    Rect ToLogical(const Rect& frame) const {
        if (IsIdentity() || !frame.IsValid())
            return frame;
        return {Rounded(frame.left), Rounded(frame.top), Rounded(frame.right + 1) - 1,
                Rounded(frame.bottom + 1) - 1};
    }
    // Every pixel any display pixel of `rect` falls on (for damage and exposures).
    Rect CoveringLogical(const Rect& rect) const {
        if (IsIdentity() || !rect.IsValid())
            return rect;
        return {float(std::floor(rect.left / factor)), float(std::floor(rect.top / factor)),
                float(std::ceil((std::floor(rect.right) + 1) / factor) - 1),
                float(std::ceil((std::floor(rect.bottom) + 1) / factor) - 1)};
    }
    Point ToLogical(const Point& point) const {
        return {float(point.x / factor), float(point.y / factor)};
    }
    // The whole pixels of a screen of `size` display pixels.
    IPoint ToLogical(const IPoint& size) const {
        if (IsIdentity())
            return size;
        return {int32_t(std::floor(size.x / factor)), int32_t(std::floor(size.y / factor))};
    }

private:
    float Scaled(double v) const { return float(std::floor(v * factor)); }
    float Rounded(double v) const { return float(std::round(v / factor)); }

    double factor = 1.0;
};

} // namespace os
