/*
 * Gives rows their default ordering and implements the row of texts. Painting and comparing both
 * read through GetString, so a column without a text acts as an empty one.
 */
#include "gui/widgets/ListViewRow.h"

#include "gui/View.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

// With no row less than another, a sort by this ordering treats such rows as equal.
bool ListViewRow::IsLessThan(const ListViewRow*, int) const {
    return false;
}

void ListViewStringRow::SetString(int column, const String& text) {
    if (column < 0)
        return;
    if (size_t(column) >= strings.size())
        strings.resize(size_t(column) + 1);
    strings[size_t(column)] = text;
}

const String& ListViewStringRow::GetString(int column) const {
    // Static because a reference to it is returned and must outlive the call.
    static const String none;
    if (column < 0 || size_t(column) >= strings.size())
        return none;
    return strings[size_t(column)];
}

void ListViewStringRow::Paint(const Rect& frame, View* view, int column, bool selected) {
    const String& text = GetString(column);
    if (text.empty())
        return;
    view->SetFgColor(get_default_color(selected ? COL_SEL_MENU_TEXT : COL_TEXT));
    // The text ends just inside the cell, so the next column's text never seems to go on.
    const float right = frame.right + 1 - look::TEXT_MARGIN / 2;
    look::DrawFittedString(
        view, Point(frame.left + look::TEXT_MARGIN, look::CentredBaseline(view, frame)), text,
        right);
}

bool ListViewStringRow::IsLessThan(const ListViewRow* other, int column) const {
    // A null or a row of another kind makes the cast null, and the answer is then false.
    const auto* row = dynamic_cast<const ListViewStringRow*>(other);
    return row != nullptr && GetString(column) < row->GetString(column);
}

} // namespace os
