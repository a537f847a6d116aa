// The view's pointer hooks: which press opens which menu, the double-press window that runs
// "sync", the hover look's repaints, and the drag path.
#include "display/headless/HeadlessDisplay.h"
#include "dockview/ViewHarness.h"
#include "gui/DoubleClick.h"

namespace {

// Large enough that the presses placed ten double-click times before it still have a positive time
// and do not wrap below zero.
constexpr uint32_t START = 50'000; // the display's clock, in milliseconds
// Whole milliseconds, the unit of the display's stamps. The literal gaps tested below hold only
// while this lies from 440 to 509.
constexpr uint32_t DOUBLE_CLICK_MS = uint32_t(os::DOUBLE_CLICK_TIME / 1000);
const os::Point PRESS(10, 10); // far enough inside the view for a press a few pixels off

// PressAt goes through the display, so a press arrives with a time stamp and a screen position.
// Press and Move call the view's hooks directly with the window locked, for tests where neither
// the time nor the route matters.
class PointerInput : public harness::ViewOnWindow {
protected:
    // Presses and releases `buttons` at PRESS + `offset` on the view, as the display stamps
    // them at `time`.
    void PressAt(uint32_t time, uint32_t buttons = 1, const os::Point& offset = {}) {
        os::HeadlessDisplay& display = *os::Desktop::GetHeadless();
        // The stamp has to be set before the press that is to carry it.
        display.SetButtonTime(time);
        // The pointer is placed in screen coordinates, so the window's corner is added to a point
        // of the view.
        display.MovePointer(window->GetFrame().LeftTop() + PRESS + offset);
        display.PressButton(buttons);
        display.ReleaseButton(buttons);
        // Without this wait a test could look at the menus before the press has been handled.
        os::Desktop::Get().WaitIdle();
    }
    void Press(uint32_t buttons) {
        OnWindow([&] { view->MouseDown(PRESS, buttons); });
    }
    void Move(int transition) {
        OnWindow([&] { view->MouseMove(PRESS, transition, 0, nullptr); });
    }
    bool QuickOpen() { return view->GetQuickMenu()->IsOpen(); }
    bool MainOpen() { return view->GetMainMenu()->IsOpen(); }
    void CloseMenus() {
        OnWindow([&] {
            for (os::Menu* menu : {view->GetMainMenu(), view->GetQuickMenu()})
                if (menu->IsOpen())
                    menu->Close();
        });
    }
};

TEST_F(PointerInput, FirstPrimaryPressOpensTheQuickMenu) {
    PressAt(START);
    EXPECT_TRUE(QuickOpen());
    EXPECT_FALSE(MainOpen());
    EXPECT_EQ(view->syncs, 0);
    EXPECT_TRUE(view->HasFocus());
}

TEST_F(PointerInput, ASecondPressRunsSyncUpToTheDoubleClickTimeByThePressesOwnTimes) {
    // The gaps between the display's timestamps of the two presses; they are handled at
    // once, whatever the gap, so only the stamps can tell them apart.
    const struct {
        uint32_t first, gap;
        bool runsSync;
    } cases[] = {
        {START, 150, true},
        {START, 350, true},
        {START, 400, true},
        {START, 420, true},
        {START, 440, true},
        {START, DOUBLE_CLICK_MS, true}, // the bound itself is a double click
        {START, DOUBLE_CLICK_MS + 1, false},
        {START, 510, false},
        {START, 1000, false},
        {0xffffff00u, 300, true},     // the display's clock wrapped between the presses
        {START, uint32_t(-1), false}, // stamped a millisecond before the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first at " << c.first << ", gap " << c.gap);
        // Puts the remembered press far enough back that the one at `c.first` counts as single,
        // whatever the previous case left. The count is read only later, so this press cannot
        // disturb it.
        PressAt(c.first - 10 * DOUBLE_CLICK_MS); // an earlier single press, long before
        CloseMenus();
        PressAt(c.first);
        CloseMenus();
        const int before = view->syncs;
        // The sum wraps as the clock does: 0xffffff00 + 300 gives 44, still 300 after the first in
        // unsigned arithmetic, while START + uint32_t(-1) gives 49,999, an unsigned gap of over
        // four billion.
        PressAt(c.first + c.gap);
        EXPECT_EQ(view->syncs - before, c.runsSync ? 1 : 0);
        // The menus were closed just before, so an open one comes from this press: it either runs
        // sync or opens the menu, not both.
        EXPECT_EQ(QuickOpen(), !c.runsSync);
        CloseMenus();
    }
}

TEST_F(PointerInput, ASecondPressIsDoubleOnlyWithinTheDoubleClickDistance) {
    // The distance counts per axis: {5, -5} is about 7 pixels away in a straight line and still
    // doubles, while {6, 0} does not.
    const struct {
        os::Point offset;
        bool runsSync;
    } cases[] = {{{4, 4}, true}, {{5, -5}, true}, {{6, 0}, false}, {{0, -6}, false}};
    uint32_t now = START;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        now += 10 * DOUBLE_CLICK_MS;
        PressAt(now);
        CloseMenus();
        const int before = view->syncs;
        // Half the allowed time, so that the offset alone decides.
        now += DOUBLE_CLICK_MS / 2;
        PressAt(now, 1, c.offset);
        EXPECT_EQ(view->syncs - before, c.runsSync ? 1 : 0);
        EXPECT_EQ(QuickOpen(), !c.runsSync);
        CloseMenus();
    }
}

