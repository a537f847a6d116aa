// The commands that ask the running Dock of this display to do something: they call its
// object on the session bus (dock/DockBusService.h) and wait for its answer, for at most
// CALL_DEADLINE. `edit` runs the editor as a program of its own where no Dock runs.
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bus/DockBusName.h"
#include "cli/Commands.h"
#include "core/ProgramFolder.h"
#include "core/Translation.h"

namespace {

// The Dock answers at once (it hands the command on): a Dock that takes longer is stuck.
constexpr uint64_t CALL_DEADLINE = 5 * 1000000; // microseconds

// The list editors as a program of their own, in dawnrun's own folder.
constexpr const char* EDITOR_PROGRAM = "dawnrun-editor";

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

using Arguments = std::function<int(sd_bus_message* call)>;

enum class CallResult { Done, NoDock, Failed };

// Calls `member` of the Dock that owns `dock`'s name; `why` says why it failed.
CallResult CallOne(sd_bus* bus, const OwnDock& dock, const char* member, const Arguments& append,
                   std::string* why) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result = sd_bus_message_new_method_call(bus, &call, dock.busName.c_str(), os::DOCK_BUS_PATH,
                                                os::DOCK_BUS_INTERFACE, member);
    if (result >= 0 && append)
        result = append(call);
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

// Calls `member` of this display's Dock with the arguments `append` adds. Done, or NoDock
// when none runs there (also without a session bus, said in `why`), or Failed saying why.
CallResult CallAnyDock(const char* member, const Arguments& append, std::string* why) {
    const std::vector<OwnDock> docks = OwnDocks();
    sd_bus* bus = nullptr;
    int opened = sd_bus_open_user(&bus);
    if (opened < 0) {
        *why = os::TrFormat("no Dock runs on %s: no session bus (%s)",
                            docks.front().display.c_str(), std::strerror(-opened));
        return CallResult::NoDock;
    }
    CallResult result = CallResult::NoDock;
    for (const OwnDock& dock : docks) {
        result = CallOne(bus, dock, member, append, why);
        if (result != CallResult::NoDock)
            break;
    }
    sd_bus_flush_close_unref(bus);
    if (result == CallResult::NoDock)
        *why = NoDockOn(docks);
    return result;
}

// The same, returning 0 or throwing CliError saying why not.
int CallDock(const char* member, const Arguments& append = {}) {
    std::string why;
    if (CallAnyDock(member, append, &why) != CallResult::Done)
        throw CliError(EXIT_REFUSED, why);
    return 0;
}

// "startup" or "quick", the operand of show and edit.
std::string ListOperand(const CommandLineArgs& args) {
    const std::string list = args.GetOperand(0);
    if (list != "startup" && list != "quick")
        throw CliError(EXIT_USAGE,
                       os::TrFormat("no list '%s': the lists are startup and quick", list.c_str()));
    return list;
}

Arguments AppendList(const std::string& list) {
    return [list](sd_bus_message* call) {
        return sd_bus_message_append_basic(call, 's', list.c_str());
    };
}

// Becomes the editor program beside this one (the same bin folder, installed or built), so
// that whoever started `dawnrun edit` waits for the editor's window. Returns only by
// throwing.
[[noreturn]] void BecomeEditor(const std::string& list) {
    std::string folder = os::RunningProgramFolder();
    std::string program = (folder.empty() ? "." : folder) + "/" + EDITOR_PROGRAM;
    std::fflush(nullptr);
    execl(program.c_str(), program.c_str(), list.c_str(), static_cast<char*>(nullptr));
    throw CliError(EXIT_REFUSED,
                   os::TrFormat("no Dock runs here, and its editor %s cannot be started: %s",
                                program.c_str(), std::strerror(errno)));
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
    return CallDock("OpenEditor", AppendList(ListOperand(args)));
}

int EditCommand(const CommandLineArgs& args) {
    const std::string list = ListOperand(args);
    std::string why;
    switch (CallAnyDock("OpenEditor", AppendList(list), &why)) {
    case CallResult::Done:
        return 0;
    case CallResult::Failed:
        throw CliError(EXIT_REFUSED, why);
    case CallResult::NoDock:
        break;
    }
    BecomeEditor(list);
}
