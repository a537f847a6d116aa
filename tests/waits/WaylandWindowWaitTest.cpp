// Window waits on a real Wayland compositor: run inside a private headless sway session by
// in_sway_session.sh (every test here is skipped outside one). A window counts by its app id,
// which must name the program; windows there before the wait began never count.
#include <poll.h>

#include <chrono>

#include <gtest/gtest.h>

#include "CompositorWaits.h"
#include "DisplayWatchers.h"
#include "DocksRun.h"
#include "WaitHarness.h"
#include "display/wayland/WaylandDisplay.h"
#include "display/wayland/WaylandToplevelWatch.h"
#include "launch/TestSupport.h"

namespace {

using Log = std::vector<std::string>;
using os::wayland::WaylandToplevelWatch;

// The app ids `watch` reports until it has reported `count`, or the deadline.
Log AppIdsSeen(WaylandToplevelWatch& watch, size_t count) {
    Log seen;
    for (const WaylandToplevelWatch::Window& window : WindowsSeen(watch, count))
        seen.push_back(window.appId);
    return seen;
}

class WaylandWindowWaits : public CompositorWindowWaits {};

TEST_F(WaylandWindowWaits, TheWatchReportsOnlyToplevelsThatAppearAfterItBegan) {
    WaylandToplevelWatch first(nullptr, SecondsFromNow(20));
    StartStranger("org.example.Before", "0");
    ASSERT_EQ(AppIdsSeen(first, 1), Log{"org.example.Before"});
    WaylandToplevelWatch second(nullptr, SecondsFromNow(20)); // "Before" is there already
    StartStranger("org.example.After", "0");
    EXPECT_EQ(AppIdsSeen(second, 1), Log{"org.example.After"});
    EXPECT_EQ(AppIdsSeen(first, 1), Log{"org.example.After"});
}

TEST_F(WaylandWindowWaits, ACompositorsDisplayOffersWatchesOfItsToplevels) {
    const char* socket = getenv("WAYLAND_DISPLAY");
    os::WaylandDisplay display(socket);
    EXPECT_EQ(display.GetAddress().kind, os::DisplayKind::Wayland);
    EXPECT_EQ(display.GetAddress().name, socket);
    EXPECT_EQ(display.GetSocketName(), socket);
    std::shared_ptr<os::TopLevelWatcher> watcher = display.GetTopLevelWatcher();
    ASSERT_NE(watcher, nullptr);
    os::TopLevelWatchStart start = watcher->Watch(SecondsFromNow(20));
    ASSERT_NE(start.watch, nullptr);
    EXPECT_EQ(start.unseen, os::TopLevelWatchStart::Unseen::None);
    EXPECT_EQ(start.why, "");
    StartStranger("org.example.Watched", "0");
    std::vector<os::TopLevelWindow> seen;
    auto deadline = SecondsFromNow(20);
    while (seen.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{start.watch->GetFd(), POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) != 1)
            break;
        seen = start.watch->TakeNewWindows(deadline);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].names, std::vector<std::string>{"org.example.Watched"});
}

TEST_F(WaylandWindowWaits, TheProgramsFirstWindowIsMet) {
    WaitWalk walk;
    walk.Run({
        // Through the shell: the app id names the program the shell started.
        WaitWalk::Entry("Panel", "/bin/sh",
                        std::string("-c '") + TOPLEVEL_MAPPER +
                            " org.example.Toplevel_Mapper 200; true'",
                        {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Direct", TOPLEVEL_MAPPER, "toplevel_mapper 100",
                        {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log,
              (Log{"start Panel", "met Panel", "start Direct", "met Direct", "start Next"}));
}

TEST_F(WaylandWindowWaits, AWindowOfAnotherProgramIsNotMet) {
    // Shown during the wait, but its app id names no process of the entry's.
    WaylandToplevelWatch witness(nullptr, SecondsFromNow(20));
    StartStranger("org.example.Stranger", "500");
    WaitWalk walk;
    walk.Run(
        {WaitWalk::Entry("Quiet", "/bin/sleep", "60", {"--wait", "window", "--timeout", "40"})});
    EXPECT_EQ(walk.log, (Log{"start Quiet", "timed out Quiet"}));
    EXPECT_EQ(AppIdsSeen(witness, 1), Log{"org.example.Stranger"});
}

TEST_F(WaylandWindowWaits, TheDocksRunWaitsForTheFirstProgramsWindow) {
    LaunchEntry panel = WaitWalk::Entry("Panel", TOPLEVEL_MAPPER, "org.example.toplevel_mapper 300",
                                        {"--wait", "window", "--timeout", "600"});
    std::string err;
    // The session's runtime folder, where the compositor's socket is.
    EXPECT_EQ(DocksFirstStartsAndWaits(
                  home, panel, {std::string("XDG_RUNTIME_DIR=") + getenv("XDG_RUNTIME_DIR")}, err),
              (Log{"start Panel", "wait-met Panel", "start Next"}))
        << err;
}

} // namespace
