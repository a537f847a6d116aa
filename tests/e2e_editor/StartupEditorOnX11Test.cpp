// The start-up list editor as a user meets it: the real Dock on a private X server, its
// main menu opened on the icon, programs added through the file requester, a pause typed
// in, rows moved and removed, the window closed as a window manager closes it, and a
// start-up run that starts the programs in the order the editor left them.
//
// Input is real (xdotool). Positions come from the framework's own layout (ScreenLayout.h).
// Every wait is on the event itself: X events on the test's own connection, inotify on the
// list's folder, lines on the Dock's output and on a FIFO the started programs write into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "DockOnX11.h"
#include "Processes.h"
#include "SaveWatch.h"
#include "ScreenLayout.h"
#include "XSession.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Generous for the sanitizer builds; a passing run waits far less.
constexpr milliseconds WAIT = 20s;
constexpr milliseconds TOOL_WAIT = 10s;

const std::vector<std::string> MAIN_MENU = {"Website...",  "About...",           "", "Dawnrun:",
                                            "Settings...", "Launch all apps...", "", "QuickLaunch:",
                                            "Settings...", "Force reload..."};
constexpr int STARTUP_SETTINGS_ROW = 4;
constexpr int LAUNCH_ALL_ROW = 5;
constexpr int QUICK_SETTINGS_ROW = 8;

struct Entry {
    std::string name, path, parameter;
};

// How many pixels of an area differ from its most common colour (its background).
int Ink(const std::vector<uint32_t>& pixels) {
    std::map<uint32_t, int> counts;
    int most = 0;
    for (uint32_t pixel : pixels)
        most = std::max(most, ++counts[pixel]);
    return int(pixels.size()) - most;
}

// What `dawnrun list startup` prints into a pipe for these entries.
std::string Tsv(const std::vector<Entry>& entries) {
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i)
        text += std::to_string(i) + "\t" + entries[i].name + "\t" + entries[i].path + "\t" +
                entries[i].parameter + "\t\n"; // no options
    return text;
}

class StartupEditorOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (FindProgram(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        char pattern[] = "/tmp/dawnrun-e2e-editor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        home = work + "/home";
        for (const std::string& folder : {home, work + "/layout-home", work + "/programs"})
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
        // The editor laid out here reads its list from HOME: an empty folder of its own.
        setenv("HOME", (work + "/layout-home").c_str(), 1);
        shots = std::string(DAWNRUN_BUILD_DIR) + "/screenshots/e2e_editor";
        std::filesystem::create_directories(shots);

        std::string why;
        ASSERT_TRUE(x.Start("1280x800x24", &why)) << why;
        environment = EnvironmentWith({"HOME=" + home, "DISPLAY=" + x.GetDisplay()});
        started = LineReader::OpenFifo(work + "/started");
        ASSERT_TRUE(started.has_value());
        saves = std::make_unique<SaveWatch>(
            std::vector<std::string>{home, home + "/Settings", home + "/Settings/Dawnrun"},
            "Dawnrun");
        ASSERT_TRUE(saves->IsWatching());
        ASSERT_NO_FATAL_FAILURE(StartDock());
    }

    void TearDown() override {
        StopDockOnX11(dock, work + "/dock.err");
        EndLayoutDesktop();
        if (!work.empty())
            std::filesystem::remove_all(work);
    }

    void StartDock() {
        std::string why;
        std::optional<xcb_window_t> strip =
            StartDockOnX11(x, environment, work + "/dock.err", dock, dockOut, &why);
        ASSERT_TRUE(strip) << why;
        icon = DockIconCenter(x.GetBox(*strip));
    }

    [[nodiscard]] bool Xdo(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const std::optional<int> status = RunProgram(command, environment, TOOL_WAIT);
        if (status != 0)
            ADD_FAILURE() << "xdotool " << arguments.front() << " failed";
        return status == 0;
    }
    [[nodiscard]] bool Click(const Spot& spot, int button = 1) {
        return Xdo({"mousemove", std::to_string(spot.x), std::to_string(spot.y), "click",
                    std::to_string(button)});
    }
    [[nodiscard]] bool Type(const std::string& text) {
        return Xdo({"type", "--delay", "2", "--", text});
    }
    [[nodiscard]] bool ClickAndType(const Spot& spot, const std::string& text) {
        return Click(spot) && Type(text);
    }

    // Opens the main menu on the icon and picks one of its rows.
    [[nodiscard]] bool ChooseFromMainMenu(int row) {
        if (!Click(icon, 3))
            return false;
        const std::optional<xcb_window_t> menu = x.WaitForPopup(WAIT);
        if (!menu) {
            ADD_FAILURE() << "a right click on the icon opened no menu";
            return false;
        }
        return Click(MenuRowCenter(x.GetBox(*menu), MAIN_MENU, row));
    }

    // The start-up list as the command-line tool reads it.
    std::string ListedStartup() {
        std::string output;
        const std::optional<int> status =
            RunProgram({DAWNRUN_CLI_BINARY, "list", "startup"}, environment, TOOL_WAIT, &output);
        return status == 0 ? output : "dawnrun list startup failed";
    }

    // A picture for people to look at: no check depends on it.
    void Screenshot(const std::string& name) { SaveScreenOfX11(x, environment, shots, name); }

    // A program that reports its start with its name on the FIFO.
    std::string MakeProgram(const std::string& name) {
        const std::string path = work + "/programs/" + name;
        std::ofstream(path) << "#!/bin/sh\necho " << name << " > " << work << "/started\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string work, home, shots;
    XSession x;
    std::vector<std::string> environment;
    std::optional<LineReader> started;
    std::unique_ptr<SaveWatch> saves;
    std::unique_ptr<Process> dock;
    std::optional<LineReader> dockOut; // kept open: the Dock must never write into a closed pipe
    Spot icon;
};

TEST_F(StartupEditorOnX11, EditsTheListAndTheNextRunFollowsIt) {
    // 1. The main menu's start-up "Settings..." opens the editor.
    ASSERT_TRUE(ChooseFromMainMenu(STARTUP_SETTINGS_ROW));
    const std::optional<xcb_window_t> editor = x.WaitForTitle("Dawnrun Settings", WAIT);
    ASSERT_TRUE(editor) << "\"Settings...\" opened no window titled \"Dawnrun Settings\"";
    const ControlMap controls = MapStartupEditor(x.GetBox(*editor));
    for (const char* view : {"LaunchList", "TextAddApp", "TextAddParm", "ButtonAdd", "ButtonUp",
                             "ButtonDown", "ButtonRemove"})
        ASSERT_TRUE(controls.Has(view)) << view << " is not in " << controls.Describe();
    const Spot nameField = controls.Center("TextAddApp");
    const Spot parameterField = controls.Center("TextAddParm");
    const Spot findAndAdd = controls.Center("ButtonAdd");
    auto row = [&](int index) { return controls.RowCenter("LaunchList", index); };

    // "Del" in the empty table changes nothing and so writes nothing. Every command that
    // changes the list saves it, so each one below is awaited by the save it makes.
    ASSERT_TRUE(Click(controls.Center("ButtonRemove")));
    EXPECT_EQ(ListedStartup(), "");
    Screenshot("editor-default-size");

    // 2. and 3. Programs through the file requester, a pause typed in.
    std::vector<Entry> expected;
    std::optional<ControlMap> requesterControls;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        SCOPED_TRACE(name);
        const std::string program = MakeProgram(name);
        ASSERT_TRUE(ClickAndType(nameField, name));
        ASSERT_TRUE(Click(findAndAdd));
        const std::optional<xcb_window_t> requester = x.WaitForTitle("Open File", WAIT);
        ASSERT_TRUE(requester) << "\"Find & Add\" opened no file requester";
        if (!requesterControls)
            requesterControls = MapFileRequester(x.GetBox(*requester));
        ASSERT_TRUE(requesterControls->Has("PathField")) << requesterControls->Describe();
        ASSERT_TRUE(Click(requesterControls->Center("PathField")));
        ASSERT_TRUE(Xdo({"key", "ctrl+a"}));
        ASSERT_TRUE(Type(program));
        // Typing took long enough for the requester to have painted; the picture is only
        // for people, so nothing waits for that.
        if (expected.empty())
            Screenshot("file-requester");
        ASSERT_TRUE(Xdo({"key", "Return"}));
        ASSERT_TRUE(saves->WaitForSave(WAIT)) << "choosing " << program << " saved nothing";
        expected.push_back({name, program, ""});
        EXPECT_EQ(ListedStartup(), Tsv(expected));
        EXPECT_TRUE(x.WaitForGone(*requester, WAIT)) << "the requester stayed after the choice";
    }
    ASSERT_TRUE(ClickAndType(nameField, "Delay"));
    ASSERT_TRUE(ClickAndType(parameterField, "1"));
    ASSERT_TRUE(Click(findAndAdd));
    ASSERT_TRUE(saves->WaitForSave(WAIT)) << "the pause entry was not saved";
    expected.push_back({"Delay", "", "1"});
    EXPECT_EQ(ListedStartup(), Tsv(expected));

    // Reordering and removing: each button acts on the row clicked before it.
    const Entry alpha = expected[0], beta = expected[1], gamma = expected[2], pause = expected[3];
    const struct {
        int row;
        const char* button;
        std::vector<Entry> after;
    } edits[] = {
        {3, "ButtonUp", {alpha, beta, pause, gamma}},
        {0, "ButtonDown", {beta, alpha, pause, gamma}},
        {1, "ButtonRemove", {beta, pause, gamma}},
        {1, "ButtonDown", {beta, gamma, pause}},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(std::string(edit.button) + " on row " + std::to_string(edit.row));
        ASSERT_TRUE(Click(row(edit.row)));
        ASSERT_TRUE(Click(controls.Center(edit.button)));
        ASSERT_TRUE(saves->WaitForSave(WAIT)) << edit.button << " did not save the list";
        EXPECT_EQ(ListedStartup(), Tsv(edit.after));
    }
    expected = edits[std::size(edits) - 1].after;
    // The last command was handled after the paint that "Del" caused had gone out to the X
    // server, and moved no row out of the table, so it shows the three rows left and
    // nothing below them.
    for (int i = 0; i <= 3; ++i) {
        const std::vector<uint32_t> strip =
            x.GetScreenPixels(controls.FirstCellStrip("LaunchList", i));
        ASSERT_FALSE(strip.empty());
        if (i < 3)
            EXPECT_GT(Ink(strip), 0) << "row " << i << " shows no name";
        else
            EXPECT_EQ(Ink(strip), 0) << "the row removed is still shown";
    }
    Screenshot("editor-edited");

    // 4. Closed as a window manager closes it: it goes, and the list stays as saved.
    x.AskToClose(*editor);
    EXPECT_TRUE(x.WaitForGone(*editor, WAIT)) << "the editor did not close";
    EXPECT_EQ(ListedStartup(), Tsv(expected));

    // 5. "Launch all apps..." starts the programs in the edited order, Alpha no longer.
    ASSERT_TRUE(ChooseFromMainMenu(LAUNCH_ALL_ROW));
    for (const char* name : {"Beta", "Gamma"}) {
        const std::optional<std::string> line = started->ReadLine(WAIT);
        ASSERT_TRUE(line) << name << " was not started";
        EXPECT_EQ(*line, name);
    }
}

// Xvfb runs no window manager, so nothing but the Dock's own window system stands between the
// request and the editor; the editor gets no input first (a click into it would hide a close
// request that only arrives once the window has been touched).
TEST_F(StartupEditorOnX11, EachEditorFromTheMainMenuClosesOnTheFirstRequest) {
    const struct {
        int row;
        const char* title;
    } editors[] = {{STARTUP_SETTINGS_ROW, "Dawnrun Settings"},
                   {QUICK_SETTINGS_ROW, "Quick Launch Settings"}};
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.title);
        ASSERT_TRUE(ChooseFromMainMenu(editor.row));
        const std::optional<xcb_window_t> window = x.WaitForTitle(editor.title, WAIT);
        ASSERT_TRUE(window) << "\"Settings...\" opened no window titled " << editor.title;
        x.AskToClose(*window);
        EXPECT_TRUE(x.WaitForGone(*window, WAIT)) << "the editor did not close";
    }
}

} // namespace
} // namespace e2e
