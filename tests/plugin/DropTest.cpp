// Files dropped onto the icon by another program: programs and desktop entries join the
// quick-launch list and its menu at once; the ten-program alert when it is full.
#include "display/headless/HeadlessDisplay.h"
#include "gui/widgets/Alert.h"
#include "plugin/PluginHarness.h"

namespace {

using testhome::Home;

// These tests write their list before Load(), so the menu starts with known entries and whatever
// else turns up in it came from the drop.
class DropOnIcon : public harness::PluginInHost {
protected:
    // Needs Load() first, since the drop point comes from the live view; (5, 5) lies inside the 24
    // by 24 icon. The window is locked only for the conversion and released before the wait,
    // because its thread needs the lock to handle the drop.
    void Drop(const std::vector<os::String>& uris) {
        host->GetWindow()->Lock();
        const os::Point at = View()->ConvertToScreen(os::Point(5, 5));
        host->GetWindow()->Unlock();
        os::Desktop::GetHeadless()->DropFiles(at, uris);
        os::Desktop::Get().WaitIdle();
    }
    // Matches type, title and exact text, so some other alert does not count. The windows remain
    // the desktop's; the caller gets plain pointers.
    std::vector<os::Window*> QuickLaunchAlerts() {
        std::vector<os::Window*> found;
        for (os::Window* window : os::Desktop::Get().GetWindows()) {
            auto* alert = dynamic_cast<os::Alert*>(window);
            if (alert && alert->GetTitle() == "Quick Launch" &&
                alert->GetText() == "You can only add 10 programs.")
                found.push_back(window);
        }
        return found;
    }
};

TEST_F(DropOnIcon, ProgramsAndDesktopEntriesJoinTheListAndTheMenuAtOnce) {
    std::string folder = Home() / "my tools";
    std::filesystem::create_directories(folder);
    testhome::WriteScript(folder + "/run me", "true");
    std::string entry = folder + "/editor.desktop";
    // The name becomes the label and the command is split: "/bin/true --new %F" is stored as the
    // path "/bin/true" with the arguments "--new", the %F left out.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Editor\n"
                            "Exec=/bin/true --new %F\n";
    // A plain stream creates the file without execute permission, which is what sets it apart from
    // "run me".
    std::ofstream(folder + "/notes.txt") << "not a program";
    testhome::WriteList(ListKind::QuickLaunch, {{"Old", "/bin/true", ""}});
    Load();
    // Two of the five are taken: the escaped URI, whose %20 must become a space again, and the
    // bare path with no scheme. The text file, the web address and the missing file are passed
    // over.
    Drop({"file://" + folder + "/run%20me", os::String(entry), "file://" + folder + "/notes.txt",
          "https://example.org/", "file://" + folder + "/missing"});
    // No reload or click comes between the drop and this check, so the drop itself must have
    // rebuilt the menu.
    EXPECT_EQ(QuickLabels(), (std::vector<os::String>{"Old", "run me", "Editor"}));
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Walk(),
              (std::vector<LaunchEntry>{{"Old", "/bin/true", ""},
                                        {"run me", folder + "/run me", ""},
                                        {"Editor", "/bin/true", "--new"}}));
    EXPECT_TRUE(QuickLaunchAlerts().empty());
}

TEST_F(DropOnIcon, AFullListTakesWhatFitsAndShowsTheTenProgramAlert) {
    std::vector<LaunchEntry> nine;
    // Nine entries leave one free place: /bin/true takes it as the tenth and /bin/false is one too
    // many.
    for (int i = 0; i < 9; ++i)
        nine.push_back({"P" + std::to_string(i), "/bin/true", ""});
    testhome::WriteList(ListKind::QuickLaunch, nine);
    Load();
    Drop({"/bin/true", "/bin/false"});
    std::vector<LaunchEntry> list = ListFile::Load(ListKind::QuickLaunch).Walk();
    // Stops the test here if the size is wrong, as back() on an empty list is undefined.
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.back(), (LaunchEntry{"true", "/bin/true", ""}));
    EXPECT_EQ(QuickLabels().size(), 10u);
    std::vector<os::Window*> alerts = QuickLaunchAlerts();
    EXPECT_EQ(alerts.size(), 1u);
    // No user is there to dismiss the alert, so the test closes it and waits for that to finish
    // before TearDown shuts the host down.
    for (os::Window* alert : alerts)
        alert->Quit();
    os::Desktop::Get().WaitIdle();
}

} // namespace
