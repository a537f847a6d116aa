// Window waits on a private X server with no window manager: the program's own window
// (mapped after a while) is met; a window of some other program is not. Also what needs no
// compositor of the Wayland waits (WaylandWindowWaitTest.cpp runs inside one): how an app id
// names a program, and a compositor that is not there.
#include <gtest/gtest.h>

#include "DisplayWatchers.h"
#include "DocksRun.h"
#include "PrivateServers.h"
#include "SilentServers.h"
#include "WaitHarness.h"
#include "cli/CliRunner.h"
#include "display/headless/HeadlessDisplay.h"
#include "display/wayland/WaylandToplevelWatch.h"
#include "display/x11/X11Display.h"
#include "display/x11/X11WindowWatch.h"
#include "launch/RunRecorder.h"
#include "plugin/WindowWatcherNames.h"

namespace {

using Log = std::vector<std::string>;

class WindowWaits : public testing::Test {
protected:
    void SetUp() override {
        std::string number;
        server = StartAndReadLine(
            {"Xvfb", "-displayfd", "FD", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, "FD",
            number);
        if (server < 0 || number.empty())
            GTEST_SKIP() << "no Xvfb to run";
        display = ":" + number;
        if (const char* old = getenv("DISPLAY"))
            oldDisplay = old;
        setenv("DISPLAY", display.c_str(), 1); // for the programs the walk starts
        // Not in a Wayland session, whatever the one running the tests is.
        if (const char* old = getenv("WAYLAND_DISPLAY"))
            oldWayland = old;
        unsetenv("WAYLAND_DISPLAY");
        SetWindowWatcher(X11Watcher(display));
    }
    void TearDown() override {
        SetWindowWatcher(nullptr);
        if (oldDisplay)
            setenv("DISPLAY", oldDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (oldWayland)
            setenv("WAYLAND_DISPLAY", oldWayland->c_str(), 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        EndServer(server);
    }

    TempHome home;
    pid_t server = -1;
    std::string display;
    std::optional<std::string> oldDisplay, oldWayland;
};

TEST_F(WindowWaits, TheProgramsFirstWindowIsMet) {
    WaitWalk walk;
    walk.Run({
        // Through the shell, which starts the program as its child.
        WaitWalk::Entry("Panel", "/bin/sh", std::string("-c '") + WINDOW_MAPPER + " 200; true'",
                        {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Direct", WINDOW_MAPPER, "100", {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log,
              (Log{"start Panel", "met Panel", "start Direct", "met Direct", "start Next"}));
}

TEST_F(WindowWaits, ProgramsWhoseWindowsNameNoPidAreMet) {
    // xlogo, like every Xt program, sets no _NET_WM_PID. The second hands its window to a
    // process of its own session, no longer its child (as a program that asks a running
    // instance to open it does): only the window's class names it then.
    if (access("/usr/bin/xlogo", X_OK) != 0)
        GTEST_SKIP() << "no xlogo (x11-apps) to run";
    std::string handOff = home.path + "/dawnrun-test-panel";
    WriteFile(handOff, "#!/bin/sh\nsetsid -f xlogo -name dawnrun-test-panel\nexec sleep 60\n",
              0755);
    WaitWalk walk;
    walk.Run({
        WaitWalk::Entry("Logo", "/usr/bin/xlogo", "", {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("HandOff", handOff, "", {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log,
              (Log{"start Logo", "met Logo", "start HandOff", "met HandOff", "start Next"}));
}

TEST_F(WindowWaits, AProgramThatEndsWithoutAWindowEndsItsWaitAtOnce) {
    WaitWalk walk;
    walk.Run({
        WaitWalk::Entry("Fails", "/bin/false", "", {"--wait", "window", "--timeout", "600"}),
        // A launcher that ends at once, leaving the program it started: the wait goes on.
        WaitWalk::Entry("Launcher", "/bin/sh", std::string("-c '(") + WINDOW_MAPPER + " 300 &)'",
                        {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log, (Log{"start Fails", "not met Fails: ended before a window appeared",
                             "start Launcher", "met Launcher", "start Next"}));
}

TEST_F(WindowWaits, AStoppedDisplayHoldsTheDocksRunNoLongerThanTheTimeout) {
    // The Dock is up on the display when the first entry stops its server: the next
    // entry's wait then meets a display that takes in connections and never answers.
    std::string stop = "-c 'kill -STOP " + std::to_string(server) + "'";
    std::string err;
    std::vector<RecordEvent> events = DocksRecordOf(
        home,
        {WaitWalk::Entry("Fails", "/bin/false", "", {"--wait", "window", "--timeout", "60"}),
         {"Stopper", "/bin/sh", stop},
         WaitWalk::Entry("Panel", "/bin/sleep", "60", {"--wait", "window", "--timeout", "2"}),
         {"Next", "/bin/true", ""}},
        {},
        [](const std::vector<RecordEvent>& events) { return StartsAndWaits(events).size() >= 6; },
        err, [&] { kill(server, SIGCONT); });
    kill(server, SIGCONT);
    EXPECT_EQ(StartsAndWaits(events), (Log{"start Fails", "wait-timeout Fails", "start Stopper",
                                           "start Panel", "wait-timeout Panel", "start Next"}))
        << err;
    for (const RecordEvent& event : events) {
        if (event.kind != RecordEventKind::WaitTimedOut)
            continue;
        if (event.name == "Panel") {
            EXPECT_LE(event.value, 3000) << "the wait held the run past its timeout and a second";
        } else {
            EXPECT_EQ(event.text, "ended before a window appeared");
        }
    }
    CliResult status = RunCli({"status"}, &home);
    EXPECT_NE(status.out.find("ended before a window appeared"), std::string::npos) << status.out;
}

TEST_F(WindowWaits, UnderACompositorWithoutAToplevelListOnlyX11ProgramsAreMet) {
    // GNOME shows the Dock through X11; a Wayland program's window is not on that display.
    std::string socket = home.path + "/listless-wayland";
    ListlessCompositor compositor(socket);
    ASSERT_TRUE(compositor.Serves());
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    WaitWalk walk;
    walk.Run({
        WaitWalk::Entry("X11", WINDOW_MAPPER, "100", {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Native", "/bin/sleep", "60", {"--wait", "window", "--timeout", "1"}),
    });
    EXPECT_EQ(walk.log, (Log{"start X11", "met X11", "start Native",
                             "not met Native: window waits cannot be met on this desktop"}));
}

TEST_F(WindowWaits, AWindowOfAnotherProgramIsNotMet) {
    // Started by the test, not by the entry: its window is no window of the entry's.
    pid_t stranger = StartProgram({WINDOW_MAPPER, "100"});
    WaitWalk walk;
    walk.Run(
        {WaitWalk::Entry("Quiet", "/bin/sleep", "60", {"--wait", "window", "--timeout", "6"})});
    kill(-stranger, SIGKILL);
    EXPECT_EQ(walk.log, (Log{"start Quiet", "timed out Quiet"}));
}

TEST_F(WindowWaits, ADisplayThatGoesAwayMidWaitHoldsTheRunNoLongerThanItsTimeout) {
    WaitWalk walk;
    walk.Run({
        // Ends the X server the wait watches, and lives on.
        WaitWalk::Entry("Ender", "/bin/sh",
                        "-c 'kill -TERM " + std::to_string(server) + "; exec sleep 60'",
                        {"--wait", "window", "--timeout", "2"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log, (Log{"start Ender", "timed out Ender", "start Next"}));
}

TEST_F(WindowWaits, WithoutAWatcherTheWaitIsItsTimeout) {
    SetWindowWatcher(nullptr); // as on a headless Dock or in `dawnrun run`
    WaitWalk walk;
    walk.Run(
        {WaitWalk::Entry("Panel", WINDOW_MAPPER, "0", {"--wait", "window", "--timeout", "1"})});
    EXPECT_EQ(walk.log, (Log{"start Panel", "timed out Panel"}));
}

TEST_F(WindowWaits, TheDocksRunWaitsForTheFirstProgramsWindow) {
    LaunchEntry panel =
        WaitWalk::Entry("Panel", WINDOW_MAPPER, "300", {"--wait", "window", "--timeout", "600"});
    std::string err;
    EXPECT_EQ(DocksFirstStartsAndWaits(home, panel, {}, err),
              (Log{"start Panel", "wait-met Panel", "start Next"}))
        << err;
}

TEST_F(WindowWaits, EachDisplayOffersTheWatchesOfItsKind) {
    os::X11Display x11(display.c_str());
    EXPECT_EQ(x11.GetAddress().kind, os::DisplayKind::X11);
    EXPECT_EQ(x11.GetAddress().name, display);
    os::HeadlessDisplay headless;
    EXPECT_EQ(headless.GetAddress().kind, os::DisplayKind::Headless);
    EXPECT_EQ(headless.GetTopLevelWatcher(), nullptr);
    EXPECT_EQ(DisplayWindowWatcher::For(headless.GetTopLevelWatcher()), nullptr);

    // What goes unseen, and what the log hears of it, by display and session.
    std::string listless = home.path + "/listless-wayland";
    ListlessCompositor compositor(listless);
    ASSERT_TRUE(compositor.Serves());
    using Unseen = os::TopLevelWatchStart::Unseen;
    const std::string noList = "the Wayland compositor keeps no list of toplevels";
    struct Case {
        const char* what;
        std::shared_ptr<os::TopLevelWatcher> watcher;
        const char* waylandDisplay; // the session's; null: not a Wayland session
        bool watches;
        Unseen unseen;
        std::string why; // "?": anything but empty
    };
    const Case cases[] = {
        {"X11 alone", x11.GetTopLevelWatcher(), nullptr, true, Unseen::None, ""},
        {"X11 under a compositor without a list", x11.GetTopLevelWatcher(), listless.c_str(), true,
         Unseen::WaylandClients, noList},
        {"X11 with a stale WAYLAND_DISPLAY", x11.GetTopLevelWatcher(), "dawnrun-test-no-compositor",
         true, Unseen::None, ""},
        {"X11 that has gone", std::make_shared<os::x11::X11TopLevelWatcher>(":65000"), nullptr,
         false, Unseen::None, ""},
        {"a compositor without a list",
         std::make_shared<os::wayland::WaylandTopLevelWatcher>(listless), nullptr, false,
         Unseen::All, noList},
        {"no compositor",
         std::make_shared<os::wayland::WaylandTopLevelWatcher>("dawnrun-test-no-compositor"),
         nullptr, false, Unseen::None, "?"},
    };
    for (const Case& c : cases) {
        if (c.waylandDisplay)
            setenv("WAYLAND_DISPLAY", c.waylandDisplay, 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        os::TopLevelWatchStart start = c.watcher->Watch(SecondsFromNow(20));
        EXPECT_EQ(start.watch != nullptr, c.watches) << c.what;
        EXPECT_EQ(start.unseen, c.unseen) << c.what;
        if (c.why == "?")
            EXPECT_FALSE(start.why.empty()) << c.what;
        else
            EXPECT_EQ(start.why, c.why) << c.what;
    }
    unsetenv("WAYLAND_DISPLAY");
}

TEST_F(WindowWaits, UnderACompositorWithoutAListTheWaitsSaySoOnce) {
    // GNOME: the Dock on XWayland sees the X11 programs' windows, never the Wayland ones'.
    std::string listless = home.path + "/listless-wayland";
    ListlessCompositor compositor(listless);
    ASSERT_TRUE(compositor.Serves());
    setenv("WAYLAND_DISPLAY", listless.c_str(), 1);
    SetWindowWatcher(X11Watcher(display)); // one watcher for the run, as the Dock's
    testing::internal::CaptureStderr();
    WaitWalk walk;
    walk.Run({
        WaitWalk::Entry("Panel", WINDOW_MAPPER, "0", {"--wait", "window", "--timeout", "600"}),
        WaitWalk::Entry("Quiet", "/bin/sleep", "60", {"--wait", "window", "--timeout", "1"}),
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(walk.log, (Log{"start Panel", "met Panel", "start Quiet",
                             "not met Quiet: window waits cannot be met on this desktop"}));
    const std::string told = "Dawnrun: window waits see only X11 programs here: the Wayland "
                             "compositor keeps no list of toplevels\n";
    EXPECT_EQ(err.find(told), err.rfind(told)) << err;
    EXPECT_NE(err.find(told), std::string::npos) << err;
}

TEST(WindowWatcherNames, AnAppIdNamesTheProgramOrOneItStarted) {
    struct Case {
        const char* appId;
        std::vector<std::string> names;
        bool namesProgram;
    };
    const Case cases[] = {
        {"foot", {"sh", "foot"}, true},
        {"Foot", {"foot"}, true},                       // case is ignored
        {"org.gnome.Nautilus", {"nautilus"}, true},     // reverse-domain form
        {"org.example.Panel.desktop", {"panel"}, true}, // a desktop ID
        {"my-panel", {"bash", "my-panel.sh"}, true},    // a script's name
        {"firefox", {"sh", "sleep"}, false},            // some other program
        {"org.gnome", {"org"}, false},                  // only the last part counts
        {"", {"foot"}, false},
        {"foot", {""}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowNameNamesProgram(c.appId, c.names), c.namesProgram) << c.appId;
}

TEST_F(WindowWaits, WithoutAToplevelListTheWaitIsItsTimeout) {
    // A compositor that is not there stands for one that keeps no list (GNOME, KDE).
    EXPECT_THROW(os::wayland::WaylandToplevelWatch("dawnrun-test-no-compositor", SecondsFromNow(5)),
                 std::runtime_error);
    SetWindowWatcher(WaylandWatcher("dawnrun-test-no-compositor"));
    WaitWalk walk;
    walk.Run(
        {WaitWalk::Entry("Panel", WINDOW_MAPPER, "0", {"--wait", "window", "--timeout", "1"})});
    EXPECT_EQ(walk.log, (Log{"start Panel", "timed out Panel"}));
}

TEST(SilentDisplays, AWaitOnADisplayThatNeverAnswersEndsAtItsTimeout) {
    TempHome home;
    int number = 0;
    SilentSocket x11 = SilentSocket::ForXDisplay(number);
    std::string wayland = home.path + "/silent-wayland";
    SilentSocket compositor(ListenAt(wayland));
    ASSERT_TRUE(x11.Listens() && compositor.Listens());
    std::string display = ":" + std::to_string(number);
    EXPECT_THROW(os::x11::X11WindowWatch(display.c_str(), SecondsFromNow(1)), std::runtime_error);
    EXPECT_THROW(os::wayland::WaylandToplevelWatch(wayland.c_str(), SecondsFromNow(1)),
                 std::runtime_error);
    std::shared_ptr<WindowWatcher> watchers[] = {X11Watcher(display), WaylandWatcher(wayland)};
    for (const std::shared_ptr<WindowWatcher>& watcher : watchers) {
        SetWindowWatcher(watcher);
        WaitWalk walk;
        walk.Run(
            {WaitWalk::Entry("Panel", "/bin/sleep", "60", {"--wait", "window", "--timeout", "2"}),
             WaitWalk::Entry("Next", "/bin/true", "", {})});
        EXPECT_EQ(walk.log, (Log{"start Panel", "timed out Panel", "start Next"}));
    }
    SetWindowWatcher(nullptr);
}

TEST(SilentDisplays, ACompositorWithoutAToplevelListSaysWindowWaitsCannotBeMet) {
    TempHome home;
    std::string socket = home.path + "/listless-wayland";
    ListlessCompositor compositor(socket);
    ASSERT_TRUE(compositor.Serves());
    EXPECT_THROW(os::wayland::WaylandToplevelWatch(socket.c_str(), SecondsFromNow(20)),
                 os::wayland::WaylandToplevelWatch::NoToplevelList);
    SetWindowWatcher(WaylandWatcher(socket));
    WaitWalk walk;
    walk.Run(
        {WaitWalk::Entry("Panel", "/bin/sleep", "60", {"--wait", "window", "--timeout", "1"}),
         WaitWalk::Entry("Other", "/bin/sleep", "60", {"--wait", "window", "--timeout", "1"})});
    SetWindowWatcher(nullptr);
    EXPECT_EQ(walk.log,
              (Log{"start Panel", "not met Panel: window waits cannot be met on this desktop",
                   "start Other", "not met Other: window waits cannot be met on this desktop"}));
}

TEST(SilentDisplays, CheckAndStatusSayWhenTheDesktopShowsNoWindows) {
    // As the Dock records a window wait on a compositor that keeps no list of toplevels.
    TempHome home;
    LaunchEntry panel =
        WaitWalk::Entry("Panel", "/bin/sleep", "60", {"--wait", "window", "--timeout", "2"});
    SaveList(ListKind::Startup, {panel});
    MakePrivateFolders(home.State());
    {
        RunRecorder recorder("startup", "dock");
        recorder.RecordPlanned("0", "Panel");
        recorder.RecordWait("0", "Panel", 1, false, 2 * MICROSECONDS_PER_SECOND,
                            WINDOW_WAITS_UNSEEN);
        recorder.RecordEnd(true);
    }
    const char* words = "window waits cannot be met on this desktop";
    CliResult check = RunCli({"check"}, &home);
    EXPECT_NE(check.out.find(words), std::string::npos) << check.out;
    CliResult status = RunCli({"status"}, &home);
    EXPECT_NE(status.out.find(words), std::string::npos) << status.out;
}

} // namespace
