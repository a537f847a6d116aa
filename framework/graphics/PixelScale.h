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

#include <algorithm>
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
    // The pixels that cover a screen of `size` display pixels. At a fractional scale the last
    // row and column reach a little past it (1280 at 1.5 is 854, not 853), so that a window
    // along a far edge still covers the display's last pixels; FrameToDevice trims it there.
    IPoint ToLogical(const IPoint& size) const {
        if (IsIdentity())
            return size;
        return {int32_t(std::ceil(size.x / factor)), int32_t(std::ceil(size.y / factor))};
    }
    // A window's frame to the display's, on a screen of `screen` display pixels: a frame
    // reaching the far edge of the screen (as a strip does) ends at the display's.
    Rect FrameToDevice(const Rect& frame, const IPoint& screen) const {
        Rect device = ToDevice(frame);
        if (IsIdentity() || !frame.IsValid())
            return device;
        const IPoint logical = ToLogical(screen);
        if (std::floor(frame.right) == logical.x - 1)
            device.right = std::min(device.right, float(screen.x - 1));
        if (std::floor(frame.bottom) == logical.y - 1)
            device.bottom = std::min(device.bottom, float(screen.y - 1));
        return device;
    }
    // The other way, for the window manager's frames: one ending at the display's far edge
    // ends at the far edge of the window system's screen, so the window keeps that frame.
    Rect FrameToLogical(const Rect& frame, const IPoint& screen) const {
        Rect logical = ToLogical(frame);
        if (IsIdentity() || !frame.IsValid())
            return logical;
        const IPoint size = ToLogical(screen);
        if (std::floor(frame.right) == screen.x - 1)
            logical.right = float(size.x - 1);
        if (std::floor(frame.bottom) == screen.y - 1)
            logical.bottom = float(size.y - 1);
        return logical;
    }

private:
    float Scaled(double v) const { return float(std::floor(v * factor)); }
    float Rounded(double v) const { return float(std::round(v / factor)); }

    double factor = 1.0;
};

} // namespace os
