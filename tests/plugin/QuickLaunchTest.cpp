// The quick-launch menu of the real plug-in: which entries become items with which codes,
// what choosing one starts, and the rebuild on "Force reload...".
#include <sys/stat.h>

#include <atomic>

#include "display/headless/HeadlessDisplay.h"
#include "dockview/Commands.h"
#include "gui/DoubleClick.h"
#include "gui/widgets/FileRequester.h"
#include "gui/widgets/TextView.h"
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
            entries[key] =
                ShellEntry(std::string("Item ").append(std::to_string(key)),
                           "touch " + Home() / std::string("k").append(std::to_string(key)));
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

TEST_F(QuickLaunchMenu, FifosInPlaceOfTheListsDoNotHoldThePlugInUp) {
    // Opened without O_NONBLOCK, either FIFO would keep Load() in open() for good.
    std::filesystem::create_directories(SettingsFolder()->str());
    for (ListKind kind : {ListKind::Startup, ListKind::QuickLaunch})
        ASSERT_EQ(mkfifo(ListFilePath(kind)->c_str(), 0600), 0);
    Load();
    EXPECT_TRUE(QuickLabels().empty());
    Command(ID_QUICK_LAUNCH_0);
    Command(ID_FORCE_RELOAD);
    EXPECT_TRUE(QuickLabels().empty());
}

TEST_F(QuickLaunchMenu, AnItemStartsTheEntryOfItsLabelEvenAfterTheListChanged) {
    testhome::WriteList(ListKind::QuickLaunch,
                        {ShellEntry("First", "touch " + Home() / "first"),
                         ShellEntry("Second", "touch " + Home() / "second")});
    Load();
    // The view's watch may rebuild the menu on the window's thread at any time.
    os::Menu* built = nullptr;
    {
        os::LooperLock locked(host->GetWindow());
        built = View()->GetQuickMenu();
    }
    // Reordered after the menu was built, and chosen from that menu before it is rebuilt
    // (the view may or may not have seen the change yet): "First" is still "First".
    testhome::WriteList(ListKind::QuickLaunch, {ShellEntry("Second", "touch " + Home() / "second"),
                                                ShellEntry("First", "touch " + Home() / "first")});
    std::unique_ptr<os::Message> stale;
    {
        os::LooperLock locked(host->GetWindow());
        os::MenuItem* item = built == View()->GetQuickMenu() ? built->FindItem("First") : nullptr;
        if (item)
            stale = std::make_unique<os::Message>(*item->GetMessage());
    }
    if (stale)
        host->GetWindow()->PostMessage(*stale, View());
    else
        Choose("First");
    os::Desktop::Get().WaitIdle();
    EXPECT_TRUE(WaitForFile(Home() / "first"));
    EXPECT_FALSE(std::filesystem::exists(Home() / "second"));
}

TEST_F(QuickLaunchMenu, TheMenuThatOpensShowsTheListAfterCliEdits) {
    // Ten entries; the CLI takes key 3 out and adds a new one at the end: the quick launch
    // after that must show the new labels, each starting its own program.
    std::vector<int> keys{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(10, keys));
    Load();
    ASSERT_EQ(testhome::RunDawnrun({"remove", "quick", "3"}), 0);
    ASSERT_EQ(testhome::RunDawnrun({"add", "quick", "Newcomer", "/bin/sh",
                                    "-c 'touch " + Home() / "newcomer" + "'"}),
              0);
    os::Desktop::GetHeadless()->Click(OnIcon(), 1);
    os::Desktop::Get().WaitIdle();
    EXPECT_EQ(QuickLabels(),
              (std::vector<os::String>{"Item 0", "Item 1", "Item 2", "Item 4", "Item 5", "Item 6",
                                       "Item 7", "Item 8", "Item 9", "Newcomer"}));
    Choose("Item 4");
    EXPECT_TRUE(WaitForFile(Home() / "k4"));
    Choose("Newcomer");
    EXPECT_TRUE(WaitForFile(Home() / "newcomer"));
}

TEST_F(QuickLaunchMenu, ANoticeOfAChangeRebuildsTheMenuOnceItIsNotOpen) {
    // The notice is posted here as the view's file watch posts it; the watch's own notice may
    // come before or after it, to the same effect.
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(1, {0}));
    Load();
    os::Desktop::GetHeadless()->Click(OnIcon(), 1);
    os::Desktop::Get().WaitIdle();
    ASSERT_EQ(testhome::RunDawnrun({"add", "quick", "Newcomer", "/bin/true"}), 0);
    Command(ID_QUICK_LIST_CHANGED);
    os::Menu* open = nullptr;
    {
        os::LooperLock locked(host->GetWindow());
        open = View()->GetQuickMenu();
        ASSERT_TRUE(open->IsOpen());
    }
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Item 0"})) << "the open menu changed";
    {
        os::LooperLock locked(host->GetWindow());
        open->Close();
    }
    Command(ID_QUICK_LIST_CHANGED);
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Item 0", "Newcomer"}));
}

