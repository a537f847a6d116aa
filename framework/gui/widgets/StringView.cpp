/*
 * Draws a one-line label and reports the room it wants. The text is measured anew for each paint
 * and size request, so SetString only has to store it and invalidate.
 */
#include "gui/widgets/StringView.h"

#include <cmath>

#include "gui/layout/LayoutNode.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

StringView::StringView(const Rect& frame, const String& name, const String& text, int alignment,
                       uint32_t resizeMask, uint32_t flags)
    : View(frame, name, resizeMask, flags | WID_WILL_DRAW), text(text), alignment(alignment) {}

void StringView::SetString(const String& newText) {
    text = newText;
    Invalidate();
}

void StringView::Paint(const Rect&) {
    const Rect bounds = GetBounds();
    FillRect(bounds, get_default_color(COL_NORMAL));
    const float width = GetStringWidth(text);
    float x = bounds.left + 2;
    // The right edge is inclusive. With bounds from 0 to 99 and a text 40 wide, right alignment
    // starts at 58 and centring at 30.
    if (alignment == ALIGN_RIGHT)
        x = bounds.right - 1 - width;
    else if (alignment == ALIGN_CENTER)
        x = bounds.left + (bounds.Width() + 1 - width) / 2;
    SetFgColor(get_default_color(COL_TEXT));
    DrawString(Point(std::round(x), look::CentredBaseline(this, bounds)), text);
}

Point StringView::GetPreferredSize(bool largest) const {
    const float height = look::LineHeight(this) + 2 * look::TEXT_MARGIN;
    // The 4 extra pixels are the two left free at each side.
    return Point(largest ? LAYOUT_UNLIMITED : std::ceil(GetStringWidth(text)) + 4, height);
}

} // namespace os
