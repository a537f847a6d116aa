// Window waits on a private X server with no window manager: the program's own window
// (mapped after a while) is met; a window of some other program is not. Also what needs no
// compositor of the Wayland waits (WaylandWindowWaitTest.cpp runs inside one): how an app id
// names a program, and a compositor that is not there.
#include <gtest/gtest.h>

#include "DocksRun.h"
#include "PrivateServers.h"
#include "WaitHarness.h"
#include "display/headless/HeadlessDisplay.h"
#include "display/wayland/WaylandToplevelWatch.h"
#include "display/x11/X11Display.h"
#include "plugin/WaylandWindowWatcher.h"
#include "plugin/WindowWatcherFor.h"
#include "plugin/WindowWatcherNames.h"
#include "plugin/X11WindowWatcher.h"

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
        SetWindowWatcher(std::make_shared<X11WindowWatcher>(display));
    }
    void TearDown() override {
        SetWindowWatcher(nullptr);
        if (oldDisplay)
            setenv("DISPLAY", oldDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
        EndServer(server);
    }

    TempHome home;
    pid_t server = -1;
    std::string display;
    std::optional<std::string> oldDisplay;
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

TEST(WindowWatcherNames, OnlyAnX11BackendHasADisplayToWatch) {
    EXPECT_EQ(X11WindowWatcher::DisplayNameOf("X11 display :7"), ":7");
    EXPECT_EQ(X11WindowWatcher::DisplayNameOf("headless 1024x768"), "");
    EXPECT_EQ(X11WindowWatcher::DisplayNameOf("Wayland display wayland-1 1280x800"), "");
}

TEST_F(WindowWaits, EachDisplayGetsTheWatcherOfItsKind) {
    os::X11Display x11(display.c_str());
    EXPECT_NE(dynamic_cast<X11WindowWatcher*>(WindowWatcherFor(x11).get()), nullptr);
    os::HeadlessDisplay headless;
    EXPECT_EQ(WindowWatcherFor(headless), nullptr);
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
    SetWindowWatcher(std::make_shared<WaylandWindowWatcher>("dawnrun-test-no-compositor"));
    WaitWalk walk;
    walk.Run(
        {WaitWalk::Entry("Panel", WINDOW_MAPPER, "0", {"--wait", "window", "--timeout", "1"})});
    EXPECT_EQ(walk.log, (Log{"start Panel", "timed out Panel"}));
}

} // namespace
