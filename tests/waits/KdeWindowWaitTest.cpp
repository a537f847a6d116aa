// Window waits on KWin, through KDE's window list: run inside a private headless KWin by
// in_kwin_session.sh (every test here is skipped outside a Wayland session). A window counts
// by the pid of its client, the program's or one it started, else by its app id; windows
// there before the wait began never count.
#include <poll.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "CompositorWaits.h"
#include "DisplayWatchers.h"
#include "WaitHarness.h"
#include "display/wayland/WaylandToplevelWatch.h"
#include "launch/TestSupport.h"

namespace {

using Log = std::vector<std::string>;
using os::wayland::WaylandToplevelWatch;
using Windows = std::vector<WaylandToplevelWatch::Window>;

class KdeWindowWaits : public CompositorWindowWaits {};

TEST_F(KdeWindowWaits, TheWatchReportsThePidAndAppIdOfToplevelsShownAfterItBegan) {
    WaylandToplevelWatch first(nullptr, SecondsFromNow(20));
    pid_t before = StartStranger("org.example.Before", "0");
    Windows seen = WindowsSeen(first, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].appId, "org.example.Before");
    EXPECT_EQ(seen[0].pid, before);

    WaylandToplevelWatch second(nullptr, SecondsFromNow(20)); // "Before" is there already
    pid_t after = StartStranger("org.example.After", "0");
    seen = WindowsSeen(second, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].appId, "org.example.After");
    EXPECT_EQ(seen[0].pid, after);
    seen = WindowsSeen(first, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].appId, "org.example.After");
}

TEST_F(KdeWindowWaits, AWindowIsTheProgramsByItsPidOrElseByItsAppId) {
    // Started away from the program's processes (its own session, its parent gone), so that
    // only the app id, which names the script, ties the window to it.
    std::string launcher = home.path + "/kde-launcher.sh";
    std::string detachedPid = home.path + "/detached.pid";
    WriteFile(launcher,
              std::string("#!/bin/sh\n(setsid ") + TOPLEVEL_MAPPER +
                  " org.example.kde-launcher 200 & echo $! > " + detachedPid + ")\nexec sleep 60\n",
              0755);
    StartStranger("org.example.Stranger", "100"); // during the first wait: nobody's window
    WaitWalk walk;
    walk.Run({
        WaitWalk::Entry("Quiet", "/bin/sleep", "60", {"--wait", "window", "--timeout", "40"}),
        // The app id names none of the processes: the window's pid is the shell's child.
        WaitWalk::Entry("ByPid", "/bin/sh",
                        std::string("-c '") + TOPLEVEL_MAPPER + " org.example.Unnamed 200; true'",
                        {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("ByAppId", launcher, "", {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    std::ifstream pidFile(detachedPid);
    pid_t detached = 0;
    if (pidFile >> detached && detached > 0)
        kill(detached, SIGKILL);
    EXPECT_EQ(walk.log, (Log{"start Quiet", "timed out Quiet", "start ByPid", "met ByPid",
                             "start ByAppId", "met ByAppId", "start Next"}));
}

} // namespace
