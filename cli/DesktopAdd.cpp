/*
 * Turns an installed application into a list entry and warns about a program that will fail. A
 * failed lookup throws CliError and so ends the command, while the warning only prints and
 * returns.
 */
#include "cli/DesktopAdd.h"

#include <cstdio>

#include "cli/CommandLineArgs.h"
#include "cli/DesktopModule.h"
#include "cli/Output.h"
#include "cli/ProgramCheck.h"
#include "core/Translation.h"

LaunchEntry EntryForDesktop(const std::string& idOrFile, const std::string& name) {
    ApplicationLookup found = DesktopModule().findApplication(idOrFile);
    if (!found.application)
        throw CliError(EXIT_REFUSED, found.error);
    LaunchEntry entry = found.application->entry;
    // Only the name is replaced; path and parameter stay as the lookup gave them.
    if (!name.empty())
        entry.name = name;
    return entry;
}

void WarnIfCannotStart(const LaunchEntry& entry) {
    std::optional<ProgramFault> problem = ProgramProblem(entry.path.str());
    if (!problem)
        return;
    // The shell's own words, which the user will meet in the log: never translated here.
    const char* shellSays = problem->present ? "Permission denied" : "not found";
    // Goes to stderr, so that stdout holds nothing but the command's results.
    PrintLine("dawnrun: " +
                  os::TrFormat("warning: %s, so starting '%s' will fail (the shell reports "
                               "\"%s\"); the entry is added all the same",
                               problem->text.c_str(), entry.name.c_str(), shellSays),
              stderr);
}
