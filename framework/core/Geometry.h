// Points and rectangles in view, window or screen coordinates (floats), and integer sizes.
#pragma once

#include <algorithm>
#include <cstdint>

namespace os {

struct IPoint {
    int32_t x = 0;
    int32_t y = 0;
    constexpr IPoint() = default;
    constexpr IPoint(int32_t x, int32_t y) : x(x), y(y) {}
    friend constexpr bool operator==(const IPoint&, const IPoint&) = default;
};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Point() = default;
    constexpr Point(float x, float y) : x(x), y(y) {}
    constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

// A rectangle whose right and bottom edges are inclusive pixel coordinates when it
// describes pixels: (0,0)-(23,23) covers 24 x 24 pixels. Width() is right - left.
// The default rectangle is empty (left/top 999999, right/bottom -999999).
struct Rect {
    float left = 999999.0f;
    float top = 999999.0f;
    float right = -999999.0f;
    float bottom = -999999.0f;

    constexpr Rect() = default;
    constexpr Rect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr Point LeftTop() const { return {left, top}; }
    constexpr Point RightBottom() const { return {right, bottom}; }

    // True when the two rectangles share at least one point; touching edges count.
    constexpr bool DoIntersect(const Rect& o) const {
        return IsValid() && o.IsValid() && left <= o.right && o.left <= right && top <= o.bottom &&
               o.top <= bottom;
    }
    // True when `p` lies on one of the pixels the rectangle covers: pixel (x, y) covers
    // [x, x + 1) x [y, y + 1), so a point in the right or bottom edge pixel is inside. The
    // one hit test of the pointer, for views, windows and the displays' surfaces alike.
    constexpr bool ContainsPixel(const Point& p) const {
        return p.x >= left && p.x < right + 1 && p.y >= top && p.y < bottom + 1;
    }
    constexpr Rect operator&(const Rect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    // Union; an invalid side is ignored.
    constexpr Rect operator|(const Rect& o) const {
        if (!IsValid())
            return o;
        if (!o.IsValid())
            return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    constexpr Rect operator+(const Point& p) const {
        return {left + p.x, top + p.y, right + p.x, bottom + p.y};
    }
    constexpr Rect operator-(const Point& p) const {
        return {left - p.x, top - p.y, right - p.x, bottom - p.y};
    }
    constexpr Rect Bounds() const { return {0, 0, right - left, bottom - top}; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace os
