// The commands the Dock forwards from the session bus to the view: each does what its menu
// item or a press on the icon does, and the view tells the Dock what the bus shows of it.
#include <chrono>

#include "dockview/ViewHarness.h"
#include "launch/ListFile.h"

namespace {

using testhome::Home;

class DockCommands : public harness::ViewOnWindow {
protected:
    // Hands `command` to the view as its window would, with the window locked.
    void Send(const os::Message& command) {
        OnWindow([&] {
            os::Message copy(command);
            view->HandleMessage(&copy);
        });
    }
    static os::Message WithKey(int32_t key) {
        os::Message command(os::DOCK_START_QUICK);
        command.AddInt32(os::DOCK_COMMAND_KEY, key);
        return command;
    }
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void CloseMenus() {
        OnWindow([&] {
            for (os::Menu* menu : {view->GetMainMenu(), view->GetQuickMenu()})
                if (menu->IsOpen())
                    menu->Close();
        });
    }
};

TEST_F(DockCommands, TheAttachTellsTheDockTheListsAndTheStartOfItsRun) {
    ASSERT_FALSE(attachPosted.empty());
    for (const os::Message& posted : attachPosted)
        EXPECT_EQ(posted.GetCode(), os::DOCK_PLUGIN_STATE);
    const os::Message& state = attachPosted[0];
    os::String startup, quick;
    ASSERT_EQ(state.FindString(os::DOCK_STATE_STARTUP_LIST, &startup), os::OK);
    ASSERT_EQ(state.FindString(os::DOCK_STATE_QUICK_LIST, &quick), os::OK);
    EXPECT_EQ(startup.str(), Home().path + "/Settings/Dawnrun/Dawnrun");
    EXPECT_EQ(quick.str(), Home().path + "/Settings/Dawnrun/QuickLaunch");
    int64_t started = 0;
    ASSERT_EQ(state.FindInt64(os::DOCK_STATE_LAST_RUN_STARTED, &started), os::OK);
    EXPECT_LE(started, Now());

    // A run asked for later says when it began.
    Send(os::Message(os::DOCK_RUN_STARTUP));
    std::vector<os::Message> posted = dockLooper->Drain();
    ASSERT_EQ(posted.size(), 1u);
    int64_t again = 0;
    ASSERT_EQ(posted[0].FindInt64(os::DOCK_STATE_LAST_RUN_STARTED, &again), os::OK);
    EXPECT_GE(again, started);
}

TEST_F(DockCommands, EachMenuOpensAsAPressOnTheIconOpensIt) {
    Send(os::Message(os::DOCK_SHOW_QUICK_MENU));
    EXPECT_TRUE(view->GetQuickMenu()->IsOpen());
    EXPECT_FALSE(view->GetMainMenu()->IsOpen());
    CloseMenus();
    Send(os::Message(os::DOCK_SHOW_MAIN_MENU));
    EXPECT_TRUE(view->GetMainMenu()->IsOpen());
    CloseMenus();
}

TEST_F(DockCommands, AReloadReadsTheQuickLaunchListAtOnce) {
    EXPECT_EQ(view->GetQuickMenu()->GetItemCount(), 0);
    // Within one hold of the window, so that the file watch's own rebuild cannot come first.
    OnWindow([&] {
        testhome::WriteList(ListKind::QuickLaunch, {testhome::ShellEntry("One", "true"),
                                                    testhome::ShellEntry("Two", "true")});
        os::Message reload(os::DOCK_RELOAD_QUICK);
        view->HandleMessage(&reload);
        EXPECT_EQ(view->GetQuickMenu()->GetItemCount(), 2);
    });
    // The Dock learns the entries too, one name per key.
    std::vector<os::Message> posted = dockLooper->Drain();
    ASSERT_FALSE(posted.empty());
    std::vector<std::string> names;
    os::String name;
    for (int i = 0; posted.back().FindString(os::DOCK_STATE_QUICK_ENTRIES, &name, i) == os::OK; ++i)
        names.push_back(name.str());
    EXPECT_EQ(names, std::vector<std::string>({"One", "Two", "", "", "", "", "", "", "", ""}));
}

TEST_F(DockCommands, StartQuickLaunchStartsTheEntryUnderTheKeyAndNothingOutOfRange) {
    const std::string ran = Home().path + "/second.ran";
    testhome::WriteList(ListKind::QuickLaunch, {testhome::ShellEntry("First", "true"),
                                                testhome::ShellEntry("Second", "touch " + ran)});
    for (int32_t key : {-1, 10, 2})
        Send(WithKey(key)); // no entry: nothing started, nothing broken
    Send(WithKey(1));
    EXPECT_TRUE(testhome::WaitForFile(ran));
}

// Opened from the bus the quick-launch menu has the keyboard, its first entry highlighted,
// and its entries under the number keys.
TEST_F(DockCommands, TheQuickMenuFromTheBusAnswersReturnAndTheNumberKeys) {
    const std::string first = Home().path + "/first.ran", second = Home().path + "/second.ran";
    OnWindow([&] {
        testhome::WriteList(ListKind::QuickLaunch,
                            {testhome::ShellEntry("First", "touch " + first),
                             testhome::ShellEntry("Second", "touch " + second)});
        os::Message reload(os::DOCK_RELOAD_QUICK);
        view->HandleMessage(&reload);
    });
    os::HeadlessDisplay* display = os::Desktop::GetHeadless();
    Send(os::Message(os::DOCK_SHOW_QUICK_MENU));
    ASSERT_TRUE(view->GetQuickMenu()->IsOpen());
    display->PressKey("2");
    EXPECT_TRUE(testhome::WaitForFile(second));
    os::Desktop::Get().WaitIdle();
    EXPECT_FALSE(view->GetQuickMenu()->IsOpen());
    Send(os::Message(os::DOCK_SHOW_QUICK_MENU));
    display->PressKey(os::KEY_ENTER);
    EXPECT_TRUE(testhome::WaitForFile(first));
}

} // namespace
