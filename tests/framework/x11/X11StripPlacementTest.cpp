// Where the strip goes on X11 and what it reserves: along its monitor's edge, beyond the
// bands other panels hold there, with struts counted from the screen's edges.
#include <gtest/gtest.h>

#include "display/x11/X11StripPlacement.h"

namespace os::x11 {
namespace {

// The screen of two monitors side by side: 1280x800 and 1024x600 on its right.
const IPoint SCREEN{2304, 800};
const Rect LEFT(0, 0, 1279, 799), RIGHT(1280, 0, 2303, 599);

EdgeStrut Top(uint32_t rows, int32_t first, int32_t last) {
    EdgeStrut strut;
    strut.top = rows;
    strut.topStart = first;
    strut.topEnd = last;
    return strut;
}

EdgeStrut Bottom(uint32_t rows, int32_t first, int32_t last) {
    EdgeStrut strut;
    strut.bottom = rows;
    strut.bottomStart = first;
    strut.bottomEnd = last;
    return strut;
}

TEST(X11StripPlacement, TheBandOtherPanelsHoldOnAMonitor) {
    struct Case {
        const char* what;
        Rect monitor;
        bool top;
        std::vector<EdgeStrut> struts;
        int band;
    } cases[] = {
        {"no panel", LEFT, true, {}, 0},
        {"a panel along the top of the monitor", LEFT, true, {Top(40, 0, 1279)}, 40},
        {"the higher of two", LEFT, true, {Top(40, 0, 1279), Top(26, 0, 600)}, 40},
        {"a panel on the other monitor", LEFT, true, {Top(40, 1280, 2303)}, 0},
        {"a panel along the other edge", LEFT, true, {Bottom(40, 0, 1279)}, 0},
        {"a bottom panel of the screen's bottom", LEFT, false, {Bottom(26, 0, 1279)}, 26},
        // A strut counts from the screen's bottom: on the smaller monitor only the rows
        // that reach above its bottom are held.
        {"a bottom panel of the smaller monitor", RIGHT, false, {Bottom(226, 1280, 2303)}, 26},
        {"a bottom panel of the screen, below the smaller monitor",
         RIGHT,
         false,
         {Bottom(26, 1280, 2303)},
         0},
        {"a panel taller than the monitor", RIGHT, true, {Top(5000, 1280, 2303)}, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeldBand(c.monitor, SCREEN, c.top, c.struts), c.band) << c.what;
}

TEST(X11StripPlacement, TheStripAndItsStrutBeyondTheBand) {
    struct Case {
        const char* what;
        Rect monitor;
        bool top;
        int band;
        Rect frame;
        std::vector<uint32_t> strut;
    } cases[] = {
        {"top of the primary",
         LEFT,
         true,
         0,
         Rect(0, 0, 1279, 29),
         {0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0}},
        {"below a top panel",
         LEFT,
         true,
         40,
         Rect(0, 40, 1279, 69),
         {0, 0, 70, 0, 0, 0, 0, 0, 0, 1279, 0, 0}},
        {"bottom of the primary",
         LEFT,
         false,
         0,
         Rect(0, 770, 1279, 799),
         {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1279}},
        {"above a bottom panel",
         LEFT,
         false,
         26,
         Rect(0, 744, 1279, 773),
         {0, 0, 0, 56, 0, 0, 0, 0, 0, 0, 0, 1279}},
        // The rows from the screen's bottom up to the strip's top, over its columns only.
        {"bottom of the smaller monitor",
         RIGHT,
         false,
         0,
         Rect(1280, 570, 2303, 599),
         {0, 0, 0, 230, 0, 0, 0, 0, 0, 0, 1280, 2303}},
        {"a band that leaves no room",
         RIGHT,
         true,
         600,
         Rect(1280, 570, 2303, 599),
         {0, 0, 600, 0, 0, 0, 0, 0, 1280, 2303, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect frame = StripFrameOnMonitor(c.monitor, 30, c.top, c.band);
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(StrutValuesFor(frame, c.top, SCREEN.y), c.strut);
    }
}

TEST(X11StripPlacement, StrutsAreReadInBothFormsAndNothingElse) {
    std::optional<EdgeStrut> partial =
        StrutFromValues({0, 0, 40, 0, 0, 0, 0, 0, 10, 200, 0, 0}, SCREEN.x);
    ASSERT_TRUE(partial);
    EXPECT_EQ(*partial, Top(40, 10, 200));
    // The plain form reserves along the whole edge.
    std::optional<EdgeStrut> plain = StrutFromValues({0, 0, 0, 26}, SCREEN.x);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->top, 0u);
    EXPECT_EQ(plain->bottom, 26u);
    EXPECT_EQ(plain->bottomStart, 0);
    EXPECT_EQ(plain->bottomEnd, SCREEN.x - 1);
    EXPECT_FALSE(StrutFromValues({}, SCREEN.x));
    EXPECT_FALSE(StrutFromValues({0, 0, 40}, SCREEN.x));
}

} // namespace
} // namespace os::x11
