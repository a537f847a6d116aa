// The real plug-in driven by injected pointer events in screen coordinates, as a user drives
// it: the menus each button opens, and the quick double press that runs "sync".
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "display/headless/HeadlessDisplay.h"
#include "dockview/Commands.h"
#include "gui/DoubleClick.h"
#include "plugin/PluginHarness.h"

namespace {

using testhome::Home;

class InjectedInput : public harness::PluginInHost {
protected:
    os::HeadlessDisplay& Display() { return *os::Desktop::GetHeadless(); }
    void Click(uint32_t button) {
        Display().Click(OnIcon(), button);
        os::Desktop::Get().WaitIdle();
    }
    bool IsOpen(os::Menu* menu) {
        os::LooperLock locked(host->GetWindow());
        return menu->IsOpen();
    }
    void Close(os::Menu* menu) {
        {
            os::LooperLock locked(host->GetWindow());
            menu->Close();
        }
        os::Desktop::Get().WaitIdle();
    }
};

// Both menus open beside the strip, lined up with the icon's left edge: below a strip along
// the top edge, above one along the bottom, never over the icon or the strip.
TEST_F(InjectedInput, EachButtonOpensItsMenuBesideTheIconAwayFromTheEdge) {
    testhome::WriteList(ListKind::QuickLaunch, {testhome::ShellEntry("One", "true")});
    struct Case {
        DockEdge edge;
        uint32_t button;
        bool quickMenu;
    };
    for (const Case& c : {Case{DockEdge::Top, 1, true}, Case{DockEdge::Top, 2, false},
                          Case{DockEdge::Bottom, 1, true}, Case{DockEdge::Bottom, 2, false}}) {
        SCOPED_TRACE(testing::Message() << (c.edge == DockEdge::Top ? "top" : "bottom")
                                        << " edge, button " << c.button);
        Load(c.edge);
        host->GetWindow()->Lock();
        const os::Point iconTopLeft = View()->ConvertToScreen(os::Point(0, 0));
        const os::Rect icon = View()->GetBounds() + iconTopLeft;
        const os::Rect strip = host->GetWindow()->GetFrame();
        host->GetWindow()->Unlock();
        Click(c.button);
        os::Menu* opened = c.quickMenu ? View()->GetQuickMenu() : View()->GetMainMenu();
        os::Menu* other = c.quickMenu ? View()->GetMainMenu() : View()->GetQuickMenu();
        ASSERT_TRUE(IsOpen(opened));
        EXPECT_FALSE(IsOpen(other));
        os::Window* popup = os::Desktop::Get().GetGrabWindow();
        ASSERT_NE(popup, nullptr);
        const os::Rect frame = popup->GetFrame();
        EXPECT_EQ(frame.left, icon.left);
        if (c.edge == DockEdge::Top)
            EXPECT_EQ(frame.top, strip.bottom + 1);
        else
            EXPECT_EQ(frame.bottom, strip.top - 1);
        // The pop-up names the strip that opened it and what it opened beside, so a display
        // that places pop-ups itself puts it in the same place.
        const os::SurfaceParams params = Display().GetSurfaceParams(popup->GetSurface());
        EXPECT_EQ(params.parent, host->GetWindow()->GetSurface());
        EXPECT_EQ(params.anchor, os::Rect(icon.left, strip.top, icon.right, strip.bottom));
        Close(opened);
        host->Shutdown();
        host.reset();
    }
}

TEST_F(InjectedInput, SecondaryClickOpensTheMainMenu) {
    Load();
    Click(2);
    EXPECT_TRUE(IsOpen(View()->GetMainMenu()));
    EXPECT_FALSE(IsOpen(View()->GetQuickMenu()));
    Close(View()->GetMainMenu());
}

TEST_F(InjectedInput, QuickSecondPressRunsSyncInsteadOfTheMenu) {
    Load();
    Click(1);
    ASSERT_TRUE(IsOpen(View()->GetQuickMenu()));
    Close(View()->GetQuickMenu());
    Click(1);
    EXPECT_TRUE(testhome::WaitForFile(Home() / "sync.ran"));
    EXPECT_FALSE(IsOpen(View()->GetQuickMenu()));
}

// The second press lands on the menu the first one opened, which hands it back to the icon.
// The display's timestamps of the two presses decide, not when each was handled: every
// press here is handled at once, so a gap of a second would pass for a double click too if
// the clock that handles them were asked.
TEST_F(InjectedInput, ASecondPressOnTheOpenMenuRunsSyncByThePressesOwnTimes) {
    testhome::WriteList(ListKind::QuickLaunch, {testhome::ShellEntry("One", "true")});
    Load();
    const uint32_t doubleClick = uint32_t(os::DOUBLE_CLICK_TIME / 1000);
    const struct {
        uint32_t gap; // milliseconds between the presses' timestamps
        bool runsSync;
    } cases[] = {{150, true},  {350, true},         {400, true},  {420, true},
                 {440, true},  {doubleClick, true}, {510, false}, {doubleClick + 1, false},
                 {1000, false}};
    const std::string syncRan = Home() / "sync.ran";
    uint32_t time = 100'000;
    int syncs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " ms");
        time += 10 * doubleClick; // far from the case before
        std::filesystem::remove(syncRan);
        Display().SetButtonTime(time);
        Click(1);
        ASSERT_TRUE(IsOpen(View()->GetQuickMenu()));
        Display().SetButtonTime(time + c.gap);
        Click(1);
        EXPECT_FALSE(IsOpen(View()->GetQuickMenu()));
        if (c.runsSync) {
            ++syncs;
            EXPECT_TRUE(testhome::WaitForFile(syncRan)) << "no sync";
        }
    }
    // Each "sync" records a line; one that was not wanted shows as a line too many once
    // the last one wanted has run.
    time += 10 * doubleClick;
    std::filesystem::remove(syncRan);
    for (uint32_t at : {time, time + 200}) {
        Display().SetButtonTime(at);
        Click(1);
    }
    ASSERT_TRUE(testhome::WaitForFile(syncRan));
    const std::string runs = testhome::ToolRuns("sync");
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), syncs + 1);
}

