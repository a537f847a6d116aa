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

TEST_F(InjectedInput, PrimaryClickOpensTheQuickMenuAtThePointer) {
    testhome::WriteList(ListKind::QuickLaunch, {testhome::ShellEntry("One", "true")});
    Load();
    Click(1);
    os::Menu* menu = View()->GetQuickMenu();
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_FALSE(IsOpen(View()->GetMainMenu()));
    os::Window* popup = os::Desktop::Get().GetGrabWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetFrame().LeftTop(), OnIcon());
    Close(menu);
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
