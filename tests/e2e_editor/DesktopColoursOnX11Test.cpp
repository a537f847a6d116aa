// The desktop's dark preference as a user meets it: the real Dock on a private X server,
// dark when xsettingsd names a dark theme (its strip, its main menu and the start-up editor)
// and following the Settings portal of a private session bus, light again the moment the
// user asks for light.
//
// Repaints are awaited on the X server's own word: a DAMAGE object on each window reports
// every drawing into it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/damage.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "DockOnX11.h"
#include "Processes.h"
#include "ScreenLayout.h"
#include "XSession.h"
#include "colours/ColourServices.h"
#include "graphics/Palette.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using os::ColorScheme;

constexpr milliseconds WAIT = 20s;
constexpr milliseconds TOOL_WAIT = 10s;

const std::vector<std::string> MAIN_MENU = {"Website...",  "About...",           "", "Dawnrun:",
                                            "Settings...", "Launch all apps...", "", "QuickLaunch:",
                                            "Settings...", "Force reload..."};
constexpr int STARTUP_SETTINGS_ROW = 4;

uint32_t Rgb(const os::Color32_s& c) {
    return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// The top row of the strip's band: halfway between the scheme's shine and its window border.
uint32_t StripTop(ColorScheme scheme) {
    const os::Palette& p = os::GetPalette(scheme);
    const os::Color32_s shine = p[os::COL_SHINE], border = p[os::COL_NORMAL_WND_BORDER];
    return Rgb(os::Color32_s((shine.red + border.red) / 2, (shine.green + border.green) / 2,
                             (shine.blue + border.blue) / 2));
}

uint32_t MostCommon(const std::vector<uint32_t>& pixels) {
    std::map<uint32_t, int> counts;
    uint32_t most = 0;
    for (uint32_t pixel : pixels) {
        if (++counts[pixel] > counts[most])
            most = pixel;
    }
    return most;
}

// Reports drawing into windows (XDamage), on a connection of its own.
class DamageWatch {
public:
    explicit DamageWatch(const std::string& display) {
        connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection))
            return;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection, &xcb_damage_id);
        if (!extension || !extension->present)
            return;
        free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                            nullptr));
        firstEvent = extension->first_event;
        usable = true;
    }
    ~DamageWatch() { xcb_disconnect(connection); }
    bool IsUsable() const { return usable; }

    void Watch(xcb_window_t window) {
        xcb_damage_damage_t damage = xcb_generate_id(connection);
        xcb_damage_create(connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(connection);
    }
    // Waits until `holds` is true, looking again after each drawing into a watched window;
    // false at the deadline.
    bool WaitUntil(const std::function<bool()>& holds, milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!holds()) {
            if (!WaitForDamage(deadline))
                return holds();
        }
        return true;
    }

private:
    bool WaitForDamage(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                bool damaged = (event->response_type & 0x7f) == firstEvent + XCB_DAMAGE_NOTIFY;
                if (damaged) {
                    auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    // Reported again only after the damage so far is taken away.
                    xcb_damage_subtract(connection, notify->damage, XCB_NONE, XCB_NONE);
                    xcb_flush(connection);
                }
                free(event);
                if (damaged)
                    return true;
            }
            auto left = std::chrono::duration_cast<milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
            if (poll(&ready, 1, int(left.count())) <= 0)
                return false;
        }
    }

    xcb_connection_t* connection = nullptr;
    uint8_t firstEvent = 0;
    bool usable = false;
};

class DesktopColoursOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (FindProgram(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        if (!bus.IsRunning())
            GTEST_SKIP() << "no dbus-daemon to run";
        char pattern[] = "/tmp/dawnrun-e2e-colours-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        shots = std::string(DAWNRUN_BUILD_DIR) + "/screenshots/e2e_colours";
        std::filesystem::create_directories(shots);
        std::filesystem::create_directories(work + "/home/.config");
        std::string why;
        ASSERT_TRUE(x.Start("1280x800x24", &why)) << why;
        damage.emplace(x.GetDisplay());
        // GTK's settings of the user running the tests must not count: a home of its own.
        environment = EnvironmentWith(
            {"HOME=" + work + "/home", "XDG_CONFIG_HOME=" + work + "/home/.config",
             "DISPLAY=" + x.GetDisplay(), "DBUS_SESSION_BUS_ADDRESS=" + bus.GetAddress()});
    }

    void TearDown() override {
        StopDockOnX11(dock, work + "/dock.err");
        xsettings.reset();
        if (!work.empty())
            std::filesystem::remove_all(work);
    }

    // xsettingsd with `theme` as Net/ThemeName, once it owns the screen's settings.
    void ServeTheme(const std::string& theme) {
        if (FindProgram("xsettingsd").empty())
            GTEST_SKIP() << "xsettingsd is not installed";
        std::ofstream(work + "/xsettingsd.conf") << "Net/ThemeName \"" << theme << "\"\n";
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        xsettings = std::make_unique<Process>(
            std::vector<std::string>{"xsettingsd", "-c", work + "/xsettingsd.conf"}, environment,
            std::vector<Redirect>{{2, err[1]}});
        close(err[1]);
        LineReader said(err[0]);
        for (;;) {
            std::optional<std::string> line = said.ReadLine(WAIT);
            ASSERT_TRUE(line) << "xsettingsd did not take the screen's settings";
            if (line->find("Took ownership of selection") != std::string::npos)
                break;
        }
    }

    void StartDock() {
        std::string why;
        strip = StartDockOnX11(x, environment, work + "/dock.err", dock, dockOut, &why);
        ASSERT_TRUE(strip) << why;
        ASSERT_TRUE(damage->IsUsable()) << "the X server has no DAMAGE extension";
        damage->Watch(*strip);
    }

    // The band's top row at the strip's far end, away from the icon.
    uint32_t StripTopPixel() {
        WindowBox box = x.GetBox(*strip);
        std::vector<uint32_t> pixel = x.GetScreenPixels({box.x + box.width - 5, box.y, 1, 1});
        return pixel.empty() ? 0 : pixel[0];
    }
    bool StripShows(ColorScheme scheme) {
        return damage->WaitUntil([&] { return StripTopPixel() == StripTop(scheme); }, WAIT);
    }

    std::optional<xcb_window_t> OpenMainMenu() {
        Spot icon = DockIconCenter(x.GetBox(*strip));
        if (RunProgram({"xdotool", "mousemove", std::to_string(icon.x), std::to_string(icon.y),
                        "click", "3"},
                       environment, TOOL_WAIT) != 0)
            return std::nullopt;
        return x.WaitForPopup(WAIT);
    }
    uint32_t Background(xcb_window_t window) {
        return MostCommon(x.GetScreenPixels(x.GetBox(window)));
    }

    // A picture for people to look at: no check depends on it.
    void Screenshot(const std::string& name) { SaveScreenOfX11(x, environment, shots, name); }

    colours::PrivateBus bus; // without a portal unless a test starts one
    std::string work, shots;
    XSession x;
    std::vector<std::string> environment;
    std::unique_ptr<Process> xsettings;
    std::unique_ptr<Process> dock;
    std::optional<LineReader> dockOut; // kept open: the Dock must never write into a closed pipe
    std::optional<xcb_window_t> strip;
    std::optional<DamageWatch> damage; // on the server, once it runs
};

TEST_F(DesktopColoursOnX11, ADarkXSettingsThemeMakesTheStripMenusAndEditorsDark) {
    ASSERT_NO_FATAL_FAILURE(ServeTheme("Adwaita-dark"));
    ASSERT_NO_FATAL_FAILURE(StartDock());
    EXPECT_TRUE(StripShows(ColorScheme::Dark))
        << "the strip's band starts at " << std::hex << StripTopPixel();

    std::optional<xcb_window_t> menu = OpenMainMenu();
    ASSERT_TRUE(menu) << "a right click on the icon opened no menu";
    const os::Palette& dark = os::GetPalette(ColorScheme::Dark);
    EXPECT_EQ(Background(*menu), Rgb(dark[os::COL_MENU_BACKGROUND]));
    Screenshot("dark-menu");

    Spot settings = MenuRowCenter(x.GetBox(*menu), MAIN_MENU, STARTUP_SETTINGS_ROW);
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", std::to_string(settings.x),
                          std::to_string(settings.y), "click", "1"},
                         environment, TOOL_WAIT),
              0);
    std::optional<xcb_window_t> editor = x.WaitForTitle("Dawnrun Settings", WAIT);
    ASSERT_TRUE(editor) << "\"Settings...\" opened no window titled \"Dawnrun Settings\"";
    damage->Watch(*editor);
    // Mostly its list, on the text background; its corner is the window's own background.
    auto looksDark = [&] {
        WindowBox box = x.GetBox(*editor);
        std::vector<uint32_t> corner =
            x.GetScreenPixels({box.x + box.width - 3, box.y + box.height - 3, 1, 1});
        return Background(*editor) == Rgb(dark[os::COL_TEXT_BACKGROUND]) && !corner.empty() &&
               corner[0] == Rgb(dark[os::COL_NORMAL]);
    };
    EXPECT_TRUE(damage->WaitUntil(looksDark, WAIT))
        << "the editor's background is " << std::hex << Background(*editor);
    Screenshot("dark-editor");
}

TEST_F(DesktopColoursOnX11, TheStripAndMenusFollowThePortalLive) {
    // The theme's name is light; the portal decides.
    colours::Portal portal(1);
    ASSERT_TRUE(portal.IsReady());
    ASSERT_NO_FATAL_FAILURE(StartDock());
    EXPECT_TRUE(StripShows(ColorScheme::Dark))
        << "the strip's band starts at " << std::hex << StripTopPixel();
    std::optional<xcb_window_t> menu = OpenMainMenu();
    ASSERT_TRUE(menu) << "a right click on the icon opened no menu";
    damage->Watch(*menu);
    EXPECT_EQ(Background(*menu), Rgb(os::GetPalette(ColorScheme::Dark)[os::COL_MENU_BACKGROUND]));
    Screenshot("portal-dark");

    ASSERT_TRUE(portal.Change(2));
    EXPECT_TRUE(StripShows(ColorScheme::Light))
        << "the strip's band starts at " << std::hex << StripTopPixel();
    const uint32_t lightMenu = Rgb(os::GetPalette(ColorScheme::Light)[os::COL_MENU_BACKGROUND]);
    EXPECT_TRUE(damage->WaitUntil([&] { return Background(*menu) == lightMenu; }, WAIT))
        << "the open menu stayed " << std::hex << Background(*menu);
    Screenshot("portal-light");
}

} // namespace
} // namespace e2e
