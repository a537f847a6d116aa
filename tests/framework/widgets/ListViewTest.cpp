// The list view: selection with the mouse and keys, rows in and out, scrolling, and painting
// only the rows in view.
#include "gui/widgets/ListView.h"

#include <atomic>

#include "WidgetHarness.h"
#include "framework/gui/GuiTestSupport.h"
#include "graphics/Bitmap.h"
#include "gui/DoubleClick.h"

namespace widgets_test {
namespace {

using os::Point;
using os::Rect;

// Counts cells, not rows, since a row's Paint runs once for a column. It is atomic so that a test
// can read and zero it without holding the window's lock.
std::atomic<int> paintedCells{0};

// Forwards to the ordinary string row after counting, so the list looks the same as with plain
// rows.
class CountingRow : public os::ListViewStringRow {
public:
    void Paint(const Rect& frame, os::View* view, int column, bool selected) override {
        ++paintedCells;
        os::ListViewStringRow::Paint(frame, view, column, selected);
    }
};

// The caller gets a bare pointer and passes it to InsertRow, from where the list holds the row
// until RemoveRow hands it back. Row 7 reads "Row 7" and "/bin/7".
os::ListViewRow* MakeRow(int i) {
    auto* row = new CountingRow();
    row->AppendString(os::String::Format("Row %d", i));
    row->AppendString(os::String::Format("/bin/%d", i));
    return row;
}

// Each helper takes the window's lock just around its calls on the list and drops it before input
// is injected or Idle waits, because the window needs the lock to handle that input.
class ListViewTest : public WidgetTest {
protected:
    // The frame's edges are inclusive, so the list is 300 wide and 200 high; the pixel positions
    // in the tests rest on that.
    void Build(int rows, uint32_t mode = os::LISTVIEW_MULTI_SELECT | os::LISTVIEW_RENDER_BORDER) {
        list = Add(new os::ListView(Rect(10, 10, 309, 209), "List", mode));
        window->Lock();
        list->InsertColumn("Name", 100);
        list->InsertColumn("Path", 150);
        for (int i = 0; i < rows; ++i)
            list->InsertRow(MakeRow(i), false);
        window->Unlock();
        ShowAndFocus(list);
    }
    // A point inside row `index` as it lies now (no scrolling assumed unless given).
    Point RowPoint(int index) {
        // The current scroll position is subtracted, so the point follows the row. With rows 16
        // high and no scrolling, row 2 gives y = 2 + 16 + 2 + 32 + 8 = 60, its middle. A row out
        // of view gives a y outside the list, where a click would miss it.
        window->Lock();
        const float height = list->GetRowHeight();
        const float scroll = list->GetScrollPosition();
        window->Unlock();
        // Border 2, header one row height + 2.
        return Point(40, 2 + height + 2 + height * float(index) + height / 2 - scroll);
    }
    // The qualifier goes down before the click and is cleared after it, so the next ClickRow
    // without one is a plain click again.
    void ClickRow(int index, uint32_t qualifiers = 0) {
        if (qualifiers != 0)
            display->KeyDown("", qualifiers);
        ClickAt(list, RowPoint(index));
        if (qualifiers != 0)
            display->KeyUp("", 0);
        Idle();
    }
    // Indices come out in ascending order whatever the order of the clicks, so tests can compare
    // with a sorted list.
    std::vector<int> Selected() {
        std::vector<int> selected;
        window->Lock();
        for (int i = 0; i < list->GetRowCount(); ++i) {
            if (list->IsSelected(i))
                selected.push_back(i);
        }
        window->Unlock();
        return selected;
    }
    // The result is -1 while no row is selected.
    int LastSelected() {
        window->Lock();
        const int last = list->GetLastSelected();
        window->Unlock();
        return last;
    }
    float Scroll() {
        window->Lock();
        const float scroll = list->GetScrollPosition();
        window->Unlock();
        return scroll;
    }
    os::ListView* list = nullptr;
};

TEST_F(ListViewTest, ClickCtrlClickAndShiftClick) {
    Build(10);
    EXPECT_EQ(LastSelected(), -1);
    ClickRow(2);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    ClickRow(5, os::QUAL_CTRL);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 5}));
    EXPECT_EQ(LastSelected(), 5);
    ClickRow(2, os::QUAL_CTRL); // toggles off
    EXPECT_EQ(Selected(), std::vector<int>{5});
    // The range starts at row 2 even though the last click deselected it, so it covers 2 to 7 and
    // not 5 to 7.
    ClickRow(7, os::QUAL_SHIFT); // range from the row clicked last
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(LastSelected(), 7);
    ClickRow(4);
    EXPECT_EQ(Selected(), std::vector<int>{4});
}

