// Starting an application whose desktop entry says DBusActivatable=true, as the desktop's
// launchers do: Activate of org.freedesktop.Application on the session bus, at the object
// and bus name its desktop ID gives. The bus starts the application when it is not running.
//
// Any thread may call these; ActivateApplication blocks until the answer, or its deadline.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Types.h"
#include "launch/Process.h"

struct ApplicationBusAddress {
    std::string busName;    // the desktop ID without ".desktop": "org.example.App"
    std::string objectPath; // "/org/example/App": '.' as '/', '-' as '_'
    friend bool operator==(const ApplicationBusAddress&, const ApplicationBusAddress&) = default;
};

// Nothing when the desktop ID is no well-known bus name (every activatable one is).
std::optional<ApplicationBusAddress> BusAddressOf(const std::string& desktopId);

// The platform data of the Activate call. Whoever makes an activation token or a startup id
// for a start puts it in the request's environment once (XDG_ACTIVATION_TOKEN,
// DESKTOP_STARTUP_ID), for a started child; an activated application gets the same values
// here, as "activation-token" and "desktop-startup-id".
std::vector<std::pair<std::string, std::string>> PlatformDataFor(const LaunchRequest& request);

// How long an application may take to answer its activation, its start included.
constexpr os::bigtime_t ACTIVATION_DEADLINE_MICROSECONDS = 10 * 1000 * 1000;

// What the bus said to an activation.
struct ActivationAnswer {
    std::string problem; // empty when the application answered; else why not
    pid_t owner = 0;     // the process that owns the name then; 0 when the bus did not say
};

// Calls Activate and waits for the answer, then asks the bus which process owns the name.
// A problem is: no session bus, no such name to start, an error reply, no answer in time.
// Defined where the session bus is linked (ActivateOverBus.cpp); dawnrun defines it as a
// call into its session module.
ActivationAnswer ActivateApplication(const ApplicationBusAddress& address,
                                     const LaunchRequest& request);

// Where a start waits for its activation's answer. On the starting thread, so that the
// starter knows how it went (a command-line tool, which reports it); or on a thread of its
// own, so that a starter that must not wait (a view's thread, behind a click) goes on at
// once and the answer, or the Exec line started in its place, reaches the record later.
enum class ActivationWait { OnTheStarter, OnItsOwnThread };
// Process-wide, for the starts made after it; OnTheStarter until changed.
void SetActivationWait(ActivationWait wait);
// This thread's choice while an ActivationWaitOnThisThread lives, else the process's.
ActivationWait GetActivationWait();

// For the starts this thread makes while it lives, whatever the process-wide choice. A
// start-up walk runs on a thread of its own and waits anyway: its starts wait for the answer,
// so that the entry's wait follows the program the answer started (the Exec line started in
// the activation's place) and the next entry comes after it, as in a walk without
// activations.
class ActivationWaitOnThisThread {
public:
    explicit ActivationWaitOnThisThread(ActivationWait wait);
    ~ActivationWaitOnThisThread();
    ActivationWaitOnThisThread(const ActivationWaitOnThisThread&) = delete;
    ActivationWaitOnThisThread& operator=(const ActivationWaitOnThisThread&) = delete;

private:
    std::optional<ActivationWait> previous;
};
