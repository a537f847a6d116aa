/*
 * Draws a scrolling table of rows under columns and turns mouse and key input into selection
 * changes, scrolling and messages. Measure computes the header, row area, scroll bar and knob
 * afresh from the bounds, row count and scrollY; painting, hit tests and drags all work from it.
 * Clicks and cursor keys end in Select or Deselect, which set the flag in each row, keep
 * lastSelected in step and send the selection message. lastSelected and anchor are row indexes, so
 * code that adds or removes rows must shift them, and must bring scrollY back within MaxScroll
 * when the content gets shorter.
 */
#include "gui/widgets/ListView.h"

#include <algorithm>
#include <cmath>

#include "core/Messenger.h"
#include "gui/DoubleClick.h"
#include "gui/Window.h"
#include "gui/layout/LayoutNode.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

namespace {

constexpr float SCROLL_BAR_WIDTH = 14;
// In a long list the proportional knob would be too thin to grab: a 100 pixel trough and view over
// 5000 pixels of rows give 2 pixels, raised to 12 here.
constexpr float MIN_KNOB = 12;
constexpr int WHEEL_ROWS = 3;

} // namespace

// WID_WILL_DRAW is added to whatever flags the caller passes, so leaving it out has no effect.
ListView::ListView(const Rect& frame, const String& name, uint32_t modeFlags, uint32_t resizeMask,
                   uint32_t flags)
    : View(frame, name, resizeMask, flags | WID_WILL_DRAW), modeFlags(modeFlags) {
    SetTabStop(true);
}

ListView::~ListView() = default;

// Rows are not told of a new column. They paint by column index, so inserting before existing
// columns makes each row draw its old cell 1 as column 1 at a new place.
int ListView::InsertColumn(const String& title, float width, int position) {
    if (position < 0 || position > int(columns.size()))
        position = int(columns.size());
    columns.insert(columns.begin() + position, Column{title, std::max(width, 1.0f)});
    Invalidate();
    return position;
}

void ListView::SetColumnTitle(int column, const String& title) {
    if (column < 0 || column >= int(columns.size()))
        return;
    columns[size_t(column)].title = title;
    Invalidate();
}

void ListView::SetColumnWidth(int column, float width) {
    if (column < 0 || column >= int(columns.size()))
        return;
    width = std::max(width, 1.0f);
    if (columns[size_t(column)].width == width)
        return;
    columns[size_t(column)].width = width;
    Invalidate();
}

int ListView::InsertRow(ListViewRow* row, bool update) {
    return InsertRow(-1, row, update);
}

int ListView::InsertRow(int position, ListViewRow* row, bool update) {
    if (row == nullptr)
        return -1;
    if (position < 0 || position > int(rows.size()))
        position = int(rows.size());
    rows.emplace(rows.begin() + position, row);
    // The selected rows stay the same and only move down, so their indexes shift and no selection
    // message is sent. An index of -1 is below any position here and stays -1.
    if (lastSelected >= position)
        ++lastSelected;
    if (anchor >= position)
        ++anchor;
    Refresh(update);
    return position;
}

ListViewRow* ListView::RemoveRow(int index, bool update) {
    if (index < 0 || index >= int(rows.size()))
        return nullptr;
    // Ownership is released before the erase; otherwise erasing the slot would delete the row that
    // is handed back.
    ListViewRow* row = rows[size_t(index)].release();
    rows.erase(rows.begin() + index);
    const bool wasSelected = row->selected;
    // The flag lives in the row itself, so it is cleared to keep the row from arriving selected if
    // it is inserted again.
    row->selected = false;
    if (anchor == index)
        anchor = -1;
    else if (anchor > index)
        --anchor;
    // Runs after the erase: the row that followed the removed one now has its index, and
    // ChooseLastSelected starts its search there.
    if (lastSelected == index)
        ChooseLastSelected();
    else if (lastSelected > index)
        --lastSelected;
    // MaxScroll counts the remaining rows, so this too must follow the erase. Without it, removing
    // rows at the end could leave the view scrolled past the content.
    scrollY = std::min(scrollY, MaxScroll());
    Refresh(update);
    if (wasSelected)
        SelectionChanged();
    return row;
}

void ListView::Clear(bool update) {
    // Read before the reset below, so that a list with nothing selected is emptied without a
    // selection message.
    const bool hadSelection = lastSelected >= 0;
    rows.clear();
    lastSelected = anchor = -1;
    scrollY = 0;
    Refresh(update);
    if (hadSelection)
        SelectionChanged();
}

