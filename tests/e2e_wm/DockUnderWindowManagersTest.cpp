// The Dock as people run it: under openbox, fluxbox and xfwm4, and with no window manager.
// For each, on one X server: the strip along the top and then the bottom edge, full width,
// with a maximised xterm beside it; a menu that opens beside the strip and starts the item
// clicked; an editor and the About box that the window manager manages, as a window and a
// dialog, and closes; and the strip still at its edge after the window manager restarts
// and after another one replaces it. Then, on a screen that RandR resizes while the Dock
// runs, the strip at the new edge and width. On two RandR monitors, the strip and its strut
// on one monitor alone, and beside another panel (tint2, lxpanel) on the same edge.
//
// Input is real (xdotool); every wait re-checks on X events, Dock output or a FIFO line.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "PrivateBus.h"
#include "Processes.h"
#include "ScreenLayout.h"
#include "WmDesktop.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr milliseconds WAIT = 20s;
constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768, STRIP_HEIGHT = 30;
const std::vector<std::string> MAIN_MENU = {"Website...",  "About...",           "", "Dawnrun:",
                                            "Settings...", "Launch all apps...", "", "QuickLaunch:",
                                            "Settings...", "Force reload..."};
constexpr int ABOUT_ROW = 1, STARTUP_SETTINGS_ROW = 4;
const std::vector<std::string> QUICK_MENU = {"Editor", "Terminal"};

std::string Describe(const WindowBox& box) {
    std::ostringstream text;
    text << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
    return text.str();
}

