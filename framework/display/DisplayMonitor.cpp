/*
 * Describes a screen as monitors and picks one by name or by nearness to a point. The pointers
 * returned lead into the caller's vector, so they last only as long as its elements stay in place.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "display/Backend.h"

namespace os {

std::vector<DisplayMonitor> WholeScreenMonitor(const IPoint& size) {
    // Edges are inclusive: 1920x1080 gives a frame of 0, 0, 1919, 1079, and a size of 0 counts as
    // one pixel.
    return {{"", Rect(0, 0, float(std::max(size.x, 1) - 1), float(std::max(size.y, 1) - 1)), true}};
}

const DisplayMonitor* FindMonitor(const std::vector<DisplayMonitor>& monitors, const String& name) {
    if (monitors.empty())
        return nullptr;
    const DisplayMonitor* primary = &monitors.front();
    for (const DisplayMonitor& monitor : monitors) {
        if (!name.empty() && monitor.name == name)
            return &monitor;
        // The first monitor marked primary wins; with none marked, the front one stays.
        if (monitor.primary && !primary->primary)
            primary = &monitor;
    }
    return primary;
}

const DisplayMonitor* MonitorAt(const std::vector<DisplayMonitor>& monitors, const Point& point) {
    const DisplayMonitor* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (const DisplayMonitor& monitor : monitors) {
        const Rect& frame = monitor.frame;
        // Inclusive edges: a monitor's last pixel still holds the points up to its end.
        float dx = std::max({frame.left - point.x, 0.0f, point.x - (frame.right + 1)});
        float dy = std::max({frame.top - point.y, 0.0f, point.y - (frame.bottom + 1)});
        float distance = std::hypot(dx, dy);
        // A strict comparison, so the earlier monitor wins a tie.
        if (distance < nearestDistance) {
            nearest = &monitor;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace os