ListViewRow* ListView::GetRow(int index) const {
    if (index < 0 || index >= int(rows.size()))
        return nullptr;
    return rows[size_t(index)].get();
}

int ListView::GetFirstSelected() const {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->selected)
            return int(i);
    }
    return -1;
}

bool ListView::IsSelected(int index) const {
    const ListViewRow* row = GetRow(index);
    return row != nullptr && row->selected;
}

// After the last selected row went away: the nearest selected row below its place, else the
// nearest above, else none.
void ListView::ChooseLastSelected() {
    const int from = lastSelected;
    lastSelected = -1;
    for (int i = std::max(from, 0); i < int(rows.size()); ++i) {
        if (rows[size_t(i)]->selected) {
            lastSelected = i;
            return;
        }
    }
    // The min covers removal of the last row, where the old index equals the new row count. With 5
    // rows left and from = 5 the search begins at row 4.
    for (int i = std::min(from, int(rows.size())) - 1; i >= 0; --i) {
        if (rows[size_t(i)]->selected) {
            lastSelected = i;
            return;
        }
    }
}

void ListView::Select(int index, bool extend, bool update) {
    Select(index, index, extend, update);
}

// Out-of-range ends are clamped to the nearest row, and the ends may come in either order. `last`
// becomes lastSelected, so it is the end the keyboard moves on from. The selection message goes
// out even when the same rows were selected before.
void ListView::Select(int first, int last, bool extend, bool update) {
    if (rows.empty())
        return;
    first = std::clamp(first, 0, int(rows.size()) - 1);
    last = std::clamp(last, 0, int(rows.size()) - 1);
    if ((modeFlags & LISTVIEW_MULTI_SELECT) == 0) {
        extend = false;
        // Without multi-select the range shrinks to its `last` end, so a single row is selected.
        first = last;
    }
    if (!extend) {
        for (auto& row : rows)
            row->selected = false;
    }
    for (int i = std::min(first, last); i <= std::max(first, last); ++i)
        rows[size_t(i)]->selected = true;
    lastSelected = last;
    Refresh(update);
    SelectionChanged();
}

// A row that is not selected is left alone and no message is sent, whereas ClearSelection sends
// one every time. The anchor is kept in both.
void ListView::Deselect(int index, bool update) {
    ListViewRow* row = GetRow(index);
    if (row == nullptr || !row->selected)
        return;
    row->selected = false;
    if (lastSelected == index)
        ChooseLastSelected();
    Refresh(update);
    SelectionChanged();
}

void ListView::ClearSelection(bool update) {
    for (auto& row : rows)
        row->selected = false;
    lastSelected = -1;
    Refresh(update);
    SelectionChanged();
}

void ListView::SetInvokeMessage(Message* message) {
    invokeMessage.reset(message);
}
void ListView::SetSelChangeMessage(Message* message) {
    selChangeMessage.reset(message);
}
void ListView::SetTarget(Handler* newTarget) {
    // A token is kept instead of the pointer, so the target may be destroyed before the list; Send
    // looks it up each time.
    target = newTarget != nullptr ? newTarget->GetToken() : 0;
}

void ListView::Send(const Message* message) {
    if (message == nullptr)
        return;
    // When a target was set but no longer exists, the message is dropped and does not fall back to
    // the window. The list keeps its own message and can send it again.
    if (target != 0) {
        if (Handler* handler = Handler::FindByToken(target))
            Messenger(handler).SendMessage(*message, nullptr, 0);
    } else if (Window* window = GetWindow()) {
        window->PostMessage(*message, window, nullptr, 0);
    }
}

void ListView::SelectionChanged() {
    Send(selChangeMessage.get());
}

// With `update` false the state has changed but nothing is repainted. A caller adding many rows
// can pass false for all but the last.
void ListView::Refresh(bool update) {
    if (update)
        Invalidate();
}

float ListView::GetRowHeight() const {
    return look::LineHeight(this) + 4;
}

float ListView::HeaderHeight() const {
    return (modeFlags & LISTVIEW_NO_HEADER) != 0 ? 0 : look::LineHeight(this) + 6;
}