TEST_F(PointerInput, EachPrimaryPressIsMeasuredFromThePreviousOne) {
    PressAt(START);
    CloseMenus();
    PressAt(START + 400);
    ASSERT_EQ(view->syncs, 1);
    // Exactly at the bound from the second press, but 400 ms beyond it from the first.
    PressAt(START + 400 + DOUBLE_CLICK_MS);
    EXPECT_EQ(view->syncs, 2) << "measured from the press that ran sync";
}

TEST_F(PointerInput, SecondaryPressOpensTheMainMenuAndLeavesTheTimeAlone) {
    PressAt(START);
    CloseMenus();
    PressAt(START + 200, 2);
    EXPECT_TRUE(MainOpen());
    EXPECT_FALSE(QuickOpen());
    CloseMenus();
    PressAt(START + DOUBLE_CLICK_MS);
    EXPECT_EQ(view->syncs, 1) << "measured against the first primary press";
}

// The hook is called directly with both buttons at once (3), another button (4) and none (0).
TEST_F(PointerInput, OtherButtonValuesOnlyTakeFocus) {
    for (uint32_t buttons : {3u, 4u, 0u}) {
        Press(buttons);
        EXPECT_FALSE(QuickOpen()) << buttons;
        EXPECT_FALSE(MainOpen()) << buttons;
    }
    EXPECT_EQ(view->syncs, 0);
    EXPECT_TRUE(view->HasFocus());
}

TEST_F(PointerInput, HoverRepaintsFollowTheFeedbackTable) {
    int before = view->paints;
    Move(0);
    EXPECT_EQ(view->paints, before) << "transition 0 from the fresh state does nothing";

    Move(2);
    EXPECT_GT(view->paints, before);
    // Read anew before each step, so that each expectation sees the repaints of that step alone.
    before = view->paints;
    Move(2);
    EXPECT_GT(view->paints, before) << "every non-zero transition repaints";

    before = view->paints;
    Move(0);
    EXPECT_GT(view->paints, before) << "the first transition 0 after it shows the copy";
    before = view->paints;
    Move(0);
    Move(0);
    EXPECT_EQ(view->paints, before) << "further transition 0 moves change nothing";
}

TEST_F(PointerInput, ReleaseWithoutDragClearsTheFlags) {
    // At y = 50 a drag would end in a drop; with none armed, nothing is posted.
    OnWindow([&] { view->MouseUp(os::Point(5, 50), 0, nullptr); });
    EXPECT_FALSE(view->IsDragging());
    EXPECT_TRUE(dockLooper->Drain().empty());
}

TEST_F(PointerInput, ArmedDragStartsOnAMoveAndDropsBelowThirtyPixels) {
    OnWindow([&] {
        view->ArmDrag();
        view->MouseMove(os::Point(5, 5), 2, 1, nullptr); // leaving does not start it
    });
    EXPECT_FALSE(view->IsDragging());

    OnWindow([&] { view->MouseMove(os::Point(5, 5), 0, 1, nullptr); });
    EXPECT_TRUE(view->IsDragging());

    // Half a pixel past the limit of 30, which is enough for a drop.
    OnWindow([&] { view->MouseUp(os::Point(5, 30.5f), 1, nullptr); });
    std::vector<os::Message> posted = dockLooper->Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].GetCode(), os::DOCK_DROP_PLUGIN);
    void* named = nullptr;
    ASSERT_EQ(posted[0].FindPointer("plugin", &named), os::OK);
    EXPECT_EQ(named, plugin.get());
    EXPECT_TRUE(view->IsDragging()) << "a drop leaves the flags as they were";
}

TEST_F(PointerInput, ReleaseAtThirtyPixelsIsNoDrop) {
    OnWindow([&] {
        view->ArmDrag();
        view->MouseMove(os::Point(5, 5), 0, 1, nullptr);
        // The limit itself is not yet a drop, and unlike a drop this release ends the drag.
        view->MouseUp(os::Point(5, 30.0f), 1, nullptr);
    });
    EXPECT_TRUE(dockLooper->Drain().empty());
    EXPECT_FALSE(view->IsDragging());
}

} // namespace