bool operator==(const WindowBox& a, const WindowBox& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class DockUnderWindowManager : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xterm"})
            if (FindProgram(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        char pattern[] = "/tmp/dawnrun-e2e-wm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        home = work + "/home";
        for (const std::string& folder : {home, work + "/layout-home"})
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
        setenv("HOME", (work + "/layout-home").c_str(), 1);
        shots = std::string(DAWNRUN_BUILD_DIR) + "/screenshots/e2e_wm";
        std::filesystem::create_directories(shots);
        desktop = std::make_unique<WmDesktop>(GetParam(), ResizableScreen());
        if (!XineramaScreens().empty())
            desktop->UseXinerama(XineramaScreens());
        std::string why;
        if (!desktop->Start(ScreenSpec(), &why)) {
            if (why.find("not installed") != std::string::npos)
                GTEST_SKIP() << why;
            FAIL() << why;
        }
        environment = desktop->Environment({"HOME=" + home});
        started = LineReader::OpenFifo(work + "/started");
        ASSERT_TRUE(started.has_value());
        for (const std::string& name : {std::string("editor"), std::string("terminal")}) {
            const std::string label = name == "editor" ? "Editor" : "Terminal";
            ASSERT_EQ(RunProgram({DAWNRUN_CLI_BINARY, "add", "quick", label, "/bin/sh",
                                  "-c 'echo " + name + " > " + work + "/started'"},
                                 environment, WAIT),
                      0);
        }
    }

    void TearDown() override {
        StopDock();
        if (HasFailure()) {
            std::ifstream err(work + "/dock.err");
            std::cerr << "dock stderr:\n" << err.rdbuf() << "\n";
        }
        desktop.reset();
        EndLayoutDesktop();
        if (!work.empty())
            std::filesystem::remove_all(work);
    }

    virtual bool ResizableScreen() const { return false; }
    virtual std::vector<std::string> XineramaScreens() const { return {}; }
    virtual std::string ScreenSpec() const {
        return std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
    }

    void StartDock(const char* edge, const std::vector<std::string>& more = {}) {
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const int err =
            open((work + "/dock.err").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        std::vector<std::string> command{DAWNRUN_DOCK_BINARY, "--edge", edge, "--plugin",
                                         DAWNRUN_PLUGIN_FILE};
        command.insert(command.end(), more.begin(), more.end());
        dock = std::make_unique<Process>(command, environment,
                                         std::vector<Redirect>{{1, out[1]}, {2, err}});
        close(out[1]);
        close(err);
        dockOut.emplace(out[0]);
        for (;;) {
            std::optional<std::string> line = dockOut->ReadLine(WAIT);
            ASSERT_TRUE(line) << "the Dock did not say it runs on X11";
            if (line->rfind("dock: display: X11", 0) == 0)
                break;
        }
        std::optional<xcb_window_t> found;
        ASSERT_TRUE(desktop->WaitUntil(
            [&] { return (found = desktop->FindTitle("Dock")) && desktop->IsViewable(*found); },
            WAIT))
            << "the strip was never shown";
        strip = *found;
        desktop->Watch(strip);
        // A window manager places a window as it takes it over (WM_STATE): only then is
        // its place the one it chose.
        if (desktop->HasWindowManager()) {
            ASSERT_TRUE(desktop->WaitUntil(
                [&] { return !desktop->GetValues(strip, "WM_STATE").empty(); }, WAIT))
                << GetParam() << " never managed the strip";
        }
    }

    // A maximised terminal leaves the `reserved` rows along the strip's edge free: as wide as
    // the screen and as tall as it leaves room for. The screenshot is named for the edge and
    // `shot`, taken while the terminal is there.
    void ExpectMaximisedTerminalBeside(bool top, int reserved, const std::string& shot) {
        Process terminal({"xterm", "-T", "dawnrun-e2e-terminal"}, environment);
        std::optional<xcb_window_t> window = WaitForWindow("dawnrun-e2e-terminal");
        ASSERT_TRUE(window) << "xterm did not come up";
        desktop->Maximise(*window);
        WindowBox outer;
        EXPECT_TRUE(desktop->WaitUntil(
            [&] {
                outer = desktop->GetOuterBox(*window);
                // fluxbox keeps a toolbar of its own along the bottom.
                return outer.width >= SCREEN_WIDTH - 4 && outer.height >= SCREEN_HEIGHT / 2;
            },
            WAIT))
            << "xterm was not maximised: " << Describe(outer);
        if (top) {
            EXPECT_GE(outer.y, reserved) << "xterm covers the edge's bands: " << Describe(outer);
        } else {
            EXPECT_LE(outer.y + outer.height, SCREEN_HEIGHT - reserved)
                << "xterm covers the edge's bands: " << Describe(outer);
        }
        Screenshot(std::string(top ? "top" : "bottom") + shot);
    }

    void StopDock() {
        if (!dock)
            return;
        dock->Signal(SIGTERM);
        EXPECT_EQ(dock->Wait(WAIT), 0) << "the Dock did not end cleanly on SIGTERM";
        dock.reset();
        dockOut.reset();
    }

    static WindowBox StripPlace(bool top, int width = SCREEN_WIDTH, int height = SCREEN_HEIGHT) {
        return {0, top ? 0 : height - STRIP_HEIGHT, width, STRIP_HEIGHT};
    }

    // At its place and shown: a window manager that takes the strip over unmaps it for a
    // moment, and one that lost it would leave it unmapped where it belongs. After a window
    // manager (re)starts, also taken over by it: the strip the old one handed back to the
    // root is shown where it was before the new one has it, and the new one is not through
    // its start until it has.
    void ExpectStripAt(const WindowBox& wanted, const std::string& when, bool takenOver = false) {
        const auto there = [&] {
            return desktop->GetBox(strip) == wanted && desktop->IsViewable(strip) &&
                   (!takenOver || desktop->IsTakenOver(strip));
        };
        EXPECT_TRUE(desktop->WaitUntil(there, WAIT))
            << "the strip " << when << " is at " << Describe(desktop->GetBox(strip))
            << (desktop->IsViewable(strip) ? "" : ", hidden,")
            << (!takenOver || desktop->IsTakenOver(strip) ? "" : ", not taken over,") << " not "
            << Describe(wanted);
    }

    [[nodiscard]] bool Xdo(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const bool ok = RunProgram(command, environment, WAIT) == 0;
        if (!ok)
            ADD_FAILURE() << "xdotool " << arguments.front() << " failed";
        return ok;
    }
    [[nodiscard]] bool Click(const Spot& spot, int button = 1) {
        return Xdo({"mousemove", std::to_string(spot.x), std::to_string(spot.y), "click",
                    std::to_string(button)});
    }

    // Opens a menu on the icon; its box, or nothing.
    std::optional<WindowBox> OpenMenu(int button) {
        if (!Click(DockIconCenter(desktop->GetBox(strip)), button))
            return std::nullopt;
        std::optional<xcb_window_t> menu;
        if (!desktop->WaitUntil([&] { return bool(menu = desktop->FindPopup()); }, WAIT)) {
            ADD_FAILURE() << "a click on the icon opened no menu";
            return std::nullopt;
        }
        return desktop->GetBox(*menu);
    }

    // A window the Dock opened, by title, once the window manager shows it.
    std::optional<xcb_window_t> WaitForWindow(const std::string& title) {
        std::optional<xcb_window_t> found;
        const bool shown = desktop->WaitUntil(
            [&] {
                found = desktop->FindTitle(title);
                return found && desktop->IsViewable(*found) &&
                       (!desktop->HasWindowManager() ||
                        !desktop->GetValues(*found, "WM_STATE").empty());
            },
            WAIT);
        if (!shown)
            return std::nullopt;
        desktop->Watch(*found);
        return found;
    }

    void CloseThroughTheWindowManager(xcb_window_t window, const std::string& what) {
        desktop->Close(window);
        EXPECT_TRUE(desktop->WaitUntil([&] { return !desktop->IsViewable(window); }, WAIT))
            << "the " << what << " did not close";
    }

    void Screenshot(const std::string& name) {
        if (FindProgram("import").empty())
            return;
        const std::string path = shots + "/" + GetParam() + "-" + name + ".png";
        RunProgram({"import", "-window", "root", path}, environment, WAIT);
        std::cout << "[ screenshot ] " << path << "\n";
    }

    std::string work, home, shots;
    std::unique_ptr<WmDesktop> desktop;
    std::vector<std::string> environment;
    std::optional<LineReader> started;
    std::unique_ptr<Process> dock;
    std::optional<LineReader> dockOut;
    xcb_window_t strip = 0;
};

TEST_P(DockUnderWindowManager, StripMenusAndWindowsStayWhereTheyBelong) {
    for (bool top : {true, false}) {
        SCOPED_TRACE(top ? "strip along the top" : "strip along the bottom");
        ASSERT_NO_FATAL_FAILURE(StartDock(top ? "top" : "bottom"));
        ExpectStripAt(StripPlace(top), "as it starts");

        // A maximised terminal leaves the strip's band free.
        if (desktop->HasWindowManager()) {
            ASSERT_NO_FATAL_FAILURE(
                ExpectMaximisedTerminalBeside(top, STRIP_HEIGHT, "-maximised-xterm"));
        }

        // The quick-launch menu opens beside the strip, under (or over) the icon.
        std::optional<WindowBox> menu = OpenMenu(1);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->x, DockIconCenter(desktop->GetBox(strip)).x - 12);
        if (top) {
            EXPECT_EQ(menu->y, STRIP_HEIGHT) << Describe(*menu);
        } else {
            EXPECT_EQ(menu->y + menu->height, SCREEN_HEIGHT - STRIP_HEIGHT) << Describe(*menu);
        }
        ASSERT_TRUE(Click(MenuRowCenter(*menu, QUICK_MENU, 1)));
        std::optional<std::string> line = started->ReadLine(WAIT);
        EXPECT_EQ(line.value_or("nothing"), "terminal");

        if (top) {
            // An editor: a managed window with the Dawnrun icon, closed by the window manager.
            menu = OpenMenu(3);
            ASSERT_TRUE(menu);
            ASSERT_TRUE(Click(MenuRowCenter(*menu, MAIN_MENU, STARTUP_SETTINGS_ROW)));
            std::optional<xcb_window_t> editor = WaitForWindow("Dawnrun Settings");
            ASSERT_TRUE(editor) << "the start-up editor did not open";
            EXPECT_EQ(desktop->GetBytes(*editor, "WM_CLASS"),
                      std::string("dawnrun_settings\0dawnrun-dock\0", 30));
            EXPECT_EQ(desktop->GetValues(*editor, "_NET_WM_PID").size(), 1u);
            EXPECT_FALSE(desktop->GetBytes(*editor, "WM_CLIENT_MACHINE").empty());
            std::vector<uint32_t> icon = desktop->GetValues(*editor, "_NET_WM_ICON");
            ASSERT_GE(icon.size(), 2u) << "the editor has no icon";
            EXPECT_EQ(icon.size(), 2 + size_t(icon[0]) * icon[1]);
            EXPECT_THAT(desktop->GetAtomNames(*editor, "_NET_WM_WINDOW_TYPE"),
                        ::testing::ElementsAre("_NET_WM_WINDOW_TYPE_NORMAL"));
            if (desktop->HasWindowManager()) {
                EXPECT_GT(desktop->GetOuterBox(*editor).height, desktop->GetBox(*editor).height)
                    << "the editor has no title bar";
            }

            // The About box: a dialog of the strip that opened it.
            menu = OpenMenu(3);
            ASSERT_TRUE(menu);
            ASSERT_TRUE(Click(MenuRowCenter(*menu, MAIN_MENU, ABOUT_ROW)));
            std::optional<xcb_window_t> about = WaitForWindow("About Dawnrun...");
            ASSERT_TRUE(about) << "the About box did not open";
            EXPECT_THAT(desktop->GetAtomNames(*about, "_NET_WM_WINDOW_TYPE"),
                        ::testing::ElementsAre("_NET_WM_WINDOW_TYPE_DIALOG"));
            EXPECT_THAT(desktop->GetValues(*about, "WM_TRANSIENT_FOR"),
                        ::testing::ElementsAre(strip));
            EXPECT_FALSE(desktop->GetValues(*about, "_NET_WM_ICON").empty());
            Screenshot("editor-and-about");
            CloseThroughTheWindowManager(*about, "About box");
            CloseThroughTheWindowManager(*editor, "editor");

            // The window manager crashes and is started again, then another one takes over.
            if (desktop->HasWindowManager()) {
                ASSERT_TRUE(desktop->KillWindowManager())
                    << "the server did not clean up after the killed window manager";
                std::string why;
                ASSERT_TRUE(desktop->StartWindowManager(&why)) << why;
                ExpectStripAt(StripPlace(top), "after the window manager restarted", true);
                if (!desktop->GetReplacement().empty()) {
                    ASSERT_TRUE(desktop->Replace(&why)) << why;
                    ExpectStripAt(StripPlace(top), "after another window manager took over", true);
                }
            }
        }
        Screenshot(top ? "top" : "bottom");
        StopDock();
    }
}

// The same on a screen whose size the display settings change (RandR) while the Dock runs.
class DockOnAResizedScreen : public DockUnderWindowManager {
protected:
    bool ResizableScreen() const override { return true; }
};

TEST_P(DockOnAResizedScreen, StripFollowsTheScreenToItsNewEdge) {
    struct Size {
        int width, height;
    };
    // Smaller, then back: the strip must not keep the width or edge of the first size.
    const Size sizes[] = {{800, 600}, {SCREEN_WIDTH, SCREEN_HEIGHT}};
    for (bool top : {true, false}) {
        SCOPED_TRACE(top ? "strip along the top" : "strip along the bottom");
        ASSERT_NO_FATAL_FAILURE(StartDock(top ? "top" : "bottom"));
        ExpectStripAt(StripPlace(top), "as it starts");
        for (const Size& size : sizes) {
            std::string why;
            ASSERT_TRUE(desktop->ResizeScreen(size.width, size.height, &why)) << why;
            ExpectStripAt(StripPlace(top, size.width, size.height),
                          "after the screen became " + std::to_string(size.width) + "x" +
                              std::to_string(size.height));
        }
        StopDock();
    }
}

// Two monitors side by side, as RandR 1.5 has them: the primary 1280x800 on the left, a
// 1024x600 one on its right, on one X screen of 2304x800.
class DockOnTwoMonitors : public DockUnderWindowManager {
protected:
    static constexpr int WIDE = 2304, TALL = 800, LEFT_WIDTH = 1280, RIGHT_HEIGHT = 600;

    std::string ScreenSpec() const override {
        return std::to_string(WIDE) + "x" + std::to_string(TALL) + "x24";
    }

    void SetUp() override {
        DockUnderWindowManager::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (FindProgram("xrandr").empty())
            GTEST_SKIP() << "xrandr is not installed";
        // Xvfb's one output is "screen"; the left monitor takes it (and so replaces the
        // monitor RandR makes for it), the right one has none.
        ASSERT_TRUE(Xrandr({"--setmonitor", "*LEFT", "1280/338x800/211+0+0", "screen"}));
        ASSERT_TRUE(Xrandr({"--setmonitor", "RIGHT", "1024/270x600/158+1280+0", "none"}));
        std::string listed;
        ASSERT_EQ(RunProgram({"xrandr", "--listmonitors"}, environment, WAIT, &listed), 0);
        ASSERT_THAT(listed, ::testing::HasSubstr("Monitors: 2")) << listed;
    }

    [[nodiscard]] bool Xrandr(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xrandr"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram(command, environment, WAIT) == 0;
    }

    // _NET_WM_STRUT_PARTIAL: the rows reserved at the top or bottom, and their columns.
    void ExpectStrut(bool top, uint32_t rows, uint32_t first, uint32_t last,
                     const std::string& when) {
        std::vector<uint32_t> wanted(12, 0);
        wanted[top ? 2 : 3] = rows;
        wanted[top ? 8 : 10] = first;
        wanted[top ? 9 : 11] = last;
        EXPECT_TRUE(desktop->WaitUntil(
            [&] { return desktop->GetValues(strip, "_NET_WM_STRUT_PARTIAL") == wanted; }, WAIT))
            << "the strut " << when << " is "
            << ::testing::PrintToString(desktop->GetValues(strip, "_NET_WM_STRUT_PARTIAL"));
    }
};

TEST_P(DockOnTwoMonitors, StripStrutAndEditorKeepToThePrimaryMonitor) {
    for (bool top : {true, false}) {
        SCOPED_TRACE(top ? "strip along the top" : "strip along the bottom");
        ASSERT_NO_FATAL_FAILURE(StartDock(top ? "top" : "bottom"));
        ExpectStripAt(StripPlace(top, LEFT_WIDTH, TALL), "on the primary monitor");
        ExpectStrut(top, STRIP_HEIGHT, 0, LEFT_WIDTH - 1, "on the primary monitor");
        if (top) {
            // The editor is centred on the strip's monitor, not across the seam.
            std::optional<WindowBox> menu = OpenMenu(3);
            ASSERT_TRUE(menu);
            EXPECT_LT(menu->x + menu->width, LEFT_WIDTH) << Describe(*menu);
            ASSERT_TRUE(Click(MenuRowCenter(*menu, MAIN_MENU, STARTUP_SETTINGS_ROW)));
            std::optional<xcb_window_t> editor = WaitForWindow("Dawnrun Settings");
            ASSERT_TRUE(editor) << "the start-up editor did not open";
            WindowBox box = desktop->GetBox(*editor);
            // The window manager's frame may shift it by its border and title bar.
            EXPECT_NEAR(box.x + box.width / 2, LEFT_WIDTH / 2, 30) << Describe(box);
            EXPECT_NEAR(box.y + box.height / 2, TALL / 2, 40) << Describe(box);
            Screenshot("two-monitors-editor");
            CloseThroughTheWindowManager(*editor, "editor");
        }
        StopDock();
    }
}

TEST_P(DockOnTwoMonitors, StripGoesToTheMonitorNamedAndBackWhenItGoes) {
    ASSERT_NO_FATAL_FAILURE(StartDock("bottom", {"--monitor", "RIGHT"}));
    // The bottom of the smaller monitor, not of the screen.
    ExpectStripAt({LEFT_WIDTH, RIGHT_HEIGHT - STRIP_HEIGHT, WIDE - LEFT_WIDTH, STRIP_HEIGHT},
                  "on the monitor named");
    ExpectStrut(false, TALL - (RIGHT_HEIGHT - STRIP_HEIGHT), LEFT_WIDTH, WIDE - 1,
                "on the monitor named");
    std::optional<WindowBox> menu = OpenMenu(1);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->y + menu->height, RIGHT_HEIGHT - STRIP_HEIGHT) << Describe(*menu);
    EXPECT_GE(menu->x, LEFT_WIDTH) << Describe(*menu);
    ASSERT_TRUE(Click(MenuRowCenter(*menu, QUICK_MENU, 0)));
    EXPECT_EQ(started->ReadLine(WAIT).value_or("nothing"), "editor");
    Screenshot("two-monitors-right");

    ASSERT_TRUE(Xrandr({"--delmonitor", "RIGHT"}));
    ExpectStripAt(StripPlace(false, LEFT_WIDTH, TALL), "after its monitor went away");
    ExpectStrut(false, STRIP_HEIGHT, 0, LEFT_WIDTH - 1, "after its monitor went away");
    ASSERT_TRUE(Xrandr({"--setmonitor", "RIGHT", "1024/270x600/158+1280+0", "none"}));
    ExpectStripAt({LEFT_WIDTH, RIGHT_HEIGHT - STRIP_HEIGHT, WIDE - LEFT_WIDTH, STRIP_HEIGHT},
                  "once its monitor came back");
    StopDock();
}