// Rect edges are inclusive pixels, so a length is Height() + 1 and a neighbour starts at bottom +
// 1. Without a header its bottom lies one above its top, and the rows begin at the inner top edge.
ListView::Geometry ListView::Measure() const {
    const Rect bounds = GetBounds();
    const float edge = (modeFlags & LISTVIEW_RENDER_BORDER) != 0 ? 2 : 0;
    const Rect inside(bounds.left + edge, bounds.top + edge, bounds.right - edge,
                      bounds.bottom - edge);
    Geometry g;
    g.scrollBar =
        Rect(inside.right - SCROLL_BAR_WIDTH + 1, inside.top, inside.right, inside.bottom);
    g.header = Rect(inside.left, inside.top, g.scrollBar.left - 1, inside.top + HeaderHeight() - 1);
    g.rows = Rect(inside.left, g.header.bottom + 1, g.scrollBar.left - 1, inside.bottom);
    const float view = g.rows.Height() + 1;
    // Content is at least as tall as the view, so the division below is never by less than the
    // view, and a short list gets a knob that fills the trough.
    const float content = std::max(view, float(rows.size()) * GetRowHeight());
    const float trough = g.scrollBar.Height() + 1;
    // With a view and trough of 100, content of 400 and scrollY 150, the knob is 25 long, its
    // travel is 75 and the scroll range 300, so its top sits at round(37.5) = 38.
    const float knobLength = std::max(MIN_KNOB, std::round(trough * view / content));
    const float travel = trough - knobLength;
    const float maxScroll = content - view;
    const float knobTop = maxScroll > 0 ? std::round(travel * scrollY / maxScroll) : 0;
    g.knob = Rect(g.scrollBar.left, g.scrollBar.top + knobTop, g.scrollBar.right,
                  g.scrollBar.top + knobTop + knobLength - 1);
    return g;
}

float ListView::MaxScroll() const {
    const Geometry g = Measure();
    return std::max(0.0f, float(rows.size()) * GetRowHeight() - (g.rows.Height() + 1));
}

// Takes a pixel offset, not a row index. An offset equal to the current one causes no repaint.
void ListView::ScrollToRow(float pixels) {
    const float clamped = std::clamp(std::round(pixels), 0.0f, MaxScroll());
    if (clamped == scrollY)
        return;
    scrollY = clamped;
    Invalidate();
}

// Scrolls by the least amount that shows the whole row. With rows of 20 and a view of 100 at
// scrollY 0, row 7 spans 140 to 160, so the list scrolls to 60 and the row lands at the bottom.
void ListView::MakeVisible(int index) {
    if (index < 0 || index >= int(rows.size()))
        return;
    const float view = Measure().rows.Height() + 1;
    const float top = float(index) * GetRowHeight();
    if (top < scrollY)
        ScrollToRow(top);
    else if (top + GetRowHeight() > scrollY + view)
        ScrollToRow(top + GetRowHeight() - view);
}

// Only the height is tested, so callers must rule out the scroll bar first. With rows of 20 and
// scrollY 30, a point 15 below the area's top gives 45 / 20, row 2.
int ListView::RowAt(float y) const {
    const Geometry g = Measure();
    if (y < g.rows.top || y > g.rows.bottom)
        return -1;
    const int index = int(std::floor((y - g.rows.top + scrollY) / GetRowHeight()));
    return index >= 0 && index < int(rows.size()) ? index : -1;
}

void ListView::Paint(const Rect& updateRect) {
    const Geometry g = Measure();
    const Rect bounds = GetBounds();
    if ((modeFlags & LISTVIEW_RENDER_BORDER) != 0)
        look::DrawSunkenFrame(this, bounds, HasFocus());
    if (g.header.IsValid() && updateRect.DoIntersect(g.header))
        PaintHeader(g);
    PaintRows(g, updateRect);
    PaintScrollBar(g);
}

