/*
 * Follows two flags on the session bus and keeps a connection to the accessibility bus while
 * either is true. The flags arrive by a full read (at the start and whenever the bus launcher's
 * owner changes) and by change signals; both ways end in Apply, which connects or disconnects.
 * Connecting takes two steps: the address is asked for, and the reply's handler opens the
 * connection and makes it the windows' listener. One mutex guards the flags, the connection and
 * the mark of a pending request.
 */
#include "accessibility/AccessibilityBridge.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>

#include "accessibility/AtspiConnection.h"
#include "core/Log.h"
#include "gui/AccessibleNode.h"

namespace os {

namespace {

constexpr const char* A11Y_BUS = "org.a11y.Bus";
constexpr const char* A11Y_BUS_PATH = "/org/a11y/bus";
constexpr const char* STATUS = "org.a11y.Status";
constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";

// Reads IsEnabled and ScreenReaderEnabled out of an a{sv} (GetAll's reply or the changed
// properties of PropertiesChanged); what is not there stays as it is.
int ReadFlags(sd_bus_message* message, bool* enabled, bool* screenReader) {
    // Entering the next entry gives 0 at the end of the array, which ends the loop as a success; a
    // negative result is an error and is what the caller gets.
    int result = sd_bus_message_enter_container(message, 'a', "{sv}");
    while (result > 0 && (result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        const char* name = nullptr;
        if ((result = sd_bus_message_read(message, "s", &name)) < 0)
            break;
        bool* flag = std::strcmp(name, "IsEnabled") == 0             ? enabled
                     : std::strcmp(name, "ScreenReaderEnabled") == 0 ? screenReader
                                                                     : nullptr;
        // sd-bus stores a "b" as an int, so a bool variable here would be written past its end.
        int value = 0;
        // A known name whose value is not a boolean fails this read and goes on to the skip, as an
        // unknown name does, so its flag keeps the old value.
        if (flag && sd_bus_message_read(message, "v", "b", &value) >= 0)
            *flag = value != 0;
        else if ((result = sd_bus_message_skip(message, "v")) < 0)
            break;
        if ((result = sd_bus_message_exit_container(message)) < 0)
            break;
        // The loop tests result before entering another entry, so it has to be positive here
        // whatever the calls above returned.
        result = 1;
    }
    return result;
}

// A call the bus daemon does not start org.a11y.Bus for, with one string argument (or none).
SessionBus::ArgumentWriter WithoutStarting(const char* argument) {
    // Only the pointer is captured, so the argument must live until the writer has run; the
    // callers pass a constant or null.
    return [argument](sd_bus_message* call) {
        int result = sd_bus_message_set_auto_start(call, 0);
        if (result >= 0 && argument)
            result = sd_bus_message_append(call, "s", argument);
        return result;
    };
}

} // namespace

std::unique_ptr<AccessibilityBridge> AccessibilityBridge::Start(const String& applicationName,
                                                                String* why) {
    std::unique_ptr<SessionBus> session = SessionBus::Open(why);
    if (!session)
        return nullptr;
    std::unique_ptr<AccessibilityBridge> bridge(
        new AccessibilityBridge(std::move(session), applicationName));
    AccessibilityBridge* self = bridge.get();
    // Both matches are added before the first read, so a change that comes while the read is under
    // way is not missed.
    self->session->AddMatch(String("type='signal',sender='") + A11Y_BUS + "',path='" +
                                A11Y_BUS_PATH + "',interface='" + PROPERTIES +
                                "',member='PropertiesChanged',arg0='" + STATUS + "'",
                            [self](sd_bus_message* signal) { self->StatusChanged(signal); });
    // The launcher of the accessibility bus may come (or come back) after us.
    self->session->AddMatch(String("type='signal',sender='org.freedesktop.DBus',member='"
                                   "NameOwnerChanged',arg0='") +
                                A11Y_BUS + "'",
                            [self](sd_bus_message*) { self->ReadStatus(); });
    // The reply comes to a handler later, so the bridge returned here is usually not connected
    // yet.
    self->ReadStatus();
    return bridge;
}

AccessibilityBridge::AccessibilityBridge(std::unique_ptr<SessionBus> bus,
                                         const String& applicationName)
    : applicationName(applicationName), session(std::move(bus)) {}

AccessibilityBridge::~AccessibilityBridge() {
    // This comes before the lock is taken because the handlers take the same lock: holding it
    // while they are being ended could leave both sides waiting.
    session.reset(); // no handler runs after this
    std::lock_guard guard(lock);
    Disconnect();
}

bool AccessibilityBridge::IsConnected() {
    std::lock_guard guard(lock);
    return connection != nullptr;
}

void AccessibilityBridge::ReadStatus() {
    // Not started for our asking: where nobody runs the accessibility bus, nobody listens.
    session->CallMethodWith(A11Y_BUS, A11Y_BUS_PATH, PROPERTIES, "GetAll", WithoutStarting(STATUS),
                            CALL_DEADLINE, [this](sd_bus_message* reply) { StatusRead(reply); });
}

void AccessibilityBridge::StatusRead(sd_bus_message* reply) {
    std::lock_guard guard(lock);
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        // This is also the way off the bus when the launcher goes away: its owner change triggers
        // a read, the read fails, and Apply then disconnects.
        enabled = screenReader = false; // no accessibility bus, or none that says
    } else if (ReadFlags(reply, &enabled, &screenReader) < 0) {
        Log(LogLevel::Warning, "os::AccessibilityBridge", "the accessibility status is unreadable");
        return;
    }
    Apply();
}

void AccessibilityBridge::StatusChanged(sd_bus_message* signal) {
    std::lock_guard guard(lock);
    // The body starts with the interface name, which has to be read to reach the properties after
    // it. It is not compared, since the match's arg0 already lets through only this interface.
    const char* interface = nullptr;
    if (sd_bus_message_read(signal, "s", &interface) < 0 ||
        ReadFlags(signal, &enabled, &screenReader) < 0)
        return;
    Apply();
}

// Called with the lock held, and harmless to repeat. With both flags true, a signal that sets only
// IsEnabled to false leaves ScreenReaderEnabled true, so the connection stays; it goes when the
// second flag falls too.
void AccessibilityBridge::Apply() {
    if (enabled || screenReader)
        Connect();
    else
        Disconnect();
}

void AccessibilityBridge::Connect() {
    if (connection || asking)
        return;
    // Set until the reply comes, so that status changes meanwhile send no second request. Off and
    // on again during the wait still ends in one connection, because the reply looks at the flags
    // as they are then.
    asking = true;
    session->CallMethodWith(
        A11Y_BUS, A11Y_BUS_PATH, A11Y_BUS, "GetAddress", WithoutStarting(nullptr), CALL_DEADLINE,
        [this](sd_bus_message* reply) {
            std::lock_guard guard(lock);
            // Cleared ahead of every return below, so after a failure the next status change can
            // ask again.
            asking = false;
            const char* address = nullptr;
            if (sd_bus_message_is_method_error(reply, nullptr) ||
                sd_bus_message_read(reply, "s", &address) < 0 || !address) {
                Log(LogLevel::Warning, "os::AccessibilityBridge", "no accessibility bus address");
                return;
            }
            if (!(enabled || screenReader) || connection)
                return; // turned off again while we asked
            String why;
            connection = AtspiConnection::Open(address, applicationName, &why);
            if (!connection) {
                Log(LogLevel::Warning, "os::AccessibilityBridge", "%s", why.c_str());
                return;
            }
            // The listener is a bare pointer that the bridge goes on owning, so it is set only
            // once the connection is open and is taken back before the connection is destroyed.
            AccessibleTree::SetListener(connection.get());
        });
}

// The caller holds the lock. A request still on its way is not cancelled here; its handler finds
// both flags false and opens nothing.
void AccessibilityBridge::Disconnect() {
    if (!connection)
        return;
    // The windows stop first, so none is inside the connection as it goes.
    AccessibleTree::SetListener(nullptr);
    connection.reset();
}

} // namespace os
