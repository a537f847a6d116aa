// The Dock as people run it: under openbox, fluxbox and xfwm4, and with no window manager.
// For each, on one X server: the strip along the top and then the bottom edge, full width,
// with a maximised xterm beside it; a menu that opens beside the strip and starts the item
// clicked; an editor and the About box that the window manager manages, as a window and a
// dialog, and closes; and the strip still at its edge after the window manager restarts
// and after another one replaces it. Then, on a screen that RandR resizes while the Dock
// runs, the strip at the new edge and width.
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
        std::string why;
        if (!desktop->Start(
                std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24", &why)) {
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

    void StartDock(const char* edge) {
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const int err =
            open((work + "/dock.err").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        dock =
            std::make_unique<Process>(std::vector<std::string>{DAWNRUN_DOCK_BINARY, "--edge", edge,
                                                               "--plugin", DAWNRUN_PLUGIN_FILE},
                                      environment, std::vector<Redirect>{{1, out[1]}, {2, err}});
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
            Process terminal({"xterm", "-T", "dawnrun-e2e-terminal"}, environment);
            std::optional<xcb_window_t> window = WaitForWindow("dawnrun-e2e-terminal");
            ASSERT_TRUE(window) << "xterm did not come up";
            desktop->Maximise(*window);
            // Maximised: as wide as the screen and as tall as it leaves room for.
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
                EXPECT_GE(outer.y, STRIP_HEIGHT) << "xterm covers the strip: " << Describe(outer);
            } else {
                EXPECT_LE(outer.y + outer.height, SCREEN_HEIGHT - STRIP_HEIGHT)
                    << "xterm covers the strip: " << Describe(outer);
            }
            Screenshot(std::string(top ? "top" : "bottom") + "-maximised-xterm");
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
                      std::string("dawnrun_settings\0dock\0", 22));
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

const auto WINDOW_MANAGERS = ::testing::Values("none", "openbox", "fluxbox", "xfwm4");
std::string NameOf(const testing::TestParamInfo<const char*>& info) {
    return info.param;
}
INSTANTIATE_TEST_SUITE_P(, DockUnderWindowManager, WINDOW_MANAGERS, NameOf);
INSTANTIATE_TEST_SUITE_P(, DockOnAResizedScreen, WINDOW_MANAGERS, NameOf);

} // namespace
} // namespace e2e