TEST_P(DockOnTwoMonitors, AnUnknownMonitorIsSaidAndThePrimaryTaken) {
    ASSERT_NO_FATAL_FAILURE(StartDock("top", {"--monitor", "NOWHERE"}));
    ExpectStripAt(StripPlace(true, LEFT_WIDTH, TALL), "for a monitor that is not there");
    StopDock();
    std::ifstream err(work + "/dock.err");
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_THAT(text.str(), ::testing::HasSubstr("no monitor is called \"NOWHERE\""));
}

// The same two monitors as Xinerama screens of an Xephyr (which tells RandR of its first
// screen only): named XINERAMA-0 and XINERAMA-1.
class DockOnTwoXineramaScreens : public DockOnTwoMonitors {
protected:
    std::vector<std::string> XineramaScreens() const override { return {"1280x800", "1024x600"}; }
    void SetUp() override { DockUnderWindowManager::SetUp(); }
};

TEST_P(DockOnTwoXineramaScreens, StripAndStrutOnTheScreenNamed) {
    for (bool top : {true, false}) {
        SCOPED_TRACE(top ? "strip along the top" : "strip along the bottom");
        ASSERT_NO_FATAL_FAILURE(StartDock(top ? "top" : "bottom"));
        ExpectStripAt(StripPlace(top, LEFT_WIDTH, TALL), "on the first screen");
        ExpectStrut(top, STRIP_HEIGHT, 0, LEFT_WIDTH - 1, "on the first screen");
        StopDock();
    }
    ASSERT_NO_FATAL_FAILURE(StartDock("bottom", {"--monitor", "XINERAMA-1"}));
    ExpectStripAt({LEFT_WIDTH, RIGHT_HEIGHT - STRIP_HEIGHT, WIDE - LEFT_WIDTH, STRIP_HEIGHT},
                  "on the screen named");
    ExpectStrut(false, TALL - (RIGHT_HEIGHT - STRIP_HEIGHT), LEFT_WIDTH, WIDE - 1,
                "on the screen named");
    StopDock();
}

