// The view's pointer hooks: which press opens which menu, the double-press window that runs
// "sync", the hover look's repaints, and the drag path.
#include "dockview/ViewHarness.h"
#include "gui/DoubleClick.h"

namespace {

using harness::fakeNow;

// Microseconds, so 50 seconds. The fake clock is a global that SetUp does not reset, so each test
// that depends on press times sets it first.
constexpr os::bigtime_t START = 50'000'000;
const os::Point PRESS(5, 5);

class PointerInput : public harness::ViewOnWindow {
protected:
    // Calls the view's hook directly with the window locked, and returns once the desktop is idle,
    // so menus can be checked straight away.
    void Press(uint32_t buttons) {
        OnWindow([&] { view->MouseDown(PRESS, buttons); });
    }
    void Move(int transition) {
        OnWindow([&] { view->MouseMove(PRESS, transition, 0, nullptr); });
    }
    bool QuickOpen() { return view->GetQuickMenu()->IsOpen(); }
    bool MainOpen() { return view->GetMainMenu()->IsOpen(); }
    // Run between presses so that an open menu found later comes from the latest press and not
    // from an earlier one.
    void CloseMenus() {
        OnWindow([&] {
            for (os::Menu* menu : {view->GetMainMenu(), view->GetQuickMenu()})
                if (menu->IsOpen())
                    menu->Close();
        });
    }
};

TEST_F(PointerInput, FirstPrimaryPressOpensTheQuickMenu) {
    fakeNow = START;
    Press(1);
    EXPECT_TRUE(QuickOpen());
    EXPECT_FALSE(MainOpen());
    EXPECT_EQ(view->syncs, 0);
    EXPECT_TRUE(view->HasFocus());
}

TEST_F(PointerInput, DoublePressWindowIncludesItsBound) {
    fakeNow = START;
    Press(1);
    CloseMenus();

    fakeNow = START + os::DOUBLE_CLICK_TIME;
    Press(1);
    EXPECT_EQ(view->syncs, 1) << "a press exactly at the bound runs sync";
    EXPECT_FALSE(QuickOpen());

    // Sync takes no fake time here, so the gap since the second press is the bound plus one
    // microsecond.
    fakeNow += os::DOUBLE_CLICK_TIME + 1;
    Press(1);
    EXPECT_EQ(view->syncs, 1) << "one microsecond later opens the menu";
    EXPECT_TRUE(QuickOpen());
}

// The limit is 5 on each axis, bound included, and not a radius: (4, 4) is about 5.7 away and
// still counts as double, while (6, 0) does not.
TEST_F(PointerInput, ASecondPressIsDoubleOnlyWithinTheDoubleClickDistance) {
    const struct {
        os::Point offset;
        bool runsSync;
    } cases[] = {{{4, 4}, true}, {{5, -5}, true}, {{6, 0}, false}, {{0, -6}, false}};
    fakeNow = START;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        // Ten windows of idle time make the next press a first one again, whatever the previous
        // case left stored. The second press then comes after half a window, so distance alone
        // decides.
        fakeNow += 10 * os::DOUBLE_CLICK_TIME;
        Press(1);
        CloseMenus();
        const int before = view->syncs;
        fakeNow += os::DOUBLE_CLICK_TIME / 2;
        OnWindow([&] { view->MouseDown(PRESS + c.offset, 1); });
        EXPECT_EQ(view->syncs - before, c.runsSync ? 1 : 0);
        EXPECT_EQ(QuickOpen(), !c.runsSync);
        CloseMenus();
    }
}

// Sync starts at START + 100000 and moves the clock to START + 400000. The third press comes one
// full window after that, which is just still double. Measured from the second press itself, the
// gap would be 300000 longer and the menu would open instead.
TEST_F(PointerInput, StoredTimeIsReadAfterSyncIsStartedNotAtThePress) {
    fakeNow = START;
    Press(1);
    CloseMenus();
    view->syncDuration = 300000;
    fakeNow = START + 100000;
    Press(1); // starting sync takes until START + 400000
    ASSERT_EQ(view->syncs, 1);
    fakeNow = START + 400000 + os::DOUBLE_CLICK_TIME;
    Press(1);
    EXPECT_EQ(view->syncs, 2);
}

