#include "cli/DesktopAdd.h"

#include <cstdio>

#include "cli/CommandLineArgs.h"
#include "cli/ProgramCheck.h"
#include "desktop/DesktopEntry.h"

LaunchEntry EntryForDesktop(const std::string& idOrFile, const std::string& name) {
    ApplicationLookup found = FindApplication(idOrFile);
    if (!found.application)
        throw CliError(EXIT_REFUSED, found.error);
    LaunchEntry entry = found.application->entry;
    if (!name.empty())
        entry.name = name;
    return entry;
}

void WarnIfCannotStart(const LaunchEntry& entry) {
    std::optional<std::string> problem = ProgramProblem(entry.path.str());
    if (!problem)
        return;
    std::string shellSays = "not found";
    if (problem->ends_with("is not executable") || problem->ends_with("is a folder, not a program"))
        shellSays = "Permission denied";
    fprintf(stderr,
            "dawnrun: warning: %s, so starting '%s' will fail (the shell reports \"%s\"); "
            "the entry is added all the same\n",
            problem->c_str(), entry.name.c_str(), shellSays.c_str());
}
