// Where a dock strip goes on X11: along one edge of its monitor, beyond the bands other
// panels (dock windows with struts) already hold there, and what it reserves in turn.
//
// Pure geometry over EWMH struts, so the cases of several monitors and shared edges are
// tested without a server.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Geometry.h"

namespace os::x11 {

// What one dock window reserves (EWMH _NET_WM_STRUT_PARTIAL, or _NET_WM_STRUT for the whole
// edge): rows counted from the screen's top and bottom edges, over a range of columns.
struct EdgeStrut {
    uint32_t top = 0;
    uint32_t bottom = 0;
    int32_t topStart = 0, topEnd = 0;       // first and last column of the top rows
    int32_t bottomStart = 0, bottomEnd = 0; // first and last column of the bottom rows

    bool operator==(const EdgeStrut&) const = default;
};

// From a property's values: 12 (partial) or 4 (plain, over the whole `screenWidth`); none
// for anything else.
std::optional<EdgeStrut> StrutFromValues(const std::vector<uint32_t>& values, int screenWidth);

// The rows at the top (or bottom) of `monitor` that the struts hold, on a screen of
// `screenSize`: 0 when no strut reaches into the monitor along that edge.
int HeldBand(const Rect& monitor, const IPoint& screenSize, bool top,
             const std::vector<EdgeStrut>& struts);

// The frame (inclusive edges) of a strip `height` rows high along the top (or bottom) of
// `monitor`, `band` rows in from the edge, as wide as the monitor.
Rect StripFrameOnMonitor(const Rect& monitor, int height, bool top, int band);

// The _NET_WM_STRUT_PARTIAL values for a strip at `frame` on a screen `screenHeight` rows
// high: the rows from the screen's edge to the strip's far side, over the strip's columns.
std::vector<uint32_t> StrutValuesFor(const Rect& frame, bool top, int screenHeight);

} // namespace os::x11
