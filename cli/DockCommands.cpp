// The commands that ask the running Dock of this display to do something: they call its
// object on the session bus through the session module (DockCall.h) and wait for its answer.
// `edit` runs the editor as a program of its own where no Dock runs.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "cli/SessionModule.h"
#include "core/ProgramFolder.h"
#include "core/Translation.h"

namespace {

// The list editors as a program of their own, in dawnrun's own folder.
constexpr const char* EDITOR_PROGRAM = "dawnrun-editor";

// Calls `member` of this display's Dock, with `argument` when given; returns 0 or throws
// CliError saying why not.
int CallDock(const char* member, const char* argument = nullptr) {
    DockCallOutcome outcome = SessionModule().callDock(member, argument);
    if (!outcome.done)
        throw CliError(EXIT_REFUSED, outcome.refusal);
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
    return CallDock("OpenEditor", ListOperand(args).c_str());
}

int EditCommand(const CommandLineArgs& args) {
    const std::string list = ListOperand(args);
    DockCallOutcome outcome = SessionModule().callDock("OpenEditor", list.c_str());
    if (outcome.done)
        return 0;
    if (!outcome.noDock)
        throw CliError(EXIT_REFUSED, outcome.refusal);
    BecomeEditor(list);
}