void ListView::PaintRows(const Geometry& g, const Rect& updateRect) {
    const Rect area = g.rows & updateRect;
    if (!area.IsValid())
        return;
    look::ClipScope clip(this, area);
    FillRect(area, get_default_color(COL_TEXT_BACKGROUND));
    const float height = GetRowHeight();
    // Only rows touching the update area are visited. With height 20, scrollY 50 and an area
    // covering pixels 0 to 99 of the view, these are rows 2 to 7, the first and last cut off by
    // the clip.
    const int first = std::max(0, int(std::floor((area.top - g.rows.top + scrollY) / height)));
    const int last = std::min(int(rows.size()) - 1,
                              int(std::floor((area.bottom - g.rows.top + scrollY) / height)));
    for (int i = first; i <= last; ++i) {
        ListViewRow& row = *rows[size_t(i)];
        const float top = g.rows.top + float(i) * height - scrollY;
        const Rect line(g.rows.left, top, g.rows.right, top + height - 1);
        if (row.selected)
            FillRect(line, get_default_color(COL_SELECTION));
        float x = g.rows.left;
        for (size_t c = 0; c < columns.size(); ++c) {
            // A cell reaching past the view ends at its edge: nothing scrolls sideways, so the
            // part in view is all there is to read, and its text ends there in an ellipsis.
            const Rect cell(x, top, std::min(x + columns[c].width - 1, g.rows.right), line.bottom);
            if (cell.left <= area.right) {
                look::ClipScope cellClip(this, cell);
                row.Paint(cell, this, int(c), row.selected);
            }
            // Advances by the full width even when the cell was skipped or cut at the edge, so
            // later cells keep their true place.
            x += columns[c].width;
        }
        if (i == lastSelected && HasFocus()) {
            // Inside the row's edge, in its text's colour where it is selected (filled).
            const Rect mark(line.left + 1, line.top + 1, line.right - 1, line.bottom - 1);
            if (row.selected)
                look::DrawFocusMark(this, mark, get_default_color(COL_SEL_MENU_TEXT));
            else
                look::DrawFocusMark(this, line);
        }
    }
}

void ListView::PaintScrollBar(const Geometry& g) {
    FillRect(g.scrollBar, get_default_color(COL_SCROLLBAR_BG));
    SetFgColor(get_default_color(COL_SHADOW));
    DrawLine(g.scrollBar.LeftTop(), Point(g.scrollBar.left, g.scrollBar.bottom));
    // An empty trough says there is nothing to scroll.
    if (MaxScroll() <= 0)
        return;
    // Starts one pixel in, so the knob does not cover the separator line drawn above.
    const Rect knob(g.knob.left + 1, g.knob.top, g.knob.right, g.knob.bottom);
    FillRect(knob, get_default_color(COL_SCROLLBAR_KNOB));
    look::DrawBevel(this, knob, true);
}

void ListView::MouseDown(const Point& position, uint32_t buttons) {
    if ((buttons & MOUSE_BUT_PRIMARY) == 0)
        return;
    MakeFocus(true);
    const Geometry g = Measure();
    if (PressColumnEdge(g, position))
        return;
    // Tested before the rows: RowAt ignores x, so a press on the scroll bar would otherwise select
    // the row beside it.
    if (g.scrollBar.ContainsPixel(position)) {
        ClickScrollBar(g, position);
        return;
    }
    const int index = RowAt(position.y);
    // Timed by the display's stamps of the presses, not by when they are handled.
    const uint32_t now = GetWindow() ? GetWindow()->GetButtonTime() : 0;
    const bool doubleClick =
        index >= 0 && index == lastClickRow && IsWithinDoubleClickTime(lastClickTime, now);
    // Forgetting the row after a double click makes a third quick press count as a first one, so
    // the invoke message is not sent twice. A press below the rows stores -1 and breaks the pair
    // as well.
    lastClickRow = doubleClick ? -1 : index;
    lastClickTime = now;
    if (index >= 0)
        ClickRow(index, GetWindow() ? GetWindow()->GetQualifiers() : 0, doubleClick);
}

void ListView::ClickRow(int index, uint32_t clickQualifiers, bool doubleClick) {
    const bool multi = (modeFlags & LISTVIEW_MULTI_SELECT) != 0;
    if (multi && (clickQualifiers & QUAL_SHIFT) != 0 && anchor >= 0) {
        // The anchor stays put, so further Shift clicks pivot on it: anchor 3 and a click on 7
        // select 3 to 7, then a click on 5 leaves 3 to 5. With Ctrl held too, the range is added
        // to the selection.
        Select(anchor, index, (clickQualifiers & QUAL_CTRL) != 0);
    } else if (multi && (clickQualifiers & QUAL_CTRL) != 0) {
        if (IsSelected(index))
            Deselect(index);
        else
            Select(index, true);
        anchor = index;
    } else {
        Select(index);
        anchor = index;
    }
    Flush();
    // Sent after the selection has changed, so the clicked row's selection message goes out before
    // the invoke message.
    if (doubleClick)
        Send(invokeMessage.get());
}

