#include "display/x11/X11StripPlacement.h"

#include <algorithm>
#include <cmath>

namespace os::x11 {

namespace {

// _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then the start and end of each edge's
// range (left y, right y, top x, bottom x).
enum : size_t {
    STRUT_TOP = 2,
    STRUT_BOTTOM = 3,
    STRUT_TOP_START = 8,
    STRUT_TOP_END = 9,
    STRUT_BOTTOM_START = 10,
    STRUT_BOTTOM_END = 11,
    PLAIN_STRUT_VALUES = 4,
    PARTIAL_STRUT_VALUES = 12,
};

bool Overlaps(int32_t start, int32_t end, const Rect& monitor) {
    return start <= int32_t(monitor.right) && end >= int32_t(monitor.left);
}

} // namespace

std::optional<EdgeStrut> StrutFromValues(const std::vector<uint32_t>& values, int screenWidth) {
    EdgeStrut strut;
    if (values.size() == PARTIAL_STRUT_VALUES) {
        strut.top = values[STRUT_TOP];
        strut.bottom = values[STRUT_BOTTOM];
        strut.topStart = int32_t(values[STRUT_TOP_START]);
        strut.topEnd = int32_t(values[STRUT_TOP_END]);
        strut.bottomStart = int32_t(values[STRUT_BOTTOM_START]);
        strut.bottomEnd = int32_t(values[STRUT_BOTTOM_END]);
        return strut;
    }
    if (values.size() == PLAIN_STRUT_VALUES) {
        strut.top = values[STRUT_TOP];
        strut.bottom = values[STRUT_BOTTOM];
        strut.topEnd = strut.bottomEnd = std::max(screenWidth, 1) - 1;
        return strut;
    }
    return std::nullopt;
}

int HeldBand(const Rect& monitor, const IPoint& screenSize, bool top,
             const std::vector<EdgeStrut>& struts) {
    int band = 0;
    auto monitorTop = int(monitor.top);
    auto monitorEnd = int(monitor.bottom) + 1;
    for (const EdgeStrut& strut : struts) {
        if (top && strut.top > 0 && Overlaps(strut.topStart, strut.topEnd, monitor)) {
            // The strut's rows run from the screen's top: those below the monitor's top are its.
            band = std::max(band, int(std::min<int64_t>(strut.top, monitorEnd)) - monitorTop);
        } else if (!top && strut.bottom > 0 &&
                   Overlaps(strut.bottomStart, strut.bottomEnd, monitor)) {
            int firstHeld = screenSize.y - int(std::min<int64_t>(strut.bottom, screenSize.y));
            band = std::max(band, monitorEnd - std::max(firstHeld, monitorTop));
        }
    }
    return std::clamp(band, 0, std::max(0, monitorEnd - monitorTop));
}

Rect StripFrameOnMonitor(const Rect& monitor, int height, bool top, int band) {
    height = std::max(height, 1);
    float monitorHeight = monitor.Height() + 1;
    // A band that leaves no room for the strip gives way: the strip stays on its monitor.
    band = std::clamp(band, 0, std::max(0, int(monitorHeight) - height));
    float firstRow = top ? monitor.top + float(band) : monitor.bottom + 1 - float(band + height);
    return {monitor.left, firstRow, monitor.right, firstRow + float(height) - 1};
}

std::vector<uint32_t> StrutValuesFor(const Rect& frame, bool top, int screenHeight) {
    std::vector<uint32_t> values(PARTIAL_STRUT_VALUES, 0);
    auto first = int64_t(std::lround(frame.top));
    auto last = int64_t(std::lround(frame.bottom));
    int64_t rows = top ? last + 1 : int64_t(screenHeight) - first;
    values[top ? STRUT_TOP : STRUT_BOTTOM] = uint32_t(std::clamp<int64_t>(rows, 0, screenHeight));
    auto start = uint32_t(std::max<int64_t>(0, std::lround(frame.left)));
    auto end = uint32_t(std::max<int64_t>(0, std::lround(frame.right)));
    values[top ? STRUT_TOP_START : STRUT_BOTTOM_START] = start;
    values[top ? STRUT_TOP_END : STRUT_BOTTOM_END] = end;
    return values;
}

} // namespace os::x11
