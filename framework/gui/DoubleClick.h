// What makes two presses one double click, for every view and menu of the framework (and
// the plug-ins' views): the second press comes at most this long after the first and at
// most this far from it on either axis. The values are the usual desktop ones, so a hand
// that wobbles a little between the presses still makes a double click.
//
// The time between two presses is read from the display's own timestamps of the two
// (Window::GetButtonTime), never from the clock when they are handled: a press may wait in
// a queue while a menu opens, and then a quick double click would look slow.
#pragma once

#include <cmath>

#include "core/Geometry.h"
#include "core/Types.h"

namespace os {

constexpr bigtime_t DOUBLE_CLICK_TIME = 500000; // microseconds
constexpr float DOUBLE_CLICK_DISTANCE = 5;      // pixels

// `first` and `second` are display timestamps in milliseconds. They wrap around (X11's
// after 49.7 days), so the difference is taken modulo 2^32; a second press stamped before
// the first is no double click.
inline bool IsWithinDoubleClickTime(uint32_t first, uint32_t second) {
    constexpr uint32_t milliseconds = uint32_t(DOUBLE_CLICK_TIME / 1000);
    return uint32_t(second - first) <= milliseconds;
}

inline bool IsWithinDoubleClickDistance(const Point& first, const Point& second) {
    return std::fabs(second.x - first.x) <= DOUBLE_CLICK_DISTANCE &&
           std::fabs(second.y - first.y) <= DOUBLE_CLICK_DISTANCE;
}

} // namespace os
