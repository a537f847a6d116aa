// The Dock on a real X server (the DISPLAY given, Xvfb under run.sh), timed by the server's
// own events:
//   first frame:   from starting `dawnrun-dock` to the first pixels it paints on the screen (a
//                  Damage notification on the root window), once per round, each round a
//                  fresh Dock;
//   click to main: the user's path, from an XTest press on the Dawnrun icon (the menu is
//                  closed) through the menu's mapping and a press on its item to the main
//                  of the program it starts (the child reports its first moment through a
//                  FIFO); beside it its two parts, the icon's press to the menu shown and
//                  the item's press to main.
// Usage: bench_xvfb RUNS ROUNDS. Prints Statistics.h's spread lines.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Load.h"
#include "ReportChannel.h"
#include "Statistics.h"
#include "launch/ListFile.h"

extern char** environ;

namespace {

// Where the Dawnrun icon sits on the strip, and where the menu's first item is below the
// point the menu opens at.
constexpr int ICON_X = 16, ICON_Y = 12;
constexpr int FIRST_ITEM_DX = 30, FIRST_ITEM_DY = 12;
constexpr uint8_t LEFT_BUTTON = 1;
// A menu that is not shown by then is not coming: the round is pressed again.
constexpr int MENU_DEADLINE_MS = 5000;

class Server {
public:
    Server() : connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection))
            throw std::runtime_error("cannot connect to the X server");
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                            nullptr));
        damageEvent = xcb_get_extension_data(connection, &xcb_damage_id)->first_event;
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        damage = xcb_generate_id(connection);
        xcb_damage_create(connection, damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(connection);
    }
    ~Server() { xcb_disconnect(connection); }

    // Forgets the damage so far, so that the next painting notifies again.
    void ClearDamage() {
        xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
        Sync();
        Drain();
    }
    // Blocks until the screen's pixels change.
    void WaitForDamage() {
        WaitFor([&](uint8_t type) { return type == damageEvent; }, -1);
    }
    // Waits up to `ms` for a window to be mapped; its position, or nothing.
    std::optional<std::pair<int, int>> WaitForMap(int ms) {
        if (!WaitFor([](uint8_t type) { return type == XCB_MAP_NOTIFY; }, ms))
            return std::nullopt;
        return lastMapped;
    }
    void Click(int x, int y) {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x),
                            int16_t(y), 0);
        xcb_test_fake_input(connection, XCB_BUTTON_PRESS, LEFT_BUTTON, XCB_CURRENT_TIME, root, 0, 0,
                            0);
        xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, LEFT_BUTTON, XCB_CURRENT_TIME, root, 0,
                            0, 0);
        xcb_flush(connection);
    }

private:
    void Sync() {
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            free(event);
    }
    // Reads events until `wanted` takes one; false when `ms` (-1: no limit) passed first.
    template <typename Wanted> bool WaitFor(Wanted wanted, int ms) {
        double deadline = NowMicroseconds() + ms * 1000.0;
        for (;;) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                if (xcb_connection_has_error(connection))
                    throw std::runtime_error("the X server went away");
                int left = ms < 0 ? -1 : int((deadline - NowMicroseconds()) / 1000.0);
                if (ms >= 0 && left <= 0)
                    return false;
                pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
                poll(&readable, 1, left);
                continue;
            }
            uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                auto* geometry = xcb_get_geometry_reply(
                    connection, xcb_get_geometry(connection, map->window), nullptr);
                if (geometry)
                    lastMapped = {geometry->x, geometry->y};
                free(geometry);
            }
            free(event);
            if (wanted(type))
                return true;
        }
    }

    xcb_connection_t* connection;
    xcb_window_t root = 0;
    xcb_damage_damage_t damage = 0;
    uint8_t damageEvent = 0;
    std::pair<int, int> lastMapped{0, 0};
};

pid_t StartDock(const std::string& home) {
    std::string dock = std::string(BENCH_BIN_DIR) + "/dawnrun-dock";
    std::vector<std::string> environment = {"HOME=" + home};
    for (char** entry = environ; *entry; ++entry) {
        if (strncmp(*entry, "HOME=", 5) != 0)
            environment.push_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char quiet[] = "--quiet";
    char* argv[] = {dock.data(), quiet, nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, dock.c_str(), nullptr, nullptr, argv, envp.data());
    return pid;
}

void StopDock(pid_t dock) {
    kill(dock, SIGTERM);
    waitpid(dock, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    int rounds = argc > 2 ? atoi(argv[2]) : 10;
    ReportChannel channel;
    std::string child = std::string(BENCH_BIN_DIR) + "/bench_child";
    const char* temporary = getenv("TMPDIR");
    std::string home =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/dawnrun-xvfb-XXXXXX";
    if (!mkdtemp(home.data()))
        return 1;
    setenv("HOME", home.c_str(), 1);
    SaveList(ListKind::QuickLaunch, {{"Child", child, channel.path}});
    Server server;

    Runs firstFrame(runs), clickToMain(runs), menuShown(runs), itemToMain(runs);
    Calm frameCalm(runs), clickCalm(runs);
    for (int run = 0; run < runs; ++run) {
        for (int round = 0; round < rounds; ++round) {
            server.ClearDamage();
            RoundLoad load;
            load.Begin();
            double begin = NowMicroseconds();
            pid_t dock = StartDock(home);
            server.WaitForDamage();
            firstFrame[run].push_back(NowMicroseconds() - begin);
            frameCalm[run].push_back(load.End());
            StopDock(dock);
        }
        pid_t dock = StartDock(home);
        server.WaitForMap(-1); // the strip
        // Until the plug-in's view is on the strip, a press opens nothing: the first start,
        // not timed, waits for that.
        std::optional<std::pair<int, int>> menu;
        while (!menu) {
            server.Click(ICON_X, ICON_Y);
            menu = server.WaitForMap(MENU_DEADLINE_MS);
        }
        server.Click(menu->first + FIRST_ITEM_DX, menu->second + FIRST_ITEM_DY);
        WaitUntilGone(pid_t(channel.Read().pid));
        for (int round = 0; round < rounds; ++round) {
            RoundLoad load;
            load.Begin();
            double begin = NowMicroseconds();
            server.Click(ICON_X, ICON_Y);
            menu = server.WaitForMap(MENU_DEADLINE_MS);
            if (!menu) {
                --round; // pressed before the last menu had gone: not the user's path
                continue;
            }
            double shown = NowMicroseconds();
            server.Click(menu->first + FIRST_ITEM_DX, menu->second + FIRST_ITEM_DY);
            ChildReport report = channel.Read();
            double reached = Microseconds(report.mainReached);
            clickToMain[run].push_back(reached - begin);
            menuShown[run].push_back(shown - begin);
            itemToMain[run].push_back(reached - shown);
            clickCalm[run].push_back(load.End());
            WaitUntilGone(pid_t(report.pid));
        }
        StopDock(dock);
    }
    PrintSpread("first_frame", SpreadOf(firstFrame, frameCalm));
    PrintSpread("click_to_main", SpreadOf(clickToMain, clickCalm));
    PrintSpread("icon_press_to_menu", SpreadOf(menuShown, clickCalm));
    PrintSpread("item_press_to_main", SpreadOf(itemToMain, clickCalm));
    return 0;
}
