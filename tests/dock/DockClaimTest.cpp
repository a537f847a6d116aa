// A Dock that cannot run as asked says so and ends with status 1 before it loads a plug-in:
// a display that cannot be reached (never a quiet fall-back to headless) and a display that
// another Dock holds. And `dawnrun-dock --version`.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dock/DockLock.h"
#include "dock/DockProcess.h"
#include "plugin/TestHome.h"

namespace {

using dockprocess::DockProcess;
using testhome::Home;
using testhome::ShellEntry;

TEST(DockClaim, VersionIsTheProjectVersion) {
    testhome::TempFolder out;
    DockProcess dock({"--version"}, out.path);
    // Wait gives nullopt at its deadline, which equals no status, so a Dock that hangs fails here.
    // Only after the program has ended is dock.out complete enough to compare whole.
    ASSERT_EQ(dock.Wait(), 0) << dock.Err();
    EXPECT_EQ(dock.Out(), "dawnrun-dock " DOCK_VERSION "\n");
}

TEST(DockClaim, ADisplayThatCannotBeReachedEndsTheDockAlsoWhenQuiet) {
    const struct {
        const char* display; // "" leaves DISPLAY unset
        const char* reason;
    } cases[] = {{"", "DISPLAY is not set"}, {":9999", "cannot connect to the X server :9999"}};
    for (const auto& c : cases) {
        // Each display is tried twice, four runs in all, because --quiet must not silence the
        // reason on standard error.
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string("DISPLAY=") + c.display + (quiet ? " --quiet" : ""));
            testhome::TempFolder out;
            std::vector<std::string> args{"--plugin", DAWNRUN_PLUGIN_FILE};
            if (quiet)
                args.push_back("--quiet");
            // An empty value is what an unset DISPLAY looks like to the Dock.
            DockProcess dock(args, out.path, {std::string("DISPLAY=") + c.display});
            ASSERT_EQ(dock.Wait(), 1) << dock.Err();
            EXPECT_NE(dock.Err().find("cannot open the display"), std::string::npos) << dock.Err();
            EXPECT_NE(dock.Err().find(c.reason), std::string::npos) << dock.Err();
            // A Dock that loads a plug-in without --quiet prints a "loaded" line here, so an empty
            // file shows that it stopped before that.
            EXPECT_EQ(dock.Out(), "") << "it went on without a display";
        }
    }
}

// Why the Dock will not run is said in the user's language; the English text is the key.
TEST(DockClaim, WhyItEndsIsSaidInTheUsersLanguage) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* german;
    } cases[] = {
        {{"--plugin", DAWNRUN_PLUGIN_FILE},
         1,
         "dock: die Anzeige kann nicht geöffnet werden: keine Verbindung zum X-Server :9999"},
        {{"--edge", "left"}, 2, "(siehe dawnrun-dock --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        testhome::TempFolder out;
        // LC_ALL overrides LANG and the other LC_ variables, so German is asked for through
        // LANGUAGE alone, whatever locale the tests run in. DISPLAY=:9999 matters to the first
        // case; the second ends on its arguments with status 2.
        DockProcess dock(c.args, out.path,
                         {"DISPLAY=:9999", "LANGUAGE=de", "LC_ALL=C.UTF-8", "LANG="});
        EXPECT_EQ(dock.Wait(), c.status) << dock.Err();
        EXPECT_NE(dock.Err().find(c.german), std::string::npos) << dock.Err();
    }
}

TEST(DockClaim, ASecondHeadlessDockOfTheUserEndsBeforeLoadingAndTheLockGoesWithTheFirst) {
    testhome::TempFolder runtime, firstOut, secondOut, thirdOut;
    // DockProcess would otherwise give each Dock its own output folder as runtime folder, and
    // three separate locks would never meet.
    const std::vector<std::string> sameUser{"XDG_RUNTIME_DIR=" + runtime.path};
    const std::vector<std::string> args{"--headless", "--plugin", DAWNRUN_PLUGIN_FILE};
    testhome::ClearLists();
    testhome::WriteList(ListKind::Startup, {ShellEntry("Up", "touch " + Home() / "first")});
    DockProcess first(args, firstOut.path, sameUser);
    // The start-up entry's file shows that the first Dock has loaded its plug-in and so holds the
    // lock. Starting the second earlier would leave open which of them wins.
    ASSERT_TRUE(testhome::WaitForFile(Home() / "first")) << first.Err();

    DockProcess second(args, secondOut.path, sameUser);
    ASSERT_EQ(second.Wait(), 1) << second.Err();
    EXPECT_NE(second.Err().find("a headless Dock of this user runs already"), std::string::npos)
        << second.Err();
    EXPECT_EQ(second.Out().find("loaded"), std::string::npos) << second.Out();

    first.Signal(SIGTERM);
    ASSERT_EQ(first.Wait(), 0) << first.Err();
    // A new file name is needed: "first" still exists from the first run and would prove nothing
    // about the third Dock.
    testhome::WriteList(ListKind::Startup, {ShellEntry("Up", "touch " + Home() / "third")});
    DockProcess third(args, thirdOut.path, sameUser);
    EXPECT_TRUE(testhome::WaitForFile(Home() / "third")) << third.Err();
    third.Signal(SIGTERM);
    EXPECT_EQ(third.Wait(), 0) << third.Err();
}

