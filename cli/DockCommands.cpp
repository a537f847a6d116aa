// The commands that ask the running Dock of this display to do something: they call its
// object on the session bus through the session module (DockCall.h) and wait for its answer.
#include <string>

#include "cli/Commands.h"
#include "cli/SessionModule.h"
#include "core/Translation.h"

namespace {

// Calls `member` of this display's Dock, with `argument` when given; returns 0 or throws
// CliError saying why not.
int CallDock(const char* member, const char* argument = nullptr) {
    DockCallOutcome outcome = SessionModule().callDock(member, argument);
    if (!outcome.done)
        throw CliError(EXIT_REFUSED, outcome.refusal);
    return 0;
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
    const std::string list = args.GetOperand(0);
    if (list != "startup" && list != "quick")
        throw CliError(EXIT_USAGE,
                       os::TrFormat("no list '%s': the lists are startup and quick", list.c_str()));
    return CallDock("OpenEditor", list.c_str());
}