TEST_F(PointerInput, SecondaryPressOpensTheMainMenuAndLeavesTheTimeAlone) {
    fakeNow = START;
    Press(1);
    CloseMenus();
    fakeNow = START + 200000;
    Press(2);
    EXPECT_TRUE(MainOpen());
    EXPECT_FALSE(QuickOpen());
    CloseMenus();
    // Exactly one window after the first primary press, which still counts as double, so the
    // secondary press in between does not break the pair.
    fakeNow = START + os::DOUBLE_CLICK_TIME;
    Press(1);
    EXPECT_EQ(view->syncs, 1) << "measured against the first primary press";
}

TEST_F(PointerInput, OtherButtonValuesOnlyTakeFocus) {
    fakeNow = START;
    // The button value is compared as a whole, not bit by bit: 3 contains both the primary and the
    // secondary bit, yet opens neither menu.
    for (uint32_t buttons : {3u, 4u, 0u}) {
        Press(buttons);
        EXPECT_FALSE(QuickOpen()) << buttons;
        EXPECT_FALSE(MainOpen()) << buttons;
    }
    EXPECT_EQ(view->syncs, 0);
    EXPECT_TRUE(view->HasFocus());
}

// Paint counts are compared with a fresh reading before each step, because one move may cause more
// than one paint. Only the steps that must not repaint ask for an equal count.
TEST_F(PointerInput, HoverRepaintsFollowTheFeedbackTable) {
    int before = view->paints;
    Move(0);
    EXPECT_EQ(view->paints, before) << "transition 0 from the fresh state does nothing";

    Move(2);
    EXPECT_GT(view->paints, before);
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
    // At y = 50 the release is well past the drop limit of 30, so it is the lack of a started drag
    // that keeps a message from being posted.
    OnWindow([&] { view->MouseUp(os::Point(5, 50), 0, nullptr); });
    EXPECT_FALSE(view->IsDragging());
    EXPECT_TRUE(dockLooper->Drain().empty());
}

// Starting a drag takes two steps: ArmDrag, then a move with transition 0. A move with transition
// 2 leaves it armed but not started, so the next move can still start it.
TEST_F(PointerInput, ArmedDragStartsOnAMoveAndDropsBelowThirtyPixels) {
    OnWindow([&] {
        view->ArmDrag();
        view->MouseMove(os::Point(5, 5), 2, 1, nullptr); // leaving does not start it
    });
    EXPECT_FALSE(view->IsDragging());

    OnWindow([&] { view->MouseMove(os::Point(5, 5), 0, 1, nullptr); });
    EXPECT_TRUE(view->IsDragging());

    // Half a pixel past the limit is enough, so the position is compared with its fraction; cut to
    // 30 it would be no drop.
    OnWindow([&] { view->MouseUp(os::Point(5, 30.5f), 1, nullptr); });
    std::vector<os::Message> posted = dockLooper->Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].GetCode(), os::DOCK_DROP_PLUGIN);
    void* named = nullptr;
    ASSERT_EQ(posted[0].FindPointer("plugin", &named), os::OK);
    EXPECT_EQ(named, plugin.get());
    EXPECT_TRUE(view->IsDragging()) << "a drop leaves the flags as they were";
}

// The limit itself does not count as below, so nothing is posted. Unlike a drop, this release ends
// the drag and clears the flags.
TEST_F(PointerInput, ReleaseAtThirtyPixelsIsNoDrop) {
    OnWindow([&] {
        view->ArmDrag();
        view->MouseMove(os::Point(5, 5), 0, 1, nullptr);
        view->MouseUp(os::Point(5, 30.0f), 1, nullptr);
    });
    EXPECT_TRUE(dockLooper->Drain().empty());
    EXPECT_FALSE(view->IsDragging());
}

} // namespace
