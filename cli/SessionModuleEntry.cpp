// The module that dawnrun loads to speak to the session through libsystemd.
#include "cli/DockCall.h"
#include "cli/SessionModule.h"
#include "launch/ApplicationActivation.h"
#include "launch/ScopeMove.h"
#include "launch/waits/BusWait.h"

namespace {

const SessionFunctions FUNCTIONS = {CallDockOverBus, MakeBusWait, MoveIntoScope, WaitForScopeMoves,
                                    ActivateApplication};

} // namespace

extern "C" __attribute__((visibility("default"))) const SessionFunctions*
dawnrun_session_functions() {
    return &FUNCTIONS;
}
