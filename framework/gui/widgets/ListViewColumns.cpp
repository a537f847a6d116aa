// ListView: the header, and the column edges a drag in it moves.
#include <algorithm>
#include <cmath>

#include "gui/widgets/ListView.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

int ListView::ColumnEdgeAt(const Geometry& g, const Point& position) const {
    // Only inside the header: an edge hidden under the scroll bar leaves the bar its presses.
    if (!g.header.IsValid() || position.y < g.header.top || position.y >= g.header.bottom + 1 ||
        position.x < g.header.left || position.x >= g.header.right + 1)
        return -1;
    int nearest = -1;
    float nearestDistance = COLUMN_GRIP;
    float edge = g.header.left;
    for (size_t c = 0; c < columns.size(); ++c) {
        edge += columns[c].width;
        // The edge lies between the column's last pixel and the next column's first; on a
        // tie the later column wins, so a column squeezed to nothing can still be widened.
        float distance = std::fabs(position.x - edge);
        if (distance <= nearestDistance) {
            nearest = int(c);
            nearestDistance = distance;
        }
    }
    return nearest;
}

bool ListView::PressColumnEdge(const Geometry& g, const Point& position) {
    const int column = ColumnEdgeAt(g, position);
    if (column < 0)
        return false;
    float edge = g.header.left;
    for (int c = 0; c <= column; ++c)
        edge += columns[size_t(c)].width;
    resizingColumn = column;
    edgeGrab = position.x - edge;
    return true;
}

bool ListView::DragColumnEdge(const Point& position, uint32_t buttons) {
    if (resizingColumn < 0 || resizingColumn >= int(columns.size()))
        return false;
    if ((buttons & MOUSE_BUT_PRIMARY) == 0) {
        resizingColumn = -1;
        return false;
    }
    float left = Measure().header.left;
    for (int c = 0; c < resizingColumn; ++c)
        left += columns[size_t(c)].width;
    const float width = std::round(position.x - edgeGrab - left);
    SetColumnWidth(resizingColumn, std::max(width, MIN_COLUMN_WIDTH));
    Flush();
    return true;
}

void ListView::PaintHeader(const Geometry& g) {
    look::ClipScope clip(this, g.header);
    FillRect(g.header, get_default_color(COL_LISTVIEW_TAB));
    float x = g.header.left;
    for (const Column& column : columns) {
        const Rect cell(x, g.header.top, x + column.width - 1, g.header.bottom);
        look::DrawBevel(this, cell, true);
        {
            // As the rows' cells: a title reaching past the view ends at its edge.
            const Rect room(cell.left + 1, cell.top, std::min(cell.right, g.header.right) - 2,
                            cell.bottom);
            look::ClipScope text(this, room);
            SetFgColor(get_default_color(COL_LISTVIEW_TAB_TEXT));
            look::DrawFittedString(
                this, Point(cell.left + look::TEXT_MARGIN, look::CentredBaseline(this, cell)),
                column.title, room.right + 1);
        }
        x += column.width;
    }
    if (x <= g.header.right)
        look::DrawBevel(this, Rect(x, g.header.top, g.header.right, g.header.bottom), true);
}

} // namespace os
