// What makes two presses one double click, for every view and menu of the framework (and
// the plug-ins' views): the second press comes at most this long after the first and at
// most this far from it on either axis. The values are the usual desktop ones, so a hand
// that wobbles a little between the presses still makes a double click.
#pragma once

#include <cmath>

#include "core/Geometry.h"
#include "core/Types.h"

namespace os {

constexpr bigtime_t DOUBLE_CLICK_TIME = 500000; // microseconds
constexpr float DOUBLE_CLICK_DISTANCE = 5;      // pixels

inline bool IsWithinDoubleClickDistance(const Point& first, const Point& second) {
    return std::fabs(second.x - first.x) <= DOUBLE_CLICK_DISTANCE &&
           std::fabs(second.y - first.y) <= DOUBLE_CLICK_DISTANCE;
}

} // namespace os
