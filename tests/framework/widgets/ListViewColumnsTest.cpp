// The list view's columns: dragging the header's edges, and cells whose text does not fit.
#include <gtest/gtest.h>

#include "WidgetHarness.h"
#include "framework/gui/GuiTestSupport.h"
#include "graphics/Bitmap.h"
#include "gui/widgets/ListView.h"

namespace widgets_test {
namespace {

using os::Point;
using os::Rect;

constexpr float kBorder = 2;      // the sunken frame
constexpr float kHeaderY = 8;     // inside the header row
constexpr float kFirstEdge = 102; // kBorder + the first column's 100
constexpr float kSecondEdge = 252;
constexpr float kRowsEnd = 300 - kBorder - 14; // the list's width, less the scroll bar

using os::test::PixelAt;

class ListViewColumns : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        list = Add(new os::ListView(Rect(10, 10, 309, 209), "List"));
        window->Lock();
        list->InsertColumn("Name", 100);
        list->InsertColumn("Path", 150);
        auto* row = new os::ListViewStringRow();
        row->AppendString("A name far too long for its column");
        row->AppendString("/bin/true");
        list->InsertRow(row);
        window->Unlock();
        ShowAndFocus(list);
    }
    // Presses at `from`, moves to `to` and releases, in the list's coordinates.
    void Drag(const Point& from, const Point& to) {
        display->MovePointer(OnScreen(list, from));
        display->PressButton(1);
        display->MovePointer(OnScreen(list, to));
        display->ReleaseButton(1);
        Idle();
    }
    std::vector<float> Widths() {
        window->Lock();
        std::vector<float> widths{list->GetColumnWidth(0), list->GetColumnWidth(1)};
        window->Unlock();
        return widths;
    }
    // Pixels unlike the background in row `index` between the list's x `from` and `to`.
    int InkInRow(int index, float from, float to) {
        window->Lock();
        const float rowHeight = list->GetRowHeight();
        // The header is two pixels taller than a row.
        const float rowTop = kBorder + rowHeight + 2 + float(index) * rowHeight;
        const Point origin = list->ConvertToWindow(Point(0, 0));
        const os::Bitmap& pixels = *window->GetBackBuffer();
        const uint32_t ground =
            PixelAt(pixels, int(origin.x + kBorder + 1), int(origin.y + rowTop));
        int ink = 0;
        for (int y = int(rowTop); y < int(rowTop + rowHeight); ++y) {
            for (int x = int(from); x < int(to); ++x)
                ink += PixelAt(pixels, int(origin.x) + x, int(origin.y) + y) != ground;
        }
        window->Unlock();
        return ink;
    }
    os::ListView* list = nullptr;
};

TEST_F(ListViewColumns, DraggingAHeaderEdgeSetsTheWidthOfTheColumnLeftOfIt) {
    struct Case {
        const char* what;
        Point from, to;
        std::vector<float> widths;
    };
    const Case cases[] = {
        {"widen the first", {kFirstEdge, kHeaderY}, {kFirstEdge + 50, kHeaderY}, {150, 150}},
        {"narrow the second", {kSecondEdge, kHeaderY}, {kSecondEdge - 50, kHeaderY}, {100, 100}},
        {"grabbed beside the edge", {kFirstEdge - 2, kHeaderY}, {60, kHeaderY}, {60, 150}},
        {"never below the minimum", {kFirstEdge, kHeaderY}, {0, kHeaderY}, {10, 150}},
        {"the pointer may leave the header",
         {kFirstEdge, kHeaderY},
         {kFirstEdge + 20, 150},
         {120, 150}},
        {"a press inside a title moves nothing", {50, kHeaderY}, {150, kHeaderY}, {100, 150}},
        {"a press on a row under an edge moves nothing", {kFirstEdge, 40}, {150, 40}, {100, 150}},
    };
    for (const Case& c : cases) {
        window->Lock();
        list->SetColumnWidth(0, 100);
        list->SetColumnWidth(1, 150);
        window->Unlock();
        Drag(c.from, c.to);
        EXPECT_EQ(Widths(), c.widths) << c.what;
    }
}

TEST_F(ListViewColumns, ANarrowedColumnStillShowsItsTextCutWithAnEllipsis) {
    Drag({kFirstEdge, kHeaderY}, {kBorder + 80, kHeaderY});
    ASSERT_EQ(Widths()[0], 80);
    // Ink in the cell's last ten pixels (the ellipsis), none in its last two: the text ends
    // inside the cell instead of running into the next one.
    EXPECT_GT(InkInRow(0, kBorder + 80 - 12, kBorder + 80 - 2), 0);
    EXPECT_EQ(InkInRow(0, kBorder + 80 - 2, kBorder + 80), 0);
}

TEST_F(ListViewColumns, AColumnReachingPastTheViewEndsItsTextInsideTheView) {
    window->Lock();
    auto* row = new os::ListViewStringRow();
    row->AppendString("Long");
    row->AppendString("/usr/local/share/applications/a-program-with-a-rather-long-name");
    list->InsertRow(row);
    list->SetColumnWidth(1, 400); // to 501, where the rows end at 283 before the scroll bar
    window->Unlock();
    Idle();
    // With no way to scroll sideways, the part of the cell in view is all there is to read,
    // so the ellipsis belongs at the view's edge rather than out of sight at the cell's.
    EXPECT_GT(InkInRow(1, kRowsEnd - 12, kRowsEnd - 2), 0);
    EXPECT_EQ(InkInRow(1, kRowsEnd - 2, kRowsEnd), 0);
}

} // namespace
} // namespace widgets_test