// Without the multi-select flag the qualifiers add nothing: Ctrl and Shift clicks move the one
// selection just as a plain click does.
TEST_F(ListViewTest, SingleSelectModeKeepsOneRow) {
    Build(5, os::LISTVIEW_RENDER_BORDER);
    ClickRow(1);
    ClickRow(3, os::QUAL_CTRL);
    ClickRow(4, os::QUAL_SHIFT);
    EXPECT_EQ(Selected(), std::vector<int>{4});
}

TEST_F(ListViewTest, InsertingAndRemovingKeepTheSelectionOnItsRows) {
    Build(4);
    ClickRow(1);
    ClickRow(3, os::QUAL_CTRL);
    // Held to the end of the test, as the calls go straight to the list and no input has to be
    // handled. The removed row is declared later, so it is deleted before the lock is released.
    os::LooperLock locked(window);
    // Rows 1 and 3 are selected at this point; the insertion in front shifts them to 2 and 4.
    // Appending at 5 shifts nothing, and removing 4 leaves 2 as the last selected of five rows.
    EXPECT_EQ(list->InsertRow(0, MakeRow(100)), 0);               // before row 0
    EXPECT_EQ(list->InsertRow(99, MakeRow(101)), 5);              // past the end appends
    EXPECT_EQ(list->GetLastSelected(), 4);                        // row 3 moved down
    std::unique_ptr<os::ListViewRow> removed(list->RemoveRow(4)); // the caller owns it now
    ASSERT_NE(removed, nullptr);
    EXPECT_FALSE(removed->IsSelected());
    EXPECT_EQ(list->GetLastSelected(), 2); // the other selected row
    EXPECT_EQ(list->RemoveRow(17), nullptr);
    EXPECT_EQ(list->GetRowCount(), 5);
    auto* first = dynamic_cast<os::ListViewStringRow*>(list->GetRow(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetString(0), "Row 100");
    EXPECT_EQ(first->GetString(7), "");
    EXPECT_EQ(list->GetRow(5), nullptr);
}

TEST_F(ListViewTest, ArrowKeysMoveAndShiftExtends) {
    Build(100);
    // With nothing selected the first Down picks row 0, the second moves to 1, and two with Shift
    // stretch the selection to 3. The plain Up then starts from row 3, the moving end, and leaves
    // row 2 alone.
    Press(os::KEY_DOWN);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    Press(os::KEY_DOWN);
    Press(os::KEY_DOWN, os::QUAL_SHIFT);
    Press(os::KEY_DOWN, os::QUAL_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    Press(os::KEY_UP);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(Scroll(), 0);
    Press(os::KEY_END);
    EXPECT_EQ(LastSelected(), 99);
    EXPECT_GT(Scroll(), 0); // scrolled into view
    // RowPoint allows for the new scroll position, so a y under 200 means that the last row's
    // middle lies above the list's bottom edge.
    const Point last = RowPoint(99);
    EXPECT_LT(last.y, 200);
}

// The dotted mark of the focused row must show on the selection's fill, and go with the focus.
TEST_F(ListViewTest, TheFocusedSelectedRowShowsItsMarkOnTheFill) {
    Build(3);
    Press(os::KEY_DOWN);
    // Samples two neighbouring pixels on one line of row 0, at x 5 and 4 in the list. With a dot
    // on every second pixel one is mark and the other fill, so they differ just while the mark is
    // drawn.
    auto markAndFill = [&] {
        window->Lock();
        const float rowTop = 2 + list->GetRowHeight() + 2; // border, header
        const Point origin = list->ConvertToWindow(Point(2, rowTop + 1));
        const os::Bitmap& pixels = *window->GetBackBuffer();
        // The mark's dots lie on every second pixel of the row's inner edge.
        std::pair<uint32_t, uint32_t> found{
            os::test::PixelAt(pixels, int(origin.x) + 3, int(origin.y)),
            os::test::PixelAt(pixels, int(origin.x) + 2, int(origin.y))};
        window->Unlock();
        return found;
    };
    auto [mark, fill] = markAndFill();
    EXPECT_NE(mark, fill) << "no mark to be seen on the selected row";
    window->Lock();
    list->MakeFocus(false);
    window->Unlock();
    // The repaint has to finish before the back buffer is sampled again, or the old mark would
    // still be there.
    Idle();
    std::tie(mark, fill) = markAndFill();
    EXPECT_EQ(mark, fill) << "the mark stayed when the focus went";
}

TEST_F(ListViewTest, TheScrollBarAndTheWheelScroll) {
    Build(1000);
    // x is 291: the list's width less the border and half of the scroll bar's 14 pixels.
    const Point trough(300 - 2 - 7, 150); // inside the scroll bar, below the knob
    ClickAt(list, trough);
    const float page = Scroll();
    EXPECT_GT(page, 0);
    display->MovePointer(OnScreen(list, Point(100, 100)));
    display->Wheel(Point(0, 2));
    Idle();
    EXPECT_GT(Scroll(), page);
    // Drag the knob to the bottom: the last row comes into view.
    window->Lock();
    // Brings the knob back to the top, so that the press at y 6 lands on it.
    list->ScrollToRow(0);
    window->Unlock();
    display->MovePointer(OnScreen(list, Point(291, 6)));
    display->PressButton(os::MOUSE_BUT_PRIMARY);
    // Far below the list's 200 pixels, so the drag runs past the end and the position has to stop
    // at its limit.
    display->MovePointer(OnScreen(list, Point(291, 500)));
    display->ReleaseButton(os::MOUSE_BUT_PRIMARY);
    Idle();
    window->Lock();
    const float bottom = list->GetScrollPosition();
    const float all = list->GetRowHeight() * 1000;
    window->Unlock();
    // The scroll position is the top of the view, so at the bottom it falls short of the full
    // height by the view's height. That is under 200, which keeps it above the full height less
    // 250.
    EXPECT_GT(bottom, all - 250);
    EXPECT_LT(bottom, all);
}

TEST_F(ListViewTest, OnlyTheRowsInViewArePainted) {
    Build(1000);
    window->Lock();
    // The two extra rows allow for ones cut off at the top and bottom. At a row height of 16 this
    // is 12 + 2 = 14 rows, or 28 cells in two columns, against 2000 in the whole list.
    const int visibleRows = int(200 / list->GetRowHeight()) + 2;
    paintedCells = 0;
    list->Invalidate();
    window->Unlock();
    window->Flush();
    Idle();
    EXPECT_GT(paintedCells.load(), 0);
    EXPECT_LE(paintedCells.load(), visibleRows * 2);
    paintedCells = 0;
    Press(os::KEY_END);
    EXPECT_GT(paintedCells.load(), 0);
    // Twice the limit for one painting, which leaves room for the view to be painted a second time
    // while the key is handled.
    EXPECT_LE(paintedCells.load(), 2 * visibleRows * 2);
}

TEST_F(ListViewTest, DoubleClickAndEnterSendTheInvokeMessage) {
    Build(3);
    window->Lock();
    list->SetInvokeMessage(new os::Message(55));
    window->Unlock();
    ClickRow(1);
    ClickRow(1);
    Press(os::KEY_ENTER);
    // One message comes from the pair of clicks and one from Enter; a single click sends none.
    EXPECT_EQ(Codes(), (std::vector<int32_t>{55, 55}));
}

// By the display's stamps of the two presses, however soon each is handled.
TEST_F(ListViewTest, TwoClicksAreADoubleClickUpToTheDoubleClickTimeApart) {
    Build(3);
    window->Lock();
    list->SetInvokeMessage(new os::Message(55));
    window->Unlock();
    // Brings the constant to the unit of the button stamps. A gap of exactly this length still
    // counts as a double click, one unit more does not.
    const uint32_t doubleClick = uint32_t(os::DOUBLE_CLICK_TIME / 1000);
    const struct {
        uint32_t gap;
        bool invokes;
    } cases[] = {{doubleClick, true}, {doubleClick + 1, false}, {1000, false}};
    uint32_t time = 10'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        // Keeps the first click of a case well clear of the last click of the case before, which
        // would otherwise pair up with it.
        time += 10 * doubleClick;
        display->SetButtonTime(time);
        ClickRow(1);
        display->SetButtonTime(time + c.gap);
        ClickRow(1);
        // Codes also empties the record, so each case sees its own messages alone.
        EXPECT_EQ(Codes(), c.invokes ? std::vector<int32_t>{55} : std::vector<int32_t>{});
    }
}

} // namespace
} // namespace widgets_test
