// The view's pointer hooks: which press opens which menu, the double-press window that runs
// "sync", the hover look's repaints, and the drag path.
#include "dockview/ViewHarness.h"

namespace {

using harness::fakeNow;

constexpr os::bigtime_t START = 50'000'000;
const os::Point PRESS(5, 5);

class PointerInput : public harness::ViewOnWindow {
protected:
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

    fakeNow = START + harness::ProbeView::DOUBLE_PRESS_WINDOW;
    Press(1);
    EXPECT_EQ(view->syncs, 1) << "a press exactly at the bound runs sync";
    EXPECT_FALSE(QuickOpen());

    fakeNow += harness::ProbeView::DOUBLE_PRESS_WINDOW + 1;
    Press(1);
    EXPECT_EQ(view->syncs, 1) << "one microsecond later opens the menu";
    EXPECT_TRUE(QuickOpen());
}

TEST_F(PointerInput, StoredTimeIsReadAfterSyncFinished) {
    fakeNow = START;
    Press(1);
    CloseMenus();
    view->syncDuration = 300000;
    fakeNow = START + 100000;
    Press(1); // sync runs until START + 400000
    ASSERT_EQ(view->syncs, 1);
    fakeNow = START + 400000 + harness::ProbeView::DOUBLE_PRESS_WINDOW;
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
    fakeNow = START + harness::ProbeView::DOUBLE_PRESS_WINDOW;
    Press(1);
    EXPECT_EQ(view->syncs, 1) << "measured against the first primary press";
}

TEST_F(PointerInput, OtherButtonValuesOnlyTakeFocus) {
    fakeNow = START;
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
        view->MouseUp(os::Point(5, 30.0f), 1, nullptr);
    });
    EXPECT_TRUE(dockLooper->Drain().empty());
    EXPECT_FALSE(view->IsDragging());
}

} // namespace
