// The quick-launch menu of the real plug-in: which entries become items with which codes,
// what choosing one starts, and the rebuild on "Force reload...".
#include "dockview/Commands.h"
#include "plugin/PluginHarness.h"

namespace {

using testhome::Home;
using testhome::ShellEntry;
using testhome::WaitForFile;

class QuickLaunchMenu : public harness::PluginInHost {
protected:
    // A list whose entry under key k (for each k given) touches the file "k" in the home.
    static std::vector<LaunchEntry> TouchingEntries(int count, std::vector<int> keys) {
        std::vector<LaunchEntry> entries(count, LaunchEntry{"", "", ""});
        for (int key : keys)
            entries[key] = ShellEntry("Item " + std::to_string(key),
                                      "touch " + Home() / ("k" + std::to_string(key)));
        return entries;
    }
    // Chooses the item with this label as a click would.
    void Choose(const os::String& label) {
        {
            os::LooperLock locked(host->GetWindow());
            os::Menu* menu = View()->GetQuickMenu();
            os::MenuItem* item = menu->FindItem(label);
            ASSERT_NE(item, nullptr) << label.str();
            menu->Choose(item);
        }
        os::Desktop::Get().WaitIdle();
    }
};

TEST_F(QuickLaunchMenu, ItemsFollowTheirKeysNotTheirPositions) {
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(10, {0, 3, 9}));
    Load();
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Item 0", "Item 3", "Item 9"}));
    EXPECT_EQ(QuickCodes(), (std::vector<int32_t>{7, 10, 16}));
    Choose("Item 3");
    EXPECT_TRUE(WaitForFile(Home() / "k3"));
}

TEST_F(QuickLaunchMenu, EmptyNamesAreSkippedAndKeysAboveNineIgnored) {
    std::vector<LaunchEntry> entries = TouchingEntries(14, {1, 2, 11, 12, 13});
    entries[4] = {"", "/bin/true", "has a path but no name"};
    testhome::WriteList(ListKind::QuickLaunch, entries);
    Load();
    EXPECT_EQ(QuickCodes(), (std::vector<int32_t>{8, 9}));
}

TEST_F(QuickLaunchMenu, MissingListGivesAnEmptyMenu) {
    Load();
    EXPECT_TRUE(QuickLabels().empty());
}

TEST_F(QuickLaunchMenu, ChoosingStartsWhatTheKeyHoldsNow) {
    testhome::WriteList(ListKind::QuickLaunch,
                        {ShellEntry("First", "touch " + Home() / "first"),
                         ShellEntry("Second", "touch " + Home() / "second")});
    Load();
    // Reordered after the menu was built: the item labelled "First" now starts "Second".
    testhome::WriteList(ListKind::QuickLaunch, {ShellEntry("Second", "touch " + Home() / "second"),
                                                ShellEntry("First", "touch " + Home() / "first")});
    Choose("First");
    EXPECT_TRUE(WaitForFile(Home() / "second"));
    EXPECT_FALSE(std::filesystem::exists(Home() / "first"));
}

TEST_F(QuickLaunchMenu, ForceReloadRebuildsAndTheNewItemsStillReachTheView) {
    Load();
    ASSERT_TRUE(QuickLabels().empty());
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(3, {2}));
    EXPECT_TRUE(QuickLabels().empty()) << "a saved list shows only after a rebuild";
    Command(ID_FORCE_RELOAD);
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Item 2"}));
    Choose("Item 2");
    EXPECT_TRUE(WaitForFile(Home() / "k2"));
}

TEST_F(QuickLaunchMenu, HeadingsAndUnknownCodesDoNothing) {
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(1, {0}));
    Load();
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(2, {0, 1}));
    for (int32_t code : {int32_t(ID_HEADING), 17, -1, 1000})
        Command(code);
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Item 0"})) << "nothing rebuilt the menu";
    EXPECT_EQ(View()->GetWindow(), host->GetWindow());
}

TEST_F(QuickLaunchMenu, MainMenuHasItsTenRows) {
    Load();
    struct Row {
        const char* label;
        int32_t code; // -1: a separator
    };
    const Row rows[] = {{"Website...", ID_WEBSITE},
                        {"About...", ID_ABOUT},
                        {"", -1},
                        {"Dawnrun:", ID_HEADING},
                        {"Settings...", ID_STARTUP_SETTINGS},
                        {"Launch all apps...", ID_LAUNCH_ALL},
                        {"", -1},
                        {"QuickLaunch:", ID_HEADING},
                        {"Settings...", ID_QUICK_SETTINGS},
                        {"Force reload...", ID_FORCE_RELOAD}};
    os::LooperLock locked(host->GetWindow());
    os::Menu* menu = View()->GetMainMenu();
    ASSERT_EQ(menu->GetItemCount(), 10);
    for (int i = 0; i < 10; ++i) {
        os::MenuItem* item = menu->GetItemAt(i);
        if (rows[i].code < 0) {
            EXPECT_TRUE(item->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(item->GetLabel(), rows[i].label) << i;
        ASSERT_NE(item->GetMessage(), nullptr) << i;
        EXPECT_EQ(item->GetMessage()->GetCode(), rows[i].code) << i;
        EXPECT_TRUE(item->GetMessage()->IsEmpty()) << i;
    }
}

TEST_F(QuickLaunchMenu, LaunchAllStartsAnotherRun) {
    Load();
    testhome::WriteList(ListKind::Startup, {ShellEntry("Run", "touch " + Home() / "ran")});
    Command(ID_LAUNCH_ALL);
    EXPECT_TRUE(WaitForFile(Home() / "ran"));
}

} // namespace
