// The calls to the running Dock of this display: its object on the session bus
// (dock/DockBusService.h), waited for CALL_DEADLINE at most. In the session module.
#include "cli/DockCall.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bus/DockBusName.h"
#include "core/Translation.h"

namespace {

// The Dock answers at once (it hands the command on): a Dock that takes longer is stuck.
constexpr uint64_t CALL_DEADLINE = 5 * 1000000; // microseconds

// A Dock this program may mean: the one of its Wayland display, else (a Dock that went to
// XWayland, where the compositor offers no layer shell) the one of its X11 display, else the
// headless one, tried in that order, as the Dock itself chooses its display.
struct OwnDock {
    std::string busName;
    std::string display; // for messages: "the X11 display :0"
};

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::vector<OwnDock> OwnDocks() {
    std::vector<OwnDock> docks;
    if (const char* wayland = Variable("WAYLAND_DISPLAY"))
        docks.push_back({os::DockBusName(os::DockDisplayKind::Wayland, wayland),
                         os::TrFormat("the Wayland display %s", wayland)});
    if (const char* x11 = Variable("DISPLAY"))
        docks.push_back({os::DockBusName(os::DockDisplayKind::X11, x11),
                         os::TrFormat("the X11 display %s", x11)});
    if (docks.empty())
        docks.push_back(
            {os::DockBusName(os::DockDisplayKind::Headless, ""), os::Tr("no display (headless)")});
    return docks;
}

bool MeansNoDock(const sd_bus_error& error) {
    return sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
}

enum class CallResult { Done, NoDock, Failed };

// Calls `member` of the Dock that owns `dock`'s name; `why` says why it failed.
CallResult CallOne(sd_bus* bus, const OwnDock& dock, const char* member, const char* argument,
                   std::string* why) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result = sd_bus_message_new_method_call(bus, &call, dock.busName.c_str(), os::DOCK_BUS_PATH,
                                                os::DOCK_BUS_INTERFACE, member);
    if (result >= 0 && argument)
        result = sd_bus_message_append_basic(call, 's', argument);
    if (result >= 0)
        result = sd_bus_call(bus, call, CALL_DEADLINE, &error, &reply);
    CallResult outcome = CallResult::Done;
    if (result < 0 && MeansNoDock(error)) {
        outcome = CallResult::NoDock;
    } else if (result < 0) {
        outcome = CallResult::Failed;
        *why = sd_bus_error_is_set(&error)
                   ? os::TrFormat("the Dock on %s refused: %s", dock.display.c_str(),
                                  error.message ? error.message : error.name)
                   : os::TrFormat("cannot reach the Dock on %s: %s", dock.display.c_str(),
                                  std::strerror(-result));
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return outcome;
}

// "the X11 display :0 (nothing owns org.dawnrun.Dock.x11_0 on the session bus)", one such
// part for each Dock tried.
std::string NoDockOn(const std::vector<OwnDock>& docks) {
    std::string text;
    for (const OwnDock& dock : docks) {
        if (!text.empty())
            text += os::Tr(" or ");
        text += os::TrFormat("%s (nothing owns %s on the session bus)", dock.display.c_str(),
                             dock.busName.c_str());
    }
    return os::TrFormat("no Dock runs on %s", text.c_str());
}

} // namespace

DockCallOutcome CallDockOverBus(const char* member, const char* argument) {
    const std::vector<OwnDock> docks = OwnDocks();
    sd_bus* bus = nullptr;
    int opened = sd_bus_open_user(&bus);
    if (opened < 0)
        return {false,
                os::TrFormat("no Dock runs on %s: no session bus (%s)",
                             docks.front().display.c_str(), std::strerror(-opened)),
                true};
    std::string why;
    CallResult result = CallResult::NoDock;
    for (const OwnDock& dock : docks) {
        result = CallOne(bus, dock, member, argument, &why);
        if (result != CallResult::NoDock)
            break;
    }
    sd_bus_flush_close_unref(bus);
    if (result == CallResult::NoDock)
        return {false, NoDockOn(docks), true};
    if (result == CallResult::Failed)
        return {false, why};
    return {true, ""};
}
