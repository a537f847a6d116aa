// Window waits on a private X server with no window manager: the program's own window
// (mapped after a while) is met; a window of some other program is not.
#include <gtest/gtest.h>

#include "PrivateServers.h"
#include "WaitHarness.h"
#include "dock/DockProcess.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"
#include "launch/TestSupport.h"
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

TEST_F(WindowWaits, WithoutAWatcherTheWaitIsItsTimeout) {
    SetWindowWatcher(nullptr); // as on a headless Dock or in `dawnrun run`
    WaitWalk walk;
    walk.Run(
        {WaitWalk::Entry("Panel", WINDOW_MAPPER, "0", {"--wait", "window", "--timeout", "1"})});
    EXPECT_EQ(walk.log, (Log{"start Panel", "timed out Panel"}));
}

TEST_F(WindowWaits, TheDocksRunWaitsForTheFirstProgramsWindow) {
    // As a new user would set it up: the second program waits for the first one's window.
    LaunchEntry panel =
        WaitWalk::Entry("Panel", WINDOW_MAPPER, "300", {"--wait", "window", "--timeout", "600"});
    SaveList(ListKind::Startup, {panel, {"Next", "/bin/true", ""}});
    MakePrivateFolders(home.State());
    std::string folder = home.path;
    dockprocess::DockProcess dock({"--quiet", "--plugin", DAWNRUN_PLUGIN_FILE}, folder);
    std::vector<std::string> seen;
    bool done = WaitForRecord(home.State(), [&](const std::vector<RecordEvent>& events) {
        seen.clear();
        for (const RecordEvent& event : events) {
            if (event.kind == RecordEventKind::Start || event.kind == RecordEventKind::WaitMet ||
                event.kind == RecordEventKind::WaitTimedOut)
                seen.push_back(std::string(RecordEventWord(event.kind)) + " " + event.name.str());
        }
        return seen.size() >= 3;
    });
    ASSERT_TRUE(done) << dock.Err();
    EXPECT_EQ(seen, (std::vector<std::string>{"start Panel", "wait-met Panel", "start Next"}));
    dock.Signal(SIGTERM);
    dock.Wait();
    for (const RecordEvent& event : ReadRecord()) {
        if (event.kind == RecordEventKind::Start && event.name == "Panel")
            kill(-event.pid, SIGKILL); // its process group
    }
}

TEST(X11WindowWatcherNames, OnlyAnX11BackendHasADisplayToWatch) {
    EXPECT_EQ(X11WindowWatcher::DisplayNameOf("X11 display :7"), ":7");
    EXPECT_EQ(X11WindowWatcher::DisplayNameOf("headless 1024x768"), "");
}

} // namespace
