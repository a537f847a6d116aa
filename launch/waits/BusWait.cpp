#include "launch/waits/BusWait.h"

#include <systemd/sd-bus.h>

namespace {

constexpr const char* BUS_SERVICE = "org.freedesktop.DBus";
constexpr const char* BUS_PATH = "/org/freedesktop/DBus";
constexpr const char* BUS_INTERFACE = "org.freedesktop.DBus";

int OnOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    const char* changed = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &changed, &oldOwner, &newOwner) >= 0 && newOwner &&
        *newOwner)
        static_cast<BusWait*>(self)->NameIsOwned();
    return 0;
}

int OnHasOwnerReply(sd_bus_message* message, void* self, sd_bus_error*) {
    int hasOwner = 0;
    if (!sd_bus_message_is_method_error(message, nullptr) &&
        sd_bus_message_read(message, "b", &hasOwner) >= 0 && hasOwner)
        static_cast<BusWait*>(self)->NameIsOwned();
    return 0;
}

} // namespace

BusWait::BusWait(std::string wanted) : name(std::move(wanted)) {
    if (sd_bus_open_user(&bus) < 0) {
        bus = nullptr;
        return;
    }
    // The name is only ever an argument of the match, never part of its syntax: a name that
    // could break out of the quotes is not a bus name and is refused (check reports it).
    bool quotable = name.find('\'') == std::string::npos && name.find('\\') == std::string::npos;
    if (!quotable)
        return;
    std::string match = "type='signal',sender='" + std::string(BUS_SERVICE) + "',interface='" +
                        BUS_INTERFACE + "',member='NameOwnerChanged',arg0='" + name + "'";
    sd_bus_add_match_async(bus, &matchSlot, match.c_str(), OnOwnerChanged, nullptr, this);
    // Asked after the match is sent: an owner that comes between the two is seen by one of
    // them.
    sd_bus_call_method_async(bus, &callSlot, BUS_SERVICE, BUS_PATH, BUS_INTERFACE, "NameHasOwner",
                             OnHasOwnerReply, this, "s", name.c_str());
}

BusWait::~BusWait() {
    sd_bus_slot_unref(callSlot);
    sd_bus_slot_unref(matchSlot);
    // Closed without a flush: a flush waits, with no deadline, until the bus has answered
    // the connection's greeting, and a bus that accepts but never answers would then hold
    // the run for good. Nothing queued here is worth waiting for: the bus drops the match
    // with the connection.
    sd_bus_close_unref(bus);
}

int BusWait::GetFd() const {
    return bus ? sd_bus_get_fd(bus) : -1;
}

short BusWait::GetEvents() const {
    int events = bus ? sd_bus_get_events(bus) : 0;
    return short(events > 0 ? events : POLLIN);
}

bool BusWait::Holds() {
    while (bus && !owned) {
        int progress = sd_bus_process(bus, nullptr);
        if (progress < 0) {
            // The bus went away: nothing more can arrive; the wait runs to its deadline.
            sd_bus_close_unref(bus);
            bus = nullptr;
        }
        if (progress <= 0)
            break;
    }
    return owned;
}

std::unique_ptr<ReadinessCondition> MakeBusWait(const std::string& name) {
    return std::make_unique<BusWait>(name);
}