TEST_F(QuickLaunchMenu, ForceReloadRebuildsAndTheNewItemsStillReachTheView) {
    Load();
    ASSERT_TRUE(QuickLabels().empty());
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(3, {2}));
    Command(ID_FORCE_RELOAD);
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Item 2"}));
    Choose("Item 2");
    EXPECT_TRUE(WaitForFile(Home() / "k2"));
}

// Each click looks at the list as it is then: one made writable by others starts nothing,
// and once it is the user's own again the next click starts what it holds now.
TEST_F(QuickLaunchMenu, EachClickStartsFromTheListAsItIsThen) {
    testhome::WriteList(ListKind::QuickLaunch, {ShellEntry("Item", "touch " + Home() / "first")});
    Load();
    Command(ID_QUICK_LAUNCH_0);
    ASSERT_TRUE(WaitForFile(Home() / "first"));
    std::filesystem::remove(Home() / "first");
    ASSERT_EQ(chmod(ListFilePath(ListKind::QuickLaunch)->c_str(), 0666), 0);
    Command(ID_QUICK_LAUNCH_0); // refused
    testhome::WriteList(ListKind::QuickLaunch, {ShellEntry("Item", "touch " + Home() / "second")});
    Command(ID_QUICK_LAUNCH_0);
    EXPECT_TRUE(WaitForFile(Home() / "second"));
    EXPECT_FALSE(std::filesystem::exists(Home() / "first"));
    std::filesystem::remove(Home() / "second");
    std::filesystem::remove(ListFilePath(ListKind::QuickLaunch)->str());
    Command(ID_QUICK_LAUNCH_0); // a removed list starts nothing
    testhome::WriteList(ListKind::QuickLaunch, {ShellEntry("Item", "touch " + Home() / "third")});
    Command(ID_QUICK_LAUNCH_0);
    EXPECT_TRUE(WaitForFile(Home() / "third"));
    EXPECT_FALSE(std::filesystem::exists(Home() / "second"));
}

TEST_F(QuickLaunchMenu, HeadingsAndUnknownCodesDoNothing) {
    testhome::WriteList(ListKind::QuickLaunch, TouchingEntries(1, {0}));
    Load();
    os::Menu* built = View()->GetQuickMenu();
    for (int32_t code : {int32_t(ID_HEADING), 17, -1, 1000})
        Command(code);
    EXPECT_EQ(View()->GetQuickMenu(), built) << "nothing rebuilt the menu";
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

// A new user: no settings folder when the Dock starts. The folder that the first save
// makes must not hide the list from the menu, whichever writer makes it and in which order.
class QuickLaunchMenuOfANewUser : public QuickLaunchMenu {
protected:
    // Adds an entry from the quick-launch editor the view opens, as a requester reply does.
    void AddFromEditor(const char* name) {
        Command(ID_QUICK_SETTINGS);
        os::Window* editor = nullptr;
        for (os::Window* window : os::Desktop::Get().GetWindows())
            editor = window->GetName() == "quicklaunch_settings" ? window : editor;
        ASSERT_NE(editor, nullptr);
        editor->Lock();
        dynamic_cast<os::TextView*>(editor->FindView("TextAddApp"))->SetValue(name);
        editor->Unlock();
        os::Message reply(os::FILE_REQUESTER_REPLY);
        reply.AddString("file/path", "/bin/true");
        editor->PostMessage(reply, editor);
        os::Desktop::Get().WaitIdle();
        editor->Quit();
        os::Desktop::Get().WaitIdle();
    }
    // Opens the menu as a click on the icon does; its labels.
    std::vector<os::String> LabelsOfTheMenuThatOpens() {
        // Two clicks of a test are never a double press.
        static uint32_t now = 0;
        now += 10 * uint32_t(os::DOUBLE_CLICK_TIME / 1000);
        os::Desktop::GetHeadless()->SetButtonTime(now);
        os::Desktop::GetHeadless()->Click(OnIcon(), 1);
        os::Desktop::Get().WaitIdle();
        std::vector<os::String> labels = QuickLabels();
        {
            os::LooperLock locked(host->GetWindow());
            View()->GetQuickMenu()->Close();
        }
        os::Desktop::Get().WaitIdle();
        return labels;
    }
};

TEST_F(QuickLaunchMenuOfANewUser, TheEditorsFirstAddShowsInTheMenu) {
    ASSERT_FALSE(std::filesystem::exists(Home() / "Settings"));
    Load();
    AddFromEditor("From the editor");
    ASSERT_EQ(ListFile::Load(ListKind::QuickLaunch).Walk().size(), 1u)
        << "the editor saved nothing";
    EXPECT_EQ(LabelsOfTheMenuThatOpens(), (std::vector<os::String>{"From the editor"}));
}

TEST_F(QuickLaunchMenuOfANewUser, TheCliFirstThenTheEditorBothShowInTheMenu) {
    Load();
    ASSERT_EQ(testhome::RunDawnrun({"add", "quick", "From the CLI", "/bin/true"}), 0);
    EXPECT_EQ(LabelsOfTheMenuThatOpens(), (std::vector<os::String>{"From the CLI"}));
    AddFromEditor("From the editor");
    EXPECT_EQ(LabelsOfTheMenuThatOpens(),
              (std::vector<os::String>{"From the CLI", "From the editor"}));
}

} // namespace
