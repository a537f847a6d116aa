#include "accessibility/AtspiConnection.h"

#include <systemd/sd-bus.h>

#include <cstdio>

#include "core/Log.h"

namespace os {

namespace {

constexpr const char* REGISTRY = "org.a11y.atspi.Registry";
constexpr const char* ROOT_PATH = "/org/a11y/atspi/accessible/root";
constexpr const char* SOCKET = "org.a11y.atspi.Socket";
constexpr const char* DBUS = "org.freedesktop.DBus";
constexpr const char* DBUS_PATH = "/org/freedesktop/DBus";
constexpr const char* CACHE_PATH = "/org/a11y/atspi/cache";
constexpr const char* CACHE = "org.a11y.atspi.Cache";
constexpr const char* CACHE_ITEMS = "a((so)(so)(so)iiassusau)";

} // namespace

std::unique_ptr<AtspiConnection> AtspiConnection::Open(const String& address,
                                                       const String& applicationName, String* why) {
    std::unique_ptr<SessionBus> bus = SessionBus::OpenAddress(address, why);
    if (!bus)
        return nullptr;
    std::unique_ptr<AtspiConnection> connection(
        new AtspiConnection(std::move(bus), applicationName));
    AtspiObjects* objects = &connection->objects;
    if (connection->bus->AddFallback(AtspiObjects::PATH_PREFIX, [objects](sd_bus_message* call) {
            return objects->HandleCall(call);
        }) != OK) {
        if (why)
            *why = "cannot serve the accessible objects";
        return nullptr;
    }
    // A reader's library asks for the whole tree at once first; it is told there is no such
    // list, and then asks object by object, which keeps every answer as fresh as the views.
    if (connection->bus->AddFallback(CACHE_PATH, [](sd_bus_message* call) {
            if (!sd_bus_message_is_method_call(call, CACHE, "GetItems"))
                return false;
            sd_bus_reply_method_return(call, CACHE_ITEMS, 0);
            return true;
        }) != OK) {
        if (why)
            *why = "cannot serve the accessible objects";
        return nullptr;
    }
    connection->Embed();
    return connection;
}

AtspiConnection::AtspiConnection(std::unique_ptr<SessionBus> connection,
                                 const String& applicationName)
    : bus(std::move(connection)), objects(bus.get(), &store, applicationName) {}

AtspiConnection::~AtspiConnection() {
    // The bus's thread runs the objects' handlers: it ends before they go.
    bus.reset();
}

void AtspiConnection::Embed() {
    // The application's reference carries its unique name, which the bus daemon gives out
    // with its first answer; so ask it something first, without waiting for it here.
    bus->CallMethod(DBUS, DBUS_PATH, DBUS, "GetId", std::vector<String>(), CALL_DEADLINE,
                    [this](sd_bus_message*) {
                        const String name = bus->GetUniqueName();
                        // From here on events can name their objects; the registry, and
                        // so any reader, learns of the application only after this.
                        named = !name.empty();
                        bus->CallMethodWith(
                            REGISTRY, ROOT_PATH, SOCKET, "Embed",
                            [&](sd_bus_message* call) {
                                return sd_bus_message_append(call, "(so)", name.c_str(), ROOT_PATH);
                            },
                            CALL_DEADLINE,
                            [this](sd_bus_message* reply) {
                                const char* desktopName = nullptr;
                                const char* desktopPath = nullptr;
                                if (sd_bus_message_is_method_error(reply, nullptr) ||
                                    sd_bus_message_read(reply, "(so)", &desktopName, &desktopPath) <
                                        0) {
                                    const sd_bus_error* error = sd_bus_message_get_error(reply);
                                    Log(LogLevel::Warning, "os::AtspiConnection",
                                        "the registry did not take the application: %s",
                                        error && error->message ? error->message : "");
                                    return;
                                }
                                objects.SetDesktop(desktopName, desktopPath);
                                embedded = true;
                            });
                    });
}

void AtspiConnection::WindowPublished(std::shared_ptr<const AccessibleWindow> tree) {
    const handler_token window = tree->window;
    std::shared_ptr<const AccessibleWindow> kept = tree;
    std::shared_ptr<const AccessibleWindow> before = store.Replace(std::move(tree));
    Emit(DiffTrees(before.get(), kept.get(), store.IndexOfWindow(window)));
}

void AtspiConnection::WindowWithdrawn(handler_token window) {
    const int index = store.IndexOfWindow(window);
    std::shared_ptr<const AccessibleWindow> before = store.Remove(window);
    if (before)
        Emit(DiffTrees(before.get(), nullptr, index));
}

void AtspiConnection::Emit(const std::vector<AtspiEvent>& events) {
    // Before the bus daemon named the connection an event could not say whose objects it
    // is about; and nobody can have asked about them yet, so nobody misses it.
    if (!named)
        return;
    const String name = bus->GetUniqueName();
    for (const AtspiEvent& event : events) {
        const String path = AtspiObjects::PathOf(event.sourceId);
        bus->EmitSignal(path.c_str(), event.interface.c_str(), event.member.c_str(),
                        [&](sd_bus_message* signal) {
                            int result = sd_bus_message_append(signal, "sii", event.detail.c_str(),
                                                               event.detail1, event.detail2);
                            if (result < 0)
                                return result;
                            switch (event.dataKind) {
                            case AtspiEvent::DATA_TEXT:
                                result =
                                    sd_bus_message_append(signal, "v", "s", event.data.c_str());
                                break;
                            case AtspiEvent::DATA_OBJECT:
                                result =
                                    sd_bus_message_append(signal, "v", "(so)", name.c_str(),
                                                          AtspiObjects::PathOf(event.data).c_str());
                                break;
                            case AtspiEvent::DATA_NONE:
                                result = sd_bus_message_append(signal, "v", "i", 0);
                                break;
                            }
                            if (result < 0)
                                return result;
                            return sd_bus_message_append(signal, "a{sv}", 0);
                        });
    }
}

} // namespace os
