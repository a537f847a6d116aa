// Waits until a name has an owner on the session bus: a connection of its own (sd-bus),
// a match on NameOwnerChanged for that name and one NameHasOwner call, all sent without
// waiting for a reply, so the walk sleeps in poll() on the bus descriptor like any other.
// Without a session bus, or with one that never answers, the wait lasts until its timeout;
// no call, the closing one included, waits for the bus.
#pragma once

#include <memory>
#include <string>

#include "launch/ReadinessCondition.h"

struct sd_bus;
struct sd_bus_slot;

class BusWait : public ReadinessCondition {
public:
    explicit BusWait(std::string name);
    ~BusWait() override;
    BusWait(const BusWait&) = delete;
    BusWait& operator=(const BusWait&) = delete;

    int GetFd() const override;
    short GetEvents() const override;
    bool Holds() override;

    // Set by the bus callbacks.
    void NameIsOwned() { owned = true; }

private:
    std::string name;
    sd_bus* bus = nullptr;
    sd_bus_slot* matchSlot = nullptr;
    sd_bus_slot* callSlot = nullptr;
    bool owned = false;
};

// A BusWait for `name`. Defined beside BusWait, where libsystemd is linked; a program that
// loads libsystemd only for the commands that use it defines it as a call into the module
// that holds BusWait.
std::unique_ptr<ReadinessCondition> MakeBusWait(const std::string& name);
