// The commands that ask the running Dock of this display to do something: they call its
// object on the session bus (dock/DockBusService.h) and wait for its answer, for at most
// CALL_DEADLINE.
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bus/DockBusName.h"
#include "cli/Commands.h"
#include "core/Translation.h"

namespace {

// The Dock answers at once (it hands the command on): a Dock that takes longer is stuck.
constexpr uint64_t CALL_DEADLINE = 5 * 1000000; // microseconds

// The Dock of the display this program runs on, chosen as the Dock chooses its display:
// Wayland when $WAYLAND_DISPLAY is set, else X11 when $DISPLAY is, else the headless Dock.
struct OwnDock {
    std::string busName;
    std::string display; // for messages: "the X11 display :0"
};

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

OwnDock FindOwnDock() {
    if (const char* wayland = Variable("WAYLAND_DISPLAY"))
        return {os::DockBusName(os::DockDisplayKind::Wayland, wayland),
                os::TrFormat("the Wayland display %s", wayland)};
    if (const char* x11 = Variable("DISPLAY"))
        return {os::DockBusName(os::DockDisplayKind::X11, x11),
                os::TrFormat("the X11 display %s", x11)};
    return {os::DockBusName(os::DockDisplayKind::Headless, ""), os::Tr("no display (headless)")};
}

bool MeansNoDock(const sd_bus_error& error) {
    return sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
}

using Arguments = std::function<int(sd_bus_message* call)>;

// Calls `member` of the Dock with the arguments `append` adds; returns 0 or throws CliError
// saying why not.
int CallDock(const char* member, const Arguments& append = {}) {
    OwnDock dock = FindOwnDock();
    sd_bus* bus = nullptr;
    int opened = sd_bus_open_user(&bus);
    if (opened < 0)
        throw CliError(EXIT_REFUSED, os::TrFormat("no Dock runs on %s: no session bus (%s)",
                                                  dock.display.c_str(), std::strerror(-opened)));
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result = sd_bus_message_new_method_call(bus, &call, dock.busName.c_str(), os::DOCK_BUS_PATH,
                                                os::DOCK_BUS_INTERFACE, member);
    if (result >= 0 && append)
        result = append(call);
    if (result >= 0)
        result = sd_bus_call(bus, call, CALL_DEADLINE, &error, &reply);
    std::string message;
    if (result < 0) {
        if (MeansNoDock(error))
            message = os::TrFormat("no Dock runs on %s (nothing owns %s on the session bus)",
                                   dock.display.c_str(), dock.busName.c_str());
        else if (sd_bus_error_is_set(&error))
            message = os::TrFormat("the Dock on %s refused: %s", dock.display.c_str(),
                                   error.message ? error.message : error.name);
        else
            message = os::TrFormat("cannot reach the Dock on %s: %s", dock.display.c_str(),
                                   std::strerror(-result));
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
    if (!message.empty())
        throw CliError(EXIT_REFUSED, message);
    return 0;
}

} // namespace

int MenuCommand(const CommandLineArgs& args) {
    const std::string which = args.GetOperand(0);
    if (which == "quick")
        return CallDock("ShowQuickMenu");
    if (which == "main")
        return CallDock("ShowMainMenu");
    throw CliError(EXIT_USAGE, os::TrFormat("no menu '%s': the menus are quick and main; see "
                                            "'dawnrun help menu'",
                                            which.c_str()));
}

int ReloadCommand(const CommandLineArgs&) {
    return CallDock("ReloadQuickLaunch");
}

int ShowCommand(const CommandLineArgs& args) {
    const std::string list = args.GetOperand(0);
    if (list != "startup" && list != "quick")
        throw CliError(EXIT_USAGE,
                       os::TrFormat("no list '%s': the lists are startup and quick", list.c_str()));
    return CallDock("OpenEditor", [&](sd_bus_message* call) {
        return sd_bus_message_append_basic(call, 's', list.c_str());
    });
}