// Another panel on the same edge: tint2 along the top, lxpanel along the bottom. The strip
// goes next to it and reserves its own band beyond the panel's, and follows it.
class DockBesideAPanel : public DockUnderWindowManager {
protected:
    // Starts the panel along `top` or the bottom edge and waits until its strut is set;
    // the rows it reserves.
    int StartPanel(bool top) {
        const std::string program = top ? "tint2" : "lxpanel";
        if (FindProgram(program).empty()) {
            ADD_FAILURE() << program << " is not installed";
            return 0;
        }
        std::vector<std::string> command{program};
        if (top) {
            const std::string config = work + "/tint2rc";
            std::ofstream(config) << "panel_items = T\npanel_size = 100% 40\n"
                                     "panel_position = top center horizontal\n"
                                     "panel_layer = top\nstrut_policy = follow_size\n"
                                     "background_color = #c03030 100\npanel_background_id = 1\n";
            command.insert(command.end(), {"-c", config});
        }
        // lxpanel's own default profile: 26 rows along the bottom.
        panel = std::make_unique<Process>(command, environment);
        std::optional<xcb_window_t> found;
        uint32_t rows = 0;
        const bool up = desktop->WaitUntil(
            [&] {
                found = FindPanel();
                if (!found)
                    return false;
                std::vector<uint32_t> strut = desktop->GetValues(*found, "_NET_WM_STRUT_PARTIAL");
                rows = strut.size() == 12 ? strut[top ? 2 : 3] : 0;
                return rows > 0 && desktop->IsViewable(*found);
            },
            WAIT);
        if (!up) {
            ADD_FAILURE() << program << " never reserved its edge";
            return 0;
        }
        panelWindow = *found;
        return int(rows);
    }

