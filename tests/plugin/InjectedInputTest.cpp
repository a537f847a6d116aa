// The real plug-in driven by injected pointer events in screen coordinates, as a user drives
// it: the menus each button opens, and the quick double press that runs "sync".
#include "display/headless/HeadlessDisplay.h"
#include "dockview/Commands.h"
#include "plugin/PluginHarness.h"

namespace {

using testhome::Home;

class InjectedInput : public harness::PluginInHost {
protected:
    os::HeadlessDisplay& Display() { return *os::Desktop::GetHeadless(); }
    os::Point OnIcon() {
        host->GetWindow()->Lock();
        os::Point point = View()->ConvertToScreen(os::Point(12, 12));
        host->GetWindow()->Unlock();
        return point;
    }
    void Click(uint32_t button) {
        Display().Click(OnIcon(), button);
        os::Desktop::Get().WaitIdle();
    }
    bool IsOpen(os::Menu* menu) {
        host->GetWindow()->Lock();
        bool open = menu->IsOpen();
        host->GetWindow()->Unlock();
        return open;
    }
    void Close(os::Menu* menu) {
        host->GetWindow()->Lock();
        menu->Close();
        host->GetWindow()->Unlock();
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
        const os::SurfaceParams spec = Display().GetSurfaceSpec(popup->GetSurface());
        EXPECT_EQ(spec.parent, host->GetWindow()->GetSurface());
        EXPECT_EQ(spec.anchor, os::Rect(icon.left, strip.top, icon.right, strip.bottom));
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
    // "sync" ran to its end before the press was done with.
    EXPECT_TRUE(std::filesystem::exists(Home() / "sync.ran"));
    EXPECT_FALSE(IsOpen(View()->GetQuickMenu()));
}

} // namespace
