/*
 * Turns D-Bus calls into messages for the application looper and answers property reads from a
 * stored copy of the plug-in's state. Start connects, registers DOCK_VTABLE with the service
 * itself as userdata and then asks for the name; the handlers in Calls cast that pointer back. A
 * method whose arguments pass ends in Forward, which posts the command and replies without waiting
 * for its outcome. Property reads do not go through the looper: they return what SetState last
 * stored. stateLock covers that state and the name's outcome, because handlers, SetState and
 * WaitForName may run on different threads.
 */
#include "dock/DockBusService.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/Looper.h"
#include "display/Backend.h"
#include "dock/DockPlugin.h"

namespace {

constexpr const char* ERROR_NO_PLUGIN = "org.dawnrun.Dock.Error.NoPlugin";
constexpr const char* ERROR_BUSY = "org.dawnrun.Dock.Error.Busy";
constexpr const char* ERROR_INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* ERROR_NO_ENTRY = "org.dawnrun.Dock.Error.NoEntry";
constexpr uint32_t QUICK_LAUNCH_KEYS = 10; // keys 0 to 9
// The bus daemon's answers to RequestName, as it numbers them.
constexpr uint32_t NAME_PRIMARY_OWNER = 1;
constexpr uint32_t NAME_ALREADY_OWNER = 4;

} // namespace

// The method table's handlers: each reads its arguments, checks them and hands the command
// on. Run on the bus thread.
struct DockBusService::Calls {
    // The cast holds only because Start passes the service's own pointer to AddObject; a different
    // userdata there would break every handler.
    static DockBusService* Self(void* userdata) { return static_cast<DockBusService*>(userdata); }

    // Posts `command` to the application looper without waiting for room in its port.
    static int Forward(sd_bus_message* call, DockBusService* self, const os::Message& command,
                       sd_bus_error* error) {
        {
            // The lock covers the check alone and is released before the post, so stateLock is not
            // held while the looper's port is used. Callers must not hold it either: std::mutex is
            // not recursive, and StartQuickLaunch closes its own locked block before it comes
            // here.
            std::lock_guard hold(self->stateLock);
            if (!self->pluginKnown)
                return sd_bus_error_set(error, ERROR_NO_PLUGIN,
                                        "no plug-in on this Dock takes commands");
        }
        // The timeout of 0 makes a full port fail at once instead of stalling the bus thread, and
        // with it the other calls. Whatever the reason for a failed post, the caller gets the Busy
        // error.
        if (self->app->PostMessage(command, nullptr, nullptr, 0) != os::OK)
            return sd_bus_error_set(error, ERROR_BUSY, "the Dock is too busy to take the command");
        return sd_bus_reply_method_return(call, "");
    }

    static int Plain(sd_bus_message* call, void* userdata, sd_bus_error* error, int32_t code) {
        return Forward(call, Self(userdata), os::Message(code), error);
    }
    static int ShowQuickMenu(sd_bus_message* call, void* userdata, sd_bus_error* error) {
        return Plain(call, userdata, error, os::DOCK_SHOW_QUICK_MENU);
    }
    static int ShowMainMenu(sd_bus_message* call, void* userdata, sd_bus_error* error) {
        return Plain(call, userdata, error, os::DOCK_SHOW_MAIN_MENU);
    }
    static int ReloadQuickLaunch(sd_bus_message* call, void* userdata, sd_bus_error* error) {
        return Plain(call, userdata, error, os::DOCK_RELOAD_QUICK);
    }
    static int RunStartup(sd_bus_message* call, void* userdata, sd_bus_error* error) {
        return Plain(call, userdata, error, os::DOCK_RUN_STARTUP);
    }

    static int StartQuickLaunch(sd_bus_message* call, void* userdata, sd_bus_error* error) {
        uint32_t key = 0;
        // A negative result is handed back as it is; sd-bus turns a handler's negative errno into
        // an error reply.
        int read = sd_bus_message_read(call, "u", &key);
        if (read < 0)
            return read;
        // Checked before the list is consulted, so key 10 is an invalid argument and not a missing
        // entry. It also keeps the later cast to int32_t exact, since at most 9 gets through.
        if (key >= QUICK_LAUNCH_KEYS)
            return sd_bus_error_setf(error, ERROR_INVALID_ARGS,
                                     "no quick-launch key %u: the keys are 0 to 9", key);
        DockBusService* self = Self(userdata);
        {
            std::lock_guard hold(self->stateLock);
            // Without a known plug-in this test is skipped, so that Forward answers with NoPlugin
            // and not with NoEntry. The size is compared before the index is used: with the
            // entries "A", "", "C", key 5 is past the end, key 1 is empty, and both are refused,
            // while key 2 goes on.
            if (self->pluginKnown &&
                (key >= self->quickEntries.size() || self->quickEntries[key].empty()))
                return sd_bus_error_setf(error, ERROR_NO_ENTRY,
                                         "the quick-launch list has no entry under key %u", key);
        }
        os::Message command(os::DOCK_START_QUICK);
        command.AddInt32(os::DOCK_COMMAND_KEY, int32_t(key));
        return Forward(call, self, command, error);
    }