    std::optional<xcb_window_t> FindPanel() const {
        for (const char* title : {"tint2", "panel", "lxpanel"}) {
            if (std::optional<xcb_window_t> window = desktop->FindTitle(title))
                if (!desktop->GetValues(*window, "_NET_WM_STRUT_PARTIAL").empty())
                    return window;
        }
        return std::nullopt;
    }

    void TearDown() override {
        StopDock();
        panel.reset();
        DockUnderWindowManager::TearDown();
    }

    std::unique_ptr<Process> panel;
    xcb_window_t panelWindow = 0;
};

TEST_P(DockBesideAPanel, BothStayVisibleAndAMaximisedWindowLeavesBothFree) {
    for (bool top : {true, false}) {
        SCOPED_TRACE(top ? "panel and strip along the top" : "panel and strip along the bottom");
        // Both orders: the panel there first, and one that comes while the strip is up.
        int panelRows = 0;
        if (top) {
            panelRows = StartPanel(top);
            ASSERT_GT(panelRows, 0);
            ASSERT_NO_FATAL_FAILURE(StartDock("top"));
        } else {
            ASSERT_NO_FATAL_FAILURE(StartDock("bottom"));
            ExpectStripAt(StripPlace(false), "before the panel came");
            panelRows = StartPanel(top);
            ASSERT_GT(panelRows, 0);
        }
        WindowBox beside{0, top ? panelRows : SCREEN_HEIGHT - panelRows - STRIP_HEIGHT,
                         SCREEN_WIDTH, STRIP_HEIGHT};
        ExpectStripAt(beside, "next to the panel");
        std::vector<uint32_t> strut = desktop->GetValues(strip, "_NET_WM_STRUT_PARTIAL");
        ASSERT_EQ(strut.size(), 12u);
        EXPECT_EQ(strut[top ? 2 : 3], uint32_t(panelRows + STRIP_HEIGHT))
            << "the strip does not reserve its band beyond the panel's";
        EXPECT_TRUE(desktop->IsViewable(panelWindow)) << "the panel is hidden";

        ASSERT_NO_FATAL_FAILURE(
            ExpectMaximisedTerminalBeside(top, panelRows + STRIP_HEIGHT, "-beside-a-panel"));
        // The panel ends: its band is free, and the strip takes the edge again.
        panel.reset();
        ExpectStripAt(StripPlace(top), "after the panel ended");
        StopDock();
    }
}

