// The part of dawnrun that speaks to the session through libsystemd: the calls to the
// running Dock on the session bus, the start-up walk's bus waits and the moves of started
// programs into scopes of their own. libsystemd and the six
// libraries it brings would cost every command their loading; they are in a module of
// their own, which only the commands that use them load (as DesktopModule.h does for GIO).
#pragma once

#include <memory>
#include <string>

#include "core/Types.h"
#include "launch/ApplicationActivation.h"
#include "launch/ReadinessCondition.h"

// How a call to this display's Dock went; `refusal` says why it failed, in the user's words.
struct DockCallOutcome {
    bool done = false;
    std::string refusal;
    bool noDock = false; // it failed because no Dock runs here (or there is no session bus)
};

struct SessionFunctions {
    // Calls `member` of this display's Dock, with `argument` as its one string argument
    // when that is not null.
    DockCallOutcome (*callDock)(const char* member, const char* argument);
    std::unique_ptr<ReadinessCondition> (*makeBusWait)(const std::string& name);
    // As launch/ScopeMove.h's.
    void (*moveIntoScope)(pid_t pid, const std::string& applicationId,
                          const std::string& entryName);
    bool (*waitForScopeMoves)(os::bigtime_t timeout);
    // As launch/ApplicationActivation.h's.
    ActivationAnswer (*activateApplication)(const ApplicationBusAddress& address,
                                            const LaunchRequest& request);
};

// The module's entry point, and the one symbol it exports.
extern "C" const SessionFunctions* dawnrun_session_functions();
inline constexpr const char* SESSION_MODULE_ENTRY = "dawnrun_session_functions";

// The module's functions, loaded at the first call from the library folder beside the running
// dawnrun's bin folder; refuses with the loader's reason when it cannot be loaded.
const SessionFunctions& SessionModule();
