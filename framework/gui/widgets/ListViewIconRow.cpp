/*
 * Draws a list row whose first cell holds a picture and a label, and leaves the other cells to the
 * string row.
 */
#include "gui/widgets/ListViewIconRow.h"

#include "gui/View.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

void ListViewIconRow::Paint(const Rect& frame, View* view, int column, bool selected) {
    if (column != 0) {
        ListViewStringRow::Paint(frame, view, column, selected);
        return;
    }
    // Every row leaves the same room, so the labels line up with or without a picture.
    const float side = frame.Height() + 1 - 2;
    if (icon) {
        // The icon is centred in a square one pixel smaller than the cell at top and bottom: in a
        // cell 20 pixels high, side is 18 and a 16-pixel icon moves in by 1.
        const Point size = icon->GetSize();
        const Point at(frame.left + look::TEXT_MARGIN + (side - size.x) / 2,
                       frame.top + 1 + (side - size.y) / 2);
        const drawing_mode before = view->GetDrawingMode();
        view->SetDrawingMode(DM_BLEND);
        icon->Draw(at, view);
        view->SetDrawingMode(before);
    }
    const String& text = GetString(0);
    if (text.empty())
        return;
    view->SetFgColor(get_default_color(selected ? COL_SEL_MENU_TEXT : COL_TEXT));
    view->DrawString(
        Point(frame.left + 2 * look::TEXT_MARGIN + side, look::CentredBaseline(view, frame)), text);
}

} // namespace os
