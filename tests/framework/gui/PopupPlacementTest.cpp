// Where pop-ups go: beside the rectangle that opened them, or at a point, always on screen.
#include <gtest/gtest.h>

#include "gui/PopupPlacement.h"

namespace {

using os::IPoint;
using os::Point;
using os::Rect;

// Checks PlacePopup as plain arithmetic on rectangles, with no window or display. The first table
// passes an anchor to open beside, the second a default Rect so that the point decides. Sizes
// count pixels while rectangles include their last one, so a 100 x 200 menu at (4,24) ends at
// (103,223).
const Rect SCREEN(0, 0, 799, 599);
const IPoint MENU{100, 200};

TEST(PopupPlacement, BesideAnAnchorBelowItThenAboveItLinedUpAndOnScreen) {
    struct Case {
        const char* rule;
        Rect anchor;
        Rect expected;
    };
    // With the anchor's bottom at 399, the menu fills rows 400 to 599 exactly. With the anchor at
    // 190 to 449, 190 rows above beat 150 below; the top would be -10 and is pulled to 0.
    const Case cases[] = {
        {"below an icon on a top strip, left edges lined up", {4, 0, 27, 23}, {4, 24, 103, 223}},
        {"above an icon on a bottom strip", {4, 570, 27, 593}, {4, 370, 103, 569}},
        {"shifted left at the right edge, still below", {780, 0, 799, 23}, {700, 24, 799, 223}},
        {"a fractional anchor counts the pixels it touches",
         {4.5f, 0, 27.2f, 23.4f},
         {4, 24, 103, 223}},
        {"exactly the room below is enough", {0, 0, 23, 399}, {0, 400, 99, 599}},
        {"no room on either side: the roomier side, pulled onto the screen",
         {0, 190, 23, 449},
         {0, 0, 99, 199}},
        {"no room on either side, more below", {0, 150, 23, 409}, {0, 400, 99, 599}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(os::PlacePopup(MENU, Point(0, 0), c.anchor, SCREEN), c.expected);
    }
}

TEST(PopupPlacement, AtAPointShiftedLeftAndUpButNeverPastTheTopLeftCorner) {
    struct Case {
        Point point;
        IPoint size;
        Rect expected;
    };
    // From x = 790 the menu would end at 889, so it moves left until it ends at 799, starting at
    // 700. Fractional points round down.
    const Case cases[] = {
        {{16, 12}, MENU, {16, 12, 115, 211}},
        {{790, 590}, MENU, {700, 400, 799, 599}},
        {{10.7f, 5.2f}, MENU, {10, 5, 109, 204}},
        {{50, 50}, {900, 700}, {0, 0, 899, 699}}, // larger than the screen: from the corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(os::PlacePopup(c.size, c.point, Rect(), SCREEN), c.expected);
    }
}

} // namespace
