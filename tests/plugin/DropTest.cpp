// Files dropped onto the icon by another program: programs and desktop entries join the
// quick-launch list and its menu at once; the ten-program alert when it is full.
#include <pwd.h>
#include <unistd.h>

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

// Only this machine's files: a file:// URI naming another host is refused, never read as
// the local path of the same name. The Dock's log says why, one line per URI, with what
// another program sent escaped and cut short.
TEST_F(DropOnIcon, FilesOfAnotherMachineAreRefusedInALogLineTheirURICannotBreak) {
    testhome::WriteList(ListKind::QuickLaunch, {{"Old", "/bin/true", ""}});
    Load();
    const std::string hostile = "file://evil\n\x1b[2J/" + std::string(100000, 'x');
    testing::internal::CaptureStderr();
    Drop({"file://otherhost/bin/true", "file://example.org/bin/false", os::String(hostile),
          "file://localhost/bin/true", "file:///bin/false"});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Walk(),
              (std::vector<LaunchEntry>{{"Old", "/bin/true", ""},
                                        {"true", "/bin/true", ""},
                                        {"false", "/bin/false", ""}}));
    const std::string refused = "Dawnrun: not added to the quick-launch list: ";
    for (const char* uri : {"file://otherhost/bin/true", "file://example.org/bin/false"})
        EXPECT_NE(log.find(refused + uri + " is not a file of this machine\n"), std::string::npos)
            << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_NE(log.find(refused + "file://evil\\x0a\\x1b[2J/xxx"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_LT(log.size(), 2000u);
}

// Files that every user can write, or that lie in a folder every user can write: anyone
// could put another program in their place. A sticky folder keeps its files their owners'.
TEST_F(DropOnIcon, FilesEveryUserCanReplaceAreRefused) {
    const std::string shared = Home() / "shared", sticky = Home() / "sticky";
    for (const std::string& folder : {shared, sticky})
        std::filesystem::create_directories(folder);
    const std::string writable = Home() / "writable";
    for (const std::string& script : {writable, shared + "/tool", sticky + "/tool"})
        testhome::WriteScript(script, "true");
    chmod(writable.c_str(), 0777);
    chmod(shared.c_str(), 0777);
    chmod(sticky.c_str(), 01777);
    Load();
    testing::internal::CaptureStderr();
    Drop({writable, shared + "/tool", sticky + "/tool"});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Walk(),
              (std::vector<LaunchEntry>{{"tool", sticky + "/tool", ""}}));
    const std::string refused = "Dawnrun: not added to the quick-launch list: ";
    for (const std::string& line :
         {writable + " can be written by every user",
          shared + "/tool is in " + shared + ", a folder every user can write"})
        EXPECT_NE(log.find(refused + line + "\n"), std::string::npos) << line << "\n" << log;
}

// A program or desktop entry another user owns (or keeps in a folder of theirs) could be
// changed by that user into anything after it was added, and then runs as this user. Root's
// files, as every installed program is, are taken.
TEST_F(DropOnIcon, FilesAnotherUserCouldChangeAreRefusedSayingWhose) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string uid = "(uid " + std::to_string(nobody->pw_uid) + ")";
    const std::string tool = Home() / "their-tool", entry = Home() / "their.desktop";
    const std::string folder = Home() / "theirs", link = Home() / "their-link";
    std::filesystem::create_directories(folder);
    testhome::WriteScript(tool, "true");
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Theirs\nExec=/bin/true\n";
    testhome::WriteScript(folder + "/tool", "true");
    std::filesystem::create_symlink("/bin/true", link);
    for (const std::string& given : {tool, entry, folder})
        ASSERT_EQ(chown(given.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    Load();
    testing::internal::CaptureStderr();
    Drop({tool, "file://" + entry, folder + "/tool", link, "/bin/true"});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ListFile::Load(ListKind::QuickLaunch).Walk(),
              (std::vector<LaunchEntry>{{"true", "/bin/true", ""}}));
    const std::string refused = "Dawnrun: not added to the quick-launch list: ";
    for (const std::string& line :
         {tool + " is owned by another user " + uid, entry + " is owned by another user " + uid,
          folder + "/tool is in " + folder + ", a folder owned by another user " + uid,
          link + " is a symbolic link owned by another user " + uid})
        EXPECT_NE(log.find(refused + line + "\n"), std::string::npos) << line << "\n" << log;
}

} // namespace