// The lock file outside a runtime folder sits in /tmp, which every user shares.
class DockLockFile : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = getenv("XDG_RUNTIME_DIR"))
            saved = old;
        unsetenv("XDG_RUNTIME_DIR");
        // This comes after unsetenv because the path depends on XDG_RUNTIME_DIR; it clears a file
        // left by an earlier process with the same pid.
        std::filesystem::remove(DockLockPath(key));
    }
    void TearDown() override {
        // Removed before the variable is restored, since afterwards DockLockPath would name a file
        // in the runtime folder and the one in /tmp would stay.
        std::filesystem::remove(DockLockPath(key));
        if (!saved.empty())
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    // The pid keeps test processes running side by side apart. For user 1000 and pid 4242 the file
    // is /tmp/dawnrun-dock-1000-test-4242.lock.
    const std::string key = "test-" + std::to_string(getpid());
    std::string saved;
};

TEST_F(DockLockFile, IsTheUsersOwnInTmpAndHeldOnce) {
    EXPECT_EQ(DockLockPath(key),
              "/tmp/dawnrun-dock-" + std::to_string(getuid()) + "-" + key + ".lock");
    std::unique_ptr<DockLock> held, again;
    std::string why;
    ASSERT_EQ(DockLock::Take(key, &held, &why), DockLock::Result::Held) << why;
    struct stat info {};
    ASSERT_EQ(stat(DockLockPath(key).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Both takers are in one process, so the lock must belong to its holder object; a lock owned
    // by the process as a whole would be granted again.
    EXPECT_EQ(DockLock::Take(key, &again, &why), DockLock::Result::TakenByAnother);
    EXPECT_EQ(again, nullptr);
    held.reset();
    EXPECT_EQ(DockLock::Take(key, &again, &why), DockLock::Result::Held) << why;
}

TEST_F(DockLockFile, AFilePlacedThereByAnotherIsNotUsed) {
    const std::string path = DockLockPath(key);
    const struct {
        const char* what;
        std::function<void()> place;
    } cases[] = {
        {"a link to a file of ours",
         [&] { std::filesystem::create_symlink("/etc/hostname", path); }},
        {"a file of another user",
         [&] {
             // The file must exist before it can be given away. Mode 0666 then lets everyone open
             // it, which leaves its owner as the ground for refusal.
             std::ofstream(path).put('x');
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
             chmod(path.c_str(), 0666);
         }},
        {"a folder", [&] { std::filesystem::create_directory(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a file of another user" && getuid() != 0)
            continue; // only root can give a file away
        // Clears what the case before placed, as creating a link fails on an existing path. For a
        // link this removes the link itself, not /etc/hostname.
        std::filesystem::remove(path);
        c.place();
        std::unique_ptr<DockLock> lock;
        std::string why;
        // Nobody holds a lock here, so the result must differ from TakenByAnother.
        EXPECT_EQ(DockLock::Take(key, &lock, &why), DockLock::Result::Failed);
        EXPECT_EQ(lock, nullptr);
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }
    std::filesystem::remove(path);
}

TEST(DockLockKey, AWaylandSocketNameMakesOneFileName) {
    EXPECT_EQ(WaylandDockLockKey("wayland-1"), "wayland-wayland-1");
    // Slashes become underscores, so a socket given by its full path still yields a single file
    // name and not a path through folders.
    EXPECT_EQ(WaylandDockLockKey("/run/user/1000/wayland-0"), "wayland-_run_user_1000_wayland-0");
}

} // namespace