TEST_F(InjectedInput, ASecondPressAFewPixelsAwayIsStillADoubleClick) {
    // The first press opened the quick menu under the pointer; the second lands on it.
    testhome::WriteList(ListKind::QuickLaunch,
                        {testhome::ShellEntry("First", "touch " + Home() / "first")});
    Load();
    Click(1);
    ASSERT_TRUE(IsOpen(View()->GetQuickMenu()));
    Display().Click(OnIcon() + os::Point(4, 4));
    os::Desktop::Get().WaitIdle();
    EXPECT_TRUE(testhome::WaitForFile(Home() / "sync.ran")) << "the press chose a menu item";
    EXPECT_FALSE(IsOpen(View()->GetQuickMenu()));
}

TEST_F(InjectedInput, AClickThatWobblesByAPixelChoosesNothingFromTheMenuItOpened) {
    testhome::WriteList(ListKind::QuickLaunch,
                        {testhome::ShellEntry("First", "touch " + Home() / "first")});
    Load();
    const struct {
        uint32_t button;
        os::Menu* menu;
    } cases[] = {{1, View()->GetQuickMenu()}, {2, View()->GetMainMenu()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Display().MovePointer(OnIcon());
        Display().PressButton(c.button);
        os::Desktop::Get().WaitIdle();
        ASSERT_TRUE(IsOpen(c.menu));
        Display().MovePointer(OnIcon() + os::Point(1, 1));
        Display().ReleaseButton(c.button);
        os::Desktop::Get().WaitIdle();
        // Choosing the first item ("First", or "Website...") would have closed the menu.
        EXPECT_TRUE(IsOpen(c.menu));
        Close(c.menu);
    }
    EXPECT_EQ(testhome::ToolRuns("xdg-open"), "");
}

TEST_F(InjectedInput, AHungSyncLeavesTheDockPaintingAndAnswering) {
    // A "sync" that hangs until the test lets it go, as one on a dead network disk does.
    const std::string fakeSync = Home() / "bin/sync";
    const std::string gate = Home() / "sync-gate";
    std::ifstream in(fakeSync);
    const std::string recording((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    testhome::WriteScript(fakeSync, "read line < " + gate + "\ntouch \"$HOME/hung.ran\"");
    Load();
    Click(1);
    Close(View()->GetQuickMenu());
    Click(1);
    // The Dock's window handles messages, paints included, while the command hangs. (A
    // frozen window holds its lock, so nothing below may wait for it before the gate opens.)
    const os::status_t answered = os::Desktop::Get().WaitIdle();
    os::status_t painted = os::E_TIMED_OUT;
    if (answered == os::OK) {
        host->GetWindow()->Lock();
        View()->Invalidate(View()->GetBounds());
        host->GetWindow()->Unlock();
        painted = os::Desktop::Get().WaitIdle();
    }
    std::ofstream(gate) << "go\n"; // lets the command end; the reaper collects it
    EXPECT_EQ(answered, os::OK) << "the Dock's window froze while sync ran";
    EXPECT_EQ(painted, os::OK);
    EXPECT_FALSE(IsOpen(View()->GetQuickMenu()));
    EXPECT_TRUE(testhome::WaitForFile(Home() / "hung.ran"));
    testhome::WriteScript(fakeSync, recording.substr(recording.find('\n') + 1));
    std::filesystem::remove(gate);
}

} // namespace