// The keyboard's way to the quick-launch menu, under each window manager as under none: the
// key a user binds to `dawnrun menu quick` opens the menu at the icon with the keyboard in it,
// whatever the window manager grabs and focuses, and its keys choose or close it. Keys are
// real (xdotool, to whatever has the keyboard); the pointer is never touched.
class DockKeysUnderWindowManager : public DockUnderWindowManager {
protected:
    void SetUp() override {
        DockUnderWindowManager::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The Dock's bus object is how the bound key reaches it: the window manager's own
        // session bus where it has one (xfwm4), else one of the test's.
        if (desktop->GetBusAddress().empty()) {
            if (FindProgram("dbus-daemon").empty())
                GTEST_SKIP() << "dbus-daemon is not installed";
            std::string why;
            ASSERT_TRUE(bus.Start(&why)) << why;
            environment = desktop->Environment(
                {"HOME=" + home, "DBUS_SESSION_BUS_ADDRESS=" + bus.GetAddress()});
        }
    }

    // What the bound key does; the menu it opened, once it has the keyboard.
    std::optional<xcb_window_t> BoundKey() {
        EXPECT_EQ(RunProgram({DAWNRUN_CLI_BINARY, "menu", "quick"}, environment, WAIT), 0);
        std::optional<xcb_window_t> menu;
        if (!desktop->WaitUntil([&] { return (menu = desktop->FindPopup()).has_value(); }, WAIT)) {
            ADD_FAILURE() << "the bound key opened no menu";
            return std::nullopt;
        }
        if (!desktop->WaitForKeyboardGrab(*menu, WAIT)) {
            ADD_FAILURE() << "the menu did not take the keyboard";
            return std::nullopt;
        }
        return menu;
    }

