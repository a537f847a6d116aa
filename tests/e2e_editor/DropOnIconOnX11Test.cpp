// Dropping programs onto the Dawnrun icon of the real Dock on a private X server, from a drag
// source of the test's own that speaks XDND as a file manager does: the quick-launch list
// takes them, its menu shows them at once and starts them, and a full list shows the
// ten-program alert. A list made while the Dock runs is in the menu as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "DockOnX11.h"
#include "DockSessionTest.h"
#include "Processes.h"
#include "SaveWatch.h"
#include "ScreenLayout.h"
#include "XSession.h"
#include "XdndSource.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
constexpr milliseconds WAIT = 20s;
constexpr milliseconds TOOL_WAIT = 10s;

class DropOnIconOnX11 : public DockSessionTest {
protected:
    DropOnIconOnX11() : DockSessionTest({"drop", "1024x768x24", false, {"xdotool"}}) {}

    void StartDock() {
        ASSERT_NO_FATAL_FAILURE(DockSessionTest::StartDock());
        icon = DockIconCenter(x.GetBox(strip));
    }
    std::string Quick() {
        std::string output;
        RunProgram({DAWNRUN_CLI_BINARY, "list", "quick"}, environment, TOOL_WAIT, &output);
        return output;
    }

    Spot icon;
};

TEST_F(DropOnIconOnX11, DroppedProgramsJoinTheMenuAtOnceAndAFullListSaysSo) {
    // Eight entries, numbered 0 to 7, leave exactly two free places, so the one drop of two files
    // fills the list to ten.
    for (int i = 0; i < 8; ++i)
        RunProgram({DAWNRUN_CLI_BINARY, "add", "quick", "P" + std::to_string(i), "/bin/true"},
                   environment, TOOL_WAIT);
    const std::string tool = MakeProgram("dropped-tool");
    const std::string entry = work + "/viewer.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Viewer\nExec="
                         << MakeProgram("viewer") << " %f\n";
    ASSERT_NO_FATAL_FAILURE(StartDock());
    // Set up after the eight adds and before the drop. The list's folder exists by now and is the
    // only one given, so the file already in it does not count as a save.
    SaveWatch saves({home + "/Settings/Dawnrun"}, "QuickLaunch");
    ASSERT_TRUE(saves.IsWatching());

    XdndSource source(x.GetDisplay());
    XdndSource::Outcome outcome = source.Drop(strip, icon.x, icon.y, {"text/uri-list"},
                                              "file://" + tool + "\r\nfile://" + entry + "\r\n");
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(outcome.finishedAccepted);
    // The save has to be seen before Quick() reads the list, or the old one could be compared.
    ASSERT_TRUE(saves.WaitForSave(WAIT)) << "the drop saved no quick-launch list";
    const std::string listed = Quick();
    // The new entries follow 0 to 7 as 8 and 9, in the order dropped. The desktop entry is stored
    // under its Name, with the program from Exec and without the `%f`.
    EXPECT_NE(
        listed.find("8\tdropped-tool\t" + tool + "\t\t\n9\tViewer\t" + work + "/viewer\t\t\n"),
        std::string::npos)
        << listed;

    // The menu has them without a reload: its last row starts the desktop entry's program.
    ASSERT_TRUE(RunProgram({"xdotool", "mousemove", std::to_string(icon.x), std::to_string(icon.y),
                            "click", "1"},
                           environment, TOOL_WAIT) == 0);
    std::optional<xcb_window_t> menu = x.WaitForPopup(WAIT);
    ASSERT_TRUE(menu) << "a left click opened no quick-launch menu";
    Screenshot("quick-menu-after-drop");
    // MenuRowCenter divides the menu's height by the number of labels, so this has to match the
    // rows really shown, in order.
    std::vector<std::string> labels = {"P0", "P1", "P2", "P3",           "P4",
                                       "P5", "P6", "P7", "dropped-tool", "Viewer"};
    // Index 9 is the tenth row: its centre lies nine and a half item heights below the menu's top
    // border.
    Spot last = MenuRowCenter(x.GetBox(*menu), labels, 9);
    ASSERT_TRUE(RunProgram({"xdotool", "mousemove", std::to_string(last.x), std::to_string(last.y),
                            "click", "1"},
                           environment, TOOL_WAIT) == 0);
    // The FIFO keeps the order of starts and /bin/true writes nothing to it, so "viewer" as the
    // first line also shows that dropped-tool was not started instead.
    EXPECT_EQ(started->ReadLine(WAIT), "viewer");

    // Full: nothing more is taken, and the alert says why.
    outcome = source.Drop(strip, icon.x, icon.y, {"text/uri-list"}, "file://" + tool + "\n");
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(x.WaitForTitle("Quick Launch", WAIT)) << "no ten-program alert";
    Screenshot("full-alert");
    const std::string full = Quick();
    // One line per entry: 8 added and 2 dropped make 10, and an eleventh would mean the full list
    // took the file.
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 10) << full;
}

TEST_F(DropOnIconOnX11, AListFirstMadeWhileTheDockRunsIsInTheMenu) {
    // A new user: no settings folder yet when the Dock starts; the first save makes it.
    ASSERT_NO_FATAL_FAILURE(StartDock());
    // Guards the premise: if starting the Dock made the folder, the case below would no longer be
    // tested.
    ASSERT_FALSE(std::filesystem::exists(home + "/Settings"));
    const std::string first = MakeProgram("first-program");
    // Returns once the tool has ended, so the list is written before the click. A timeout gives
    // nullopt, which is not equal to 0 and fails as well.
    ASSERT_EQ(
        RunProgram({DAWNRUN_CLI_BINARY, "add", "quick", "First", first}, environment, TOOL_WAIT),
        0);
    ASSERT_TRUE(RunProgram({"xdotool", "mousemove", std::to_string(icon.x), std::to_string(icon.y),
                            "click", "1"},
                           environment, TOOL_WAIT) == 0);
    std::optional<xcb_window_t> menu = x.WaitForPopup(WAIT);
    ASSERT_TRUE(menu) << "a left click opened no quick-launch menu";
    // With a single label the borders cancel out and the row's centre is the menu's: a menu 30
    // high is clicked 15 down.
    Spot row = MenuRowCenter(x.GetBox(*menu), {"First"}, 0);
    ASSERT_TRUE(RunProgram({"xdotool", "mousemove", std::to_string(row.x), std::to_string(row.y),
                            "click", "1"},
                           environment, TOOL_WAIT) == 0);
    EXPECT_EQ(started->ReadLine(WAIT), "first-program");
}

} // namespace
} // namespace e2e
