/*
 * Paints the strip's background as a vertical gradient, one horizontal line per pixel row. Paint
 * clips the update to the view and asks RowColour for each row's colour. The scheme colours are
 * read anew on each call and nothing is cached.
 */
#include "dock/StripView.h"

#include <algorithm>

#include "dock/DockWindow.h"

namespace {

// Channel by channel, halfway between two scheme colours, truncated.
os::Color32_s Halfway(const os::Color32_s& a, const os::Color32_s& b) {
    return os::Color32_s((a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2,
                         a.alpha);
}

} // namespace

StripView::StripView(const os::Rect& frame)
    : os::View(frame, "dock_strip", os::FOLLOW_ALL, os::WID_WILL_DRAW) {}

os::Color32_s StripView::RowColour(int row) {
    os::Color32_s border = os::get_default_color(os::COL_NORMAL_WND_BORDER);
    os::Color32_s top = Halfway(os::get_default_color(os::COL_SHINE), border);
    os::Color32_s bottom = Halfway(os::get_default_color(os::COL_SHADOW), border);
    constexpr int rows = DockWindow::STRIP_HEIGHT;
    row = std::clamp(row, 0, rows - 1);
    // The step per row is truncated before it is multiplied: from 200 to 100 over 30 rows it is 3,
    // so row 29 gets 113. A difference below 30 gives step 0 and a flat channel.
    return os::Color32_s(top.red - row * ((top.red - bottom.red) / rows),
                         top.green - row * ((top.green - bottom.green) / rows),
                         top.blue - row * ((top.blue - bottom.blue) / rows), top.alpha);
}

void StripView::Paint(const os::Rect& updateRect) {
    os::Rect area = updateRect & GetBounds();
    if (!area.IsValid())
        return;
    for (int row = int(area.top); row <= int(area.bottom); ++row) {
        SetFgColor(RowColour(row));
        DrawLine(os::Point(area.left, float(row)), os::Point(area.right, float(row)));
    }
}
