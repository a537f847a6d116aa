// The layout by its properties: sizes add up, fixed gaps stay fixed, weights share the rest,
// maxima and minima bound it, borders are kept, and a resize lays out again.
#include <gtest/gtest.h>

#include <tuple>

#include "gui/layout/LayoutNode.h"
#include "gui/layout/LayoutSpacer.h"
#include "gui/layout/LayoutView.h"

namespace {

using os::Point;
using os::Rect;

// A view with the size limits a test gives it.
class SizedView : public os::View {
public:
    // Without a maximum the view may grow without bound on both axes, so a test names just the
    // limits it is about.
    SizedView(const char* name, Point minimum,
              Point maximum = {os::LAYOUT_UNLIMITED, os::LAYOUT_UNLIMITED})
        : os::View(Rect(), name), minimum(minimum), maximum(maximum) {}
    // The layout learns both limits through this one hook: `largest` asks for the maximum,
    // otherwise the minimum is returned.
    Point GetPreferredSize(bool largest) const override { return largest ? maximum : minimum; }

private:
    Point minimum, maximum;
};

// Frames include their last pixel, so a view from 0 to 49 is 50 high. The same holds for Width.
float Height(const os::View* view) {
    return view->GetFrame().Height() + 1;
}
float Width(const os::View* view) {
    return view->GetFrame().Width() + 1;
}

// A vertical node with a shorthand for adding views. Add returns the view so that a test can look
// at its frame after calling Layout on the node.
struct Column {
    std::unique_ptr<os::VLayoutNode> node = std::make_unique<os::VLayoutNode>("Column");
    SizedView* Add(const char* name, float weight, Point minimum = {0, 0},
                   Point maximum = {os::LAYOUT_UNLIMITED, os::LAYOUT_UNLIMITED}) {
        auto* view = new SizedView(name, minimum, maximum);
        node->AddChild(view, weight);
        return view;
    }
};

TEST(LayoutShare, WeightsShareTheSpaceAndTheSizesAddUp) {
    // Of these heights 101, 333 and 7 do not divide by four, so shares need rounding. At 7 the
    // exact shares are 1.75, 3.5 and 1.75: each view may be off by up to one pixel, but the sum
    // must still be exactly 7.
    for (float height : {100.0f, 101.0f, 333.0f, 7.0f}) {
        Column column;
        SizedView* a = column.Add("A", 1);
        SizedView* b = column.Add("B", 2);
        SizedView* c = column.Add("C", 1);
        column.node->Layout(Rect(0, 0, 49, height - 1));
        EXPECT_EQ(Height(a) + Height(b) + Height(c), height);
        EXPECT_NEAR(Height(b), height / 2, 1.0f);
        EXPECT_NEAR(Height(a), height / 4, 1.0f);
        // Stacked without gaps or overlaps, from the top.
        EXPECT_EQ(a->GetFrame().top, 0);
        EXPECT_EQ(b->GetFrame().top, a->GetFrame().bottom + 1);
        EXPECT_EQ(c->GetFrame().top, b->GetFrame().bottom + 1);
        EXPECT_EQ(c->GetFrame().bottom, height - 1);
    }
}

TEST(LayoutShare, FixedGapsStayFixedWhateverTheSpace) {
    for (float width : {100.0f, 250.0f, 999.0f}) {
        os::HLayoutNode row("Row");
        auto* left = new SizedView("Left", {10, 10});
        auto* right = new SizedView("Right", {10, 10});
        row.AddChild(left, 1.0f);
        // The spacer joins the row through its constructor, so it has to be created between the
        // two AddChild calls to stand between the views. It has weight 1 like them, but minimum
        // and maximum are both 30, which leaves it nothing to gain.
        new os::HLayoutSpacer("Gap", 30, 30, &row, 1.0f);
        row.AddChild(right, 1.0f);
        row.Layout(Rect(0, 0, width - 1, 19));
        // Both edges are inclusive, hence the extra 1. With a width of 100 the views share 70 and
        // get 35 each; with 999 they share 969, which is odd, so the next check allows them to
        // differ by one.
        EXPECT_EQ(right->GetFrame().left - left->GetFrame().right - 1, 30) << width;
        EXPECT_NEAR(Width(left), Width(right), 1.0f);
        EXPECT_EQ(Width(left) + 30 + Width(right), width);
    }
}

TEST(LayoutShare, MaximaCapAndTheRestGoesToTheOthers) {
    Column column;
    // Equal weights would give 50 each. The cap holds this one at 20, and the 30 it cannot use go
    // to the other, which ends at 80.
    SizedView* capped = column.Add("Capped", 1, {0, 0}, {50, 20});
    SizedView* free = column.Add("Free", 1);
    column.node->Layout(Rect(0, 0, 99, 99));
    EXPECT_EQ(Height(capped), 20);
    EXPECT_EQ(Height(free), 80);
}

TEST(LayoutShare, MinimaAreHonouredBeforeAnyShare) {
    Column column;
    SizedView* big = column.Add("Big", 0, {10, 60});
    SizedView* weighted = column.Add("Weighted", 1, {10, 5});
    column.node->Layout(Rect(0, 0, 99, 99));
    EXPECT_EQ(Height(big), 60); // weight 0 keeps its minimum and gets nothing more
    EXPECT_EQ(Height(weighted), 40);
    // The node's own minimum along its axis is the sum of its children's: 60 + 5.
    EXPECT_EQ(column.node->GetMinSize().y, 65);
}

TEST(LayoutShare, TooLittleSpaceStillGivesEveryMinimum) {
    Column column;
    SizedView* a = column.Add("A", 1, {0, 40});
    SizedView* b = column.Add("B", 1, {0, 40});
    // The minima need 80 and only 50 are offered. Neither view is squeezed, so here the heights
    // add up to more than the space given.
    column.node->Layout(Rect(0, 0, 99, 49));
    EXPECT_EQ(Height(a), 40);
    EXPECT_EQ(Height(b), 40);
}

TEST(LayoutBorders, BordersStayEmptyInsideTheNode) {
    os::VLayoutNode outer("Outer");
    // The rectangle holds four border widths, not a position: left 3, top 4, right 5, bottom 6.
    // The view therefore runs from 10 + 3 and 20 + 4 to 109 - 5 and 219 - 6.
    outer.SetBorders(Rect(3, 4, 5, 6));
    auto* view = new SizedView("View", {0, 0});
    outer.AddChild(view, 1.0f);
    outer.Layout(Rect(10, 20, 109, 219));
    EXPECT_EQ(view->GetFrame(), Rect(13, 24, 104, 213));
    // The view's minimum is zero, so the borders alone remain: 3 + 5 across and 4 + 6 down.
    EXPECT_EQ(outer.GetMinSize(), Point(8, 10));
}

TEST(LayoutCross, ACappedChildKeepsToTheEdgeAcrossTheAxis) {
    Column column;
    // The cap is on the width, which in a column lies across the axis. The 60 pixels left over
    // stay empty on the right; they are not split to centre the view.
    SizedView* narrow = column.Add("Narrow", 1, {0, 0}, {40, os::LAYOUT_UNLIMITED});
    SizedView* wide = column.Add("Wide", 1);
    column.node->Layout(Rect(0, 0, 99, 99));
    EXPECT_EQ(Width(narrow), 40);
    EXPECT_EQ(narrow->GetFrame().left, 0);
    EXPECT_EQ(Width(wide), 100);
}

TEST(LayoutTree, NestedNodesMeasureBottomUp) {
    os::VLayoutNode root("Root");
    auto* row = new os::HLayoutNode("Row", 1.0f, &root);
    row->AddChild(new SizedView("A", {20, 10}, {20, 10}), 1.0f);
    new os::HLayoutSpacer("Gap", 5, 5, row);
    row->AddChild(new SizedView("B", {30, 15}, {30, 15}), 1.0f);
    new os::VLayoutSpacer("Below", 7, 7, &root);
    // Across, the row adds up: 20 + 5 + 30 = 55. Down, it is as high as its tallest child, 15, and
    // the spacer below adds 7 to make 22. Minimum equals maximum because every size here is fixed.
    EXPECT_EQ(root.GetMinSize(), Point(55, 22));
    EXPECT_EQ(root.GetMaxSize(), Point(55, 22));
    // The gap sits inside the row, so the search has to go below the root's direct children.
    EXPECT_EQ(root.FindNode("Gap")->GetName(), "Gap");
    EXPECT_EQ(root.FindNode("Missing"), nullptr);
}

TEST(LayoutViewTest, AdoptsTheViewsAndLaysOutAgainOnResize) {
    auto* root = new os::VLayoutNode("Root");
    auto* top = new SizedView("Top", {0, 0}, {os::LAYOUT_UNLIMITED, 30});
    auto* rest = new SizedView("Rest", {0, 0});
    root->AddChild(top, 1.0f);
    root->AddChild(rest, 1.0f);
    os::LayoutView layout(Rect(0, 0, 199, 99), "layout", root);
    // The views were added to the node before any LayoutView existed; taking over the root has to
    // make them children of the view as well.
    EXPECT_EQ(top->GetParent(), &layout);
    EXPECT_EQ(rest->GetParent(), &layout);
    // Already laid out by the constructor: 100 high less the 30 at which the upper view is capped.
    EXPECT_EQ(Height(rest), 70);
    layout.ResizeTo(299, 199);
    // No Layout call comes between the resize and these checks. The upper view stays at its cap
    // and the lower one takes all the growth.
    EXPECT_EQ(Width(rest), layout.GetBounds().Width() + 1);
    EXPECT_EQ(Height(top) + Height(rest), layout.GetBounds().Height() + 1);
    EXPECT_EQ(Height(top), 30);
}

} // namespace