void ListView::ClickScrollBar(const Geometry& g, const Point& position) {
    if (g.knob.ContainsPixel(position)) {
        draggingKnob = true;
        knobGrab = position.y - g.knob.top;
        return;
    }
    // A page is one row less than the view, so one row stays in sight as a landmark: 80 pixels for
    // a view of 100 and rows of 20.
    const float page = g.rows.Height() + 1 - GetRowHeight();
    ScrollToRow(position.y < g.knob.top ? scrollY - page : scrollY + page);
    Flush();
}

void ListView::MouseMove(const Point& position, int, uint32_t buttons, Message*) {
    if (DragColumnEdge(position, buttons))
        return;
    if (!draggingKnob || (buttons & MOUSE_BUT_PRIMARY) == 0)
        return;
    const Geometry g = Measure();
    // Reverses the knob placement in Measure: with a travel of 75 and a scroll range of 300, a
    // knob top of 25 scrolls to 100. No travel means no division.
    const float travel = (g.scrollBar.Height() + 1) - (g.knob.Height() + 1);
    if (travel <= 0)
        return;
    // Subtracting the grab offset keeps the knob from jumping to put its top under the pointer.
    const float knobTop = std::clamp(position.y - knobGrab - g.scrollBar.top, 0.0f, travel);
    ScrollToRow(knobTop / travel * MaxScroll());
    Flush();
}

void ListView::MouseUp(const Point&, uint32_t, Message*) {
    draggingKnob = false;
    resizingColumn = -1;
}

void ListView::WheelMoved(const Point& delta) {
    ScrollToRow(scrollY + delta.y * WHEEL_ROWS * GetRowHeight());
    Flush();
}

// An index past either end is clamped, so Up on row 0 selects row 0 again. The first extending
// move fixes the anchor at the last selected row, and later ones grow or shrink the range from
// there.
void ListView::MoveCursor(int index, bool extend) {
    if (rows.empty())
        return;
    index = std::clamp(index, 0, int(rows.size()) - 1);
    if (extend && (modeFlags & LISTVIEW_MULTI_SELECT) != 0) {
        if (anchor < 0)
            anchor = lastSelected >= 0 ? lastSelected : index;
        Select(anchor, index, false);
    } else {
        Select(index);
        anchor = index;
    }
    MakeVisible(index);
    Flush();
}

void ListView::KeyDown(const char* text, const char* rawText, uint32_t keyQualifiers) {
    const String key(text);
    const bool extend = (keyQualifiers & QUAL_SHIFT) != 0;
    // One row less than fit in the view, but at least 1 so that the page keys still move in a very
    // low list: a view of 100 with rows of 20 moves by 4.
    const int page = std::max(1, int((Measure().rows.Height() + 1) / GetRowHeight()) - 1);
    // With nothing selected this is -1: Up then starts at the last row and Down at the first.
    const int current = lastSelected;
    if (key == KEY_UP)
        MoveCursor(current < 0 ? int(rows.size()) - 1 : current - 1, extend);
    else if (key == KEY_DOWN)
        MoveCursor(current < 0 ? 0 : current + 1, extend);
    else if (key == KEY_PAGE_UP)
        MoveCursor(current - page, extend);
    else if (key == KEY_PAGE_DOWN)
        MoveCursor(current + page, extend);
    else if (key == KEY_HOME)
        MoveCursor(0, extend);
    else if (key == KEY_END)
        MoveCursor(int(rows.size()) - 1, extend);
    else if ((key == KEY_ENTER || key == "\r") && current >= 0)
        Send(invokeMessage.get());
    else if (!key.empty())
        View::KeyDown(text, rawText, keyQualifiers);
}

// The border and the focus mark are drawn according to HasFocus, so the view repaints whichever
// way activation changes.
void ListView::Activated(bool) {
    Invalidate();
}

void ListView::FrameSized(const Point& delta) {
    View::FrameSized(delta);
    // A taller view has less to scroll. With 200 pixels of rows, growing the view from 100 to 150
    // lowers the limit from 100 to 50, and a list scrolled to its end must follow.
    scrollY = std::min(scrollY, MaxScroll());
    Invalidate();
}

Point ListView::GetPreferredSize(bool largest) const {
    if (largest)
        return Point(LAYOUT_UNLIMITED, LAYOUT_UNLIMITED);
    // Room for the header and three rows. The extra 4 matches the two 2 pixel border edges Measure
    // takes off, and is added without a border too.
    return Point(80, HeaderHeight() + 3 * GetRowHeight() + 4);
}

} // namespace os
