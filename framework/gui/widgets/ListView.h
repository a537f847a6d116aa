// os::ListView: a table of rows under titled columns, with selection, a vertical scroll bar,
// the wheel and the keyboard.
//
// Selection: a click selects one row; in multi-select mode Ctrl+click toggles a row and
// Shift+click selects the range from the last clicked row. Up and Down move the selection
// (Shift extends it) and scroll it into view. A double click or Enter sends the invoke
// message, a change of the selection the selection message (both to the window's
// HandleMessage, or to the target when one is set).
// Only the rows in view are painted, so long lists scroll as fast as short ones.
// Columns: dragging an edge between two titles in the header widens or narrows the column
// left of it (never below MIN_COLUMN_WIDTH); texts that do not fit their cell end in "…".
// Threading: used on its window's thread (or with the window locked), like every view.
// Ownership: the list view owns its rows and its messages; RemoveRow hands a row back.
#pragma once

#include <memory>
#include <vector>

#include "core/Message.h"
#include "core/Types.h"
#include "gui/View.h"
#include "gui/widgets/ListViewRow.h"

namespace os {

// Mode flags.
enum : uint32_t {
    LISTVIEW_MULTI_SELECT = 0x01,  // several rows may be selected at once
    LISTVIEW_NO_AUTO_SORT = 0x02,  // reserved: rows always stay in the order inserted
    LISTVIEW_RENDER_BORDER = 0x04, // a sunken border around the list
    LISTVIEW_NO_HEADER = 0x08,     // no column titles
};

class ListView : public View {
public:
    // The narrowest a drag leaves a column; InsertColumn takes any width from 1 on.
    static constexpr float MIN_COLUMN_WIDTH = 10;
    // A press this close to a column's right edge in the header grabs the edge.
    static constexpr float COLUMN_GRIP = 3;
    // Cells' accessible parts count on from here, so they never meet a row's.
    static constexpr int CELL_PART_STRIDE = 1 << 16;

    ListView(const Rect& frame, const String& name, uint32_t modeFlags = LISTVIEW_RENDER_BORDER,
             uint32_t resizeMask = FOLLOW_LEFT | FOLLOW_TOP, uint32_t flags = WID_WILL_DRAW);
    ~ListView() override;

    // Returns the new column's index; position -1 (or past the end) appends.
    int InsertColumn(const String& title, float width, int position = -1);
    int GetColumnCount() const { return int(columns.size()); }
    const String& GetColumnTitle(int column) const { return columns.at(size_t(column)).title; }
    void SetColumnTitle(int column, const String& title); // a column out of range: nothing
    float GetColumnWidth(int column) const { return columns.at(size_t(column)).width; }
    void SetColumnWidth(int column, float width); // at least 1, as InsertColumn

    // Take ownership of the row. The first form appends; the second inserts before the row
    // now at `position` (-1 or past the end appends). Return the row's index.
    int InsertRow(ListViewRow* row, bool update = true);
    int InsertRow(int position, ListViewRow* row, bool update = true);
    // Takes the row out and gives it back to the caller, who deletes it; null when the index
    // is out of range.
    ListViewRow* RemoveRow(int index, bool update = true);
    void Clear(bool update = true); // deletes every row
    int GetRowCount() const { return int(rows.size()); }
    ListViewRow* GetRow(int index) const; // null when out of range; stays the list's

    // The row selected last that is still selected, else the lowest selected row below it,
    // -1 when none.
    int GetLastSelected() const { return lastSelected; }
    int GetFirstSelected() const;
    bool IsSelected(int index) const;
    // Selects `index`; `extend` keeps the rows selected so far (multi-select mode only).
    void Select(int index, bool extend = false, bool update = true);
    void Select(int first, int last, bool extend, bool update = true); // a range
    void Deselect(int index, bool update = true);
    void ClearSelection(bool update = true);
    void MakeVisible(int index); // scrolls the row into view

    void SetInvokeMessage(Message* message);    // takes ownership (may be null)
    void SetSelChangeMessage(Message* message); // takes ownership (may be null)
    void SetTarget(Handler* target);            // null: the window

    float GetRowHeight() const;
    float GetScrollPosition() const { return scrollY; } // pixels hidden above the view
    void ScrollToRow(float pixels);                     // clamped

    void Paint(const Rect& updateRect) override;
    void MouseDown(const Point& position, uint32_t buttons) override;
    void MouseMove(const Point& position, int transition, uint32_t buttons,
                   Message* dragData) override;
    void MouseUp(const Point& position, uint32_t buttons, Message* dragData) override;
    void WheelMoved(const Point& delta) override;
    void KeyDown(const char* text, const char* rawText, uint32_t qualifiers) override;
    void Activated(bool isActive) override;
    void FrameSized(const Point& delta) override;
    Point GetPreferredSize(bool largest) const override;
    void DescribeAccessible(AccessibleNode* node) const override;
    bool PerformAccessible(const AccessibleRequest& request) override;
    // The accessible part of a cell; a row's part is its index.
    static constexpr int CellPart(int row, int column) {
        return (row + 1) * CELL_PART_STRIDE + column;
    }

private:
    struct Column {
        String title;
        float width;
    };
    struct Geometry { // in view coordinates
        Rect header;
        Rect rows;
        Rect scrollBar;
        Rect knob;
    };
    Geometry Measure() const;
    float HeaderHeight() const;
    float MaxScroll() const;
    int RowAt(float y) const; // -1 when no row is there
    // Column edges (ListViewColumns.cpp).
    int ColumnEdgeAt(const Geometry& geometry, const Point& position) const; // -1: none
    bool PressColumnEdge(const Geometry& geometry, const Point& position);
    bool DragColumnEdge(const Point& position, uint32_t buttons);
    void PaintHeader(const Geometry& geometry);
    void PaintRows(const Geometry& geometry, const Rect& updateRect);
    void PaintScrollBar(const Geometry& geometry);
    void ClickRow(int index, uint32_t qualifiers, bool doubleClick);
    void ClickScrollBar(const Geometry& geometry, const Point& position);
    void MoveCursor(int index, bool extend);
    void SelectionChanged();
    void Send(const Message* message);
    void ChooseLastSelected();
    void Refresh(bool update);

    uint32_t modeFlags;
    std::vector<Column> columns;
    std::vector<std::unique_ptr<ListViewRow>> rows;
    int lastSelected = -1;
    int anchor = -1; // the fixed end of a Shift range
    float scrollY = 0;
    bool draggingKnob = false;
    int resizingColumn = -1; // the column whose right edge is being dragged
    float edgeGrab = 0;      // the pointer's distance from that edge at the press
    float knobGrab = 0;      // where in the knob it was grabbed
    int lastClickRow = -1;
    uint32_t lastClickTime = 0; // the display's stamp of the last press on a row
    std::unique_ptr<Message> invokeMessage;
    std::unique_ptr<Message> selChangeMessage;
    handler_token target = 0; // 0: the window
};

} // namespace os