    static int OpenEditor(sd_bus_message* call, void* userdata, sd_bus_error* error) {
        const char* list = nullptr;
        // The string read into this pointer belongs to the call message, so it must not be freed
        // or kept after the handler returns.
        int read = sd_bus_message_read(call, "s", &list);
        if (read < 0)
            return read;
        if (std::strcmp(list, "startup") != 0 && std::strcmp(list, "quick") != 0)
            return sd_bus_error_setf(error, ERROR_INVALID_ARGS,
                                     "no list \"%s\": the lists are \"startup\" and \"quick\"",
                                     list);
        os::Message command(os::DOCK_OPEN_EDITOR);
        command.AddString(os::DOCK_COMMAND_LIST, list);
        return Forward(call, Self(userdata), command, error);
    }

    // Serves two properties, told apart by name. Any name other than StartupListPath gets the
    // quick-launch path, so a further property needs a branch of its own.
    static int ListPath(sd_bus*, const char*, const char*, const char* property,
                        sd_bus_message* reply, void* userdata, sd_bus_error*) {
        DockBusService* self = Self(userdata);
        std::lock_guard hold(self->stateLock);
        bool startup = std::strcmp(property, "StartupListPath") == 0;
        // The append copies the text into the reply, so the lock has to last only until this call
        // returns.
        return sd_bus_message_append(reply, "s",
                                     (startup ? self->startupList : self->quickList).c_str());
    }

    static int QuickLaunchEntries(sd_bus*, const char*, const char*, const char*,
                                  sd_bus_message* reply, void* userdata, sd_bus_error*) {
        DockBusService* self = Self(userdata);
        std::lock_guard hold(self->stateLock);
        // The array is built by hand because its length is known only at run time. An entry's
        // position is its key, so empty strings are sent too: dropping the "" from "A", "", "C"
        // would move "C" from key 2 to key 1. No entries give an empty array.
        int result = sd_bus_message_open_container(reply, 'a', "s");
        // The first failed append ends the loop, and its error is returned without closing the
        // container.
        for (size_t i = 0; result >= 0 && i < self->quickEntries.size(); ++i)
            result = sd_bus_message_append_basic(reply, 's', self->quickEntries[i].c_str());
        return result < 0 ? result : sd_bus_message_close_container(reply);
    }

    static int LastRunStarted(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                              void* userdata, sd_bus_error*) {
        DockBusService* self = Self(userdata);
        std::lock_guard hold(self->stateLock);
        // The "x" makes sd-bus take a 64-bit value from the variable arguments, so the field's
        // type must stay int64_t.
        return sd_bus_message_append(reply, "x", self->lastRunStarted);
    }
};