    PrivateBus bus;
};

TEST_P(DockKeysUnderWindowManager, TheBoundKeyOpensTheQuickMenuAndItsKeysChoose) {
    ASSERT_NO_FATAL_FAILURE(StartDock("top"));
    const struct {
        std::vector<std::string> keys;
        const char* started; // nullptr: the keys close the menu, starting nothing
    } cases[] = {
        {{"2"}, "terminal"},             // the entry's number
        {{"Return"}, "editor"},          // opened by a key, the first is highlighted
        {{"Down", "space"}, "terminal"}, // Space chooses as Return does
        {{"t", "Return"}, "terminal"},   // a typed letter goes to the entry it begins
        {{"Down", "Escape"}, nullptr},   // Escape closes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.front() + (c.keys.size() > 1 ? " " + c.keys.back() : ""));
        std::optional<xcb_window_t> menu = BoundKey();
        ASSERT_TRUE(menu);
        for (const std::string& key : c.keys) {
            ASSERT_EQ(RunProgram({"xdotool", "key", "--delay", "2", key}, environment, WAIT), 0)
                << key;
        }
        if (c.started) {
            EXPECT_EQ(started->ReadLine(WAIT).value_or("nothing"), c.started);
        }
        EXPECT_TRUE(desktop->WaitUntil([&] { return !desktop->IsViewable(*menu); }, WAIT))
            << "the menu stayed open";
    }
}

const auto WINDOW_MANAGERS = ::testing::Values("none", "openbox", "fluxbox", "xfwm4");
std::string NameOf(const testing::TestParamInfo<const char*>& info) {
    return info.param;
}
INSTANTIATE_TEST_SUITE_P(, DockUnderWindowManager, WINDOW_MANAGERS, NameOf);
INSTANTIATE_TEST_SUITE_P(, DockOnAResizedScreen, WINDOW_MANAGERS, NameOf);
INSTANTIATE_TEST_SUITE_P(, DockKeysUnderWindowManager, WINDOW_MANAGERS, NameOf);
INSTANTIATE_TEST_SUITE_P(, DockOnTwoMonitors, ::testing::Values("none", "openbox"), NameOf);
INSTANTIATE_TEST_SUITE_P(, DockOnTwoXineramaScreens, ::testing::Values("none"), NameOf);
INSTANTIATE_TEST_SUITE_P(, DockBesideAPanel, ::testing::Values("openbox", "xfwm4"), NameOf);

} // namespace
} // namespace e2e
