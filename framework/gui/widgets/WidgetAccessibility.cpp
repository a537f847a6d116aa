// What the widgets tell assistive technology (gui/AccessibleNode.h), kept beside each other so
// that the roles, names and actions of the whole widget set read as one table.
#include "gui/AccessibleNode.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/StringView.h"
#include "gui/widgets/TextView.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

namespace {

const char* const CLICK = "click";
const char* const ACTIVATE = "activate";

// Shifts a rectangle and keeps its size; rows and cells are laid out in the list's coordinates and
// moved to the screen with this.
Rect Offset(const Rect& rect, const Point& by) {
    return Rect(rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y);
}

} // namespace

// --- Button -------------------------------------------------------------------------------

void Button::DescribeAccessible(AccessibleNode* node) const {
    View::DescribeAccessible(node);
    node->role = AccessibleRole::PushButton;
    node->name = look::StripMnemonic(label);
    node->Set(STATE_FOCUSABLE);
    // The position in this list is the index that a DO_ACTION request carries back, so
    // PerformAccessible accepts 0 and nothing else.
    node->actions = {CLICK};
}

bool Button::PerformAccessible(const AccessibleRequest& request) {
    if (request.kind != AccessibleRequest::DO_ACTION || request.index != 0)
        return false;
    Click();
    return true;
}

// --- TextView -----------------------------------------------------------------------------

void TextView::DescribeAccessible(AccessibleNode* node) const {
    View::DescribeAccessible(node);
    node->role = AccessibleRole::Entry;
    node->hasText = true;
    node->editable = true;
    node->text = String(text);
    node->caret = caret;
    node->Set(STATE_EDITABLE);
    node->Set(STATE_SINGLE_LINE);
    node->Set(STATE_FOCUSABLE);
}

bool TextView::PerformAccessible(const AccessibleRequest& request) {
    if (request.kind != AccessibleRequest::SET_TEXT)
        return false;
    // Replaces the whole value rather than the selection, and leaves the caret at the end.
    SetValue(request.text);
    return true;
}

// --- StringView ---------------------------------------------------------------------------

void StringView::DescribeAccessible(AccessibleNode* node) const {
    View::DescribeAccessible(node);
    node->role = AccessibleRole::Label;
    node->name = text;
    node->hasText = true;
    node->text = text;
}

// --- ListView -----------------------------------------------------------------------------

void ListView::DescribeAccessible(AccessibleNode* node) const {
    View::DescribeAccessible(node);
    node->role = AccessibleRole::Table;
    node->isTable = true;
    node->Set(STATE_FOCUSABLE);
    node->Set(STATE_MULTISELECTABLE, modeFlags & LISTVIEW_MULTI_SELECT);
    for (const Column& column : columns)
        node->columnTitles.push_back(column.title);

    const Geometry geometry = Measure();
    const Point screen = ConvertToScreen(Point(0, 0)) - GetBounds().LeftTop();
    const float rowHeight = GetRowHeight();
    // Read only after the base class has described the view; each row's own showing state below
    // builds on it.
    const bool showing = node->Has(STATE_SHOWING);
    for (int index = 0; index < int(rows.size()); ++index) {
        // Null for a row that is not a row of texts. Its cells are still listed, with empty names,
        // so the table keeps its shape.
        const auto* strings = dynamic_cast<const ListViewStringRow*>(rows[size_t(index)].get());
        AccessibleNode row;
        row.owner = GetToken();
        // The row's index comes back as request.part in PerformAccessible, while the token names
        // the list itself as the owner.
        row.part = index;
        row.role = AccessibleRole::TableRow;
        // With the rows' area starting at 20, a row height of 16 and a scroll of 8, row 2 runs
        // from 20 + 32 - 8 = 44 to 59; the - 1 below is there because the bottom edge is
        // inclusive.
        const float top = geometry.rows.top + float(index) * rowHeight - scrollY;
        const Rect rowFrame(geometry.rows.left, top, geometry.rows.right, top + rowHeight - 1);
        row.extents = Offset(rowFrame, screen);
        row.Set(STATE_ENABLED);
        row.Set(STATE_SENSITIVE);
        row.Set(STATE_SELECTABLE);
        row.Set(STATE_SELECTED, rows[size_t(index)]->IsSelected());
        // The keyboard's cursor is the row selected last, while the list has the focus.
        row.Set(STATE_FOCUSABLE);
        row.Set(STATE_FOCUSED, index == lastSelected && HasFocus());
        row.Set(STATE_VISIBLE);
        // Rows scrolled out of the area are described too, but count as showing only if the list
        // shows and their frame touches the area.
        row.Set(STATE_SHOWING, showing && rowFrame.DoIntersect(geometry.rows));
        row.actions = {ACTIVATE};
        float left = geometry.rows.left;
        for (int column = 0; column < int(columns.size()); ++column) {
            AccessibleNode cell;
            cell.owner = GetToken();
            cell.part = CellPart(index, column);
            cell.role = AccessibleRole::TableCell;
            cell.name = strings ? strings->GetString(column) : String();
            cell.hasText = true;
            cell.text = cell.name;
            const float width = columns[size_t(column)].width;
            cell.extents =
                Offset(Rect(left, rowFrame.top, left + width - 1, rowFrame.bottom), screen);
            left += width;
            // A cell takes over the row's states, selected and focused included, but cannot be
            // selected by itself. The row's states must therefore be complete before this loop.
            cell.states = row.states & ~(uint64_t(1) << STATE_SELECTABLE);
            // The row is named by its texts joined with spaces, and an empty later cell adds no
            // space: "a", "" and "b" give "a b". This has to happen before the cell is moved away.
            row.name += (column > 0 && !cell.name.empty() ? " " : "") + cell.name.str();
            row.children.push_back(std::move(cell));
        }
        node->children.push_back(std::move(row));
    }
}

bool ListView::PerformAccessible(const AccessibleRequest& request) {
    // The part is the row index given out by DescribeAccessible. The list may have become shorter
    // since then, so an index past the end is refused instead of used.
    const int row = request.part;
    if (row < 0 || row >= int(rows.size()))
        return false;
    switch (request.kind) {
    case AccessibleRequest::SELECT:
    case AccessibleRequest::FOCUS:
        // Both kinds select the row and differ only in the second argument, true for SELECT and
        // false for FOCUS.
        Select(row, request.kind == AccessibleRequest::SELECT);
        MakeVisible(row);
        return true;
    case AccessibleRequest::DESELECT:
        Deselect(row);
        return true;
    case AccessibleRequest::DO_ACTION:
        if (request.index != 0)
            return false;
        // The row is selected before the message goes out, so a receiver that looks at the
        // selection finds this row. The list keeps its invokeMessage and only lends the pointer to
        // Send.
        Select(row);
        Send(invokeMessage.get()); // as a double click on the row
        return true;
    default:
        return false;
    }
}

} // namespace os