namespace {

// sd-bus keeps using this table while the object is registered, hence its static lifetime. A
// property's offset is added to userdata, so the 0 gives the getters the service pointer that Self
// expects. The properties carry no change flag: a client has to read them again to see a new
// value.
const sd_bus_vtable DOCK_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ShowQuickMenu", "", "", DockBusService::Calls::ShowQuickMenu,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ShowMainMenu", "", "", DockBusService::Calls::ShowMainMenu,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ReloadQuickLaunch", "", "", DockBusService::Calls::ReloadQuickLaunch,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RunStartup", "", "", DockBusService::Calls::RunStartup,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("StartQuickLaunch", "u", SD_BUS_PARAM(key), "", "",
                             DockBusService::Calls::StartQuickLaunch, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("OpenEditor", "s", SD_BUS_PARAM(list), "", "",
                             DockBusService::Calls::OpenEditor, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("StartupListPath", "s", DockBusService::Calls::ListPath, 0, 0),
    SD_BUS_PROPERTY("QuickLaunchListPath", "s", DockBusService::Calls::ListPath, 0, 0),
    SD_BUS_PROPERTY("QuickLaunchEntries", "as", DockBusService::Calls::QuickLaunchEntries, 0, 0),
    SD_BUS_PROPERTY("LastRunStarted", "x", DockBusService::Calls::LastRunStarted, 0, 0),
    SD_BUS_VTABLE_END};

// Whether the reply to RequestName gave the name; says why not on stderr.
bool NameTaken(const std::string& name, sd_bus_message* reply) {
    // Null unless the daemon answered with an error. Otherwise the reply carries a number: 1 or 4
    // means the name is ours, while 3, for example, is logged as owned by another program.
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    uint32_t outcome = 0;
    if (!error && sd_bus_message_read(reply, "u", &outcome) >= 0 &&
        (outcome == NAME_PRIMARY_OWNER || outcome == NAME_ALREADY_OWNER))
        return true;
    os::Log(os::LogLevel::Error, "dock", "cannot own %s on the session bus: %s", name.c_str(),
            error ? error->message : "another program owns it");
    return false;
}

} // namespace

std::unique_ptr<DockBusService> DockBusService::Start(const std::string& name, os::Looper* app,
                                                      std::string* why) {
    os::String reason;
    std::unique_ptr<os::SessionBus> bus = os::SessionBus::Open(&reason);
    if (!bus) {
        *why = reason.str();
        return nullptr;
    }
    std::unique_ptr<DockBusService> service(new DockBusService(std::move(bus), app));
    // The object is registered before the name is requested, so a client that sees the name appear
    // finds the object behind it. If registering fails, the name is not asked for.
    if (service->bus->AddObject(os::DOCK_BUS_PATH, os::DOCK_BUS_INTERFACE, DOCK_VTABLE,
                                service.get()) != os::OK ||
        service->bus->RequestName(os::String(name.c_str()),
                                  [name, self = service.get()](sd_bus_message* reply) {
                                      // Logging happens before the lock is taken, which keeps the
                                      // locked part down to the two flags.
                                      bool taken = NameTaken(name, reply);
                                      std::lock_guard hold(self->stateLock);
                                      // Set for a refusal as well as a success, so WaitForName
                                      // stops waiting in either case; nameOwned tells the two
                                      // apart.
                                      self->nameAnswered = true;
                                      self->nameOwned = taken;
                                      self->nameSettled.notify_all();
                                  }) != os::OK) {
        *why = "the session bus took no object";
        return nullptr;
    }
    return service;
}

DockBusService::DockBusService(std::unique_ptr<os::SessionBus> connection, os::Looper* looper)
    : bus(std::move(connection)), app(looper) {}

DockBusService::~DockBusService() {
    // Needed explicitly: members are destroyed in reverse order of declaration, so bus, declared
    // first, would otherwise go last, after the mutex and strings its handlers use.
    bus.reset(); // no handler runs after this, so the state can go
}

bool DockBusService::WaitForName(int64_t timeout) {
    std::unique_lock hold(stateLock);
    // The predicate covers an answer that came before the wait began as well as spurious wake-ups.
    // After a timeout nameOwned is still false, which then means "not yet known", as the answer
    // can still arrive later.
    nameSettled.wait_for(hold, std::chrono::microseconds(timeout), [this] { return nameAnswered; });
    return nameOwned;
}

// Merges the message into the stored state: a field it lacks keeps its earlier value. Any message,
// even one without fields, marks a plug-in as known, and nothing here takes that back.
void DockBusService::SetState(const os::Message& state) {
    std::lock_guard hold(stateLock);
    pluginKnown = true;
    os::String text;
    if (state.FindString(os::DOCK_STATE_STARTUP_LIST, &text) == os::OK)
        startupList = text.str();
    if (state.FindString(os::DOCK_STATE_QUICK_LIST, &text) == os::OK)
        quickList = text.str();
    std::vector<std::string> entries;
    // Reads the values stored under one name by index until one is missing, so the order in the
    // message becomes the key numbers.
    for (int i = 0; state.FindString(os::DOCK_STATE_QUICK_ENTRIES, &text, i) == os::OK; ++i)
        entries.push_back(text.str());
    // A message without entries leaves the old list alone. A list of free keys replaces it only
    // when it comes as empty strings, since those still make the vector non-empty.
    if (!entries.empty())
        quickEntries = std::move(entries);
    int64_t started = 0;
    if (state.FindInt64(os::DOCK_STATE_LAST_RUN_STARTED, &started) == os::OK)
        lastRunStarted = started;
}

std::string DockBusNameFor(const os::DisplayBackend& display) {
    os::DisplayAddress address = display.GetAddress();
    switch (address.kind) {
    case os::DisplayKind::X11:
        return os::DockBusName(os::DockDisplayKind::X11, address.name.str());
    case os::DisplayKind::Wayland:
        return os::DockBusName(os::DockDisplayKind::Wayland, address.name.str());
    case os::DisplayKind::Headless:
        break;
    }
    // Headless leaves the switch to end here, and so would a kind without a case; the address's
    // name is not used.
    return os::DockBusName(os::DockDisplayKind::Headless, "");
}
