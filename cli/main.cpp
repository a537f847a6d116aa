// dawnrun: the command-line tool for Dawnrun's start-up and quick-launch lists.
#include <cstdio>
#include <exception>

#include "cli/Commands.h"
#include "cli/Help.h"
#include "core/Log.h"
#include "core/Translation.h"

namespace {

// Returns the process's exit status; usage errors leave as CliError, which main turns into a
// message and a status.
int Dispatch(const Words& words) {
    if (words.empty())
        throw CliError(EXIT_USAGE, os::Tr("no command given; see 'dawnrun --help'"));
    const std::string& name = words[0];
    if (name == "--help" || name == "-h") {
        fputs(OverviewText().c_str(), stdout);
        return 0;
    }
    if (name == "--version") {
        printf("%s\n", DAWNRUN_VERSION_TEXT);
        return 0;
    }
    const CommandRule* command = FindCommand(name);
    if (!command) {
        // A lone "-" has size 1 and so is reported as a command that does not exist, while "-x" is
        // reported as an unknown option.
        std::string what = name.size() > 1 && name[0] == '-'
                               ? os::TrFormat("unknown option %s", name.c_str())
                               : os::TrFormat("no such command '%s'", name.c_str());
        throw CliError(EXIT_USAGE, what + os::Tr("; see 'dawnrun --help'"));
    }
    // words is not empty here, so begin() + 1 is valid; for a command given alone the range is
    // empty.
    CommandLineArgs args(*command, Words(words.begin() + 1, words.end()));
    if (args.WantsHelp()) {
        fputs(HelpText(*command).c_str(), stdout);
        return 0;
    }
    return command->run(args);
}

} // namespace

int main(int argc, char** argv) {
    os::UseUserLanguage();
    try {
        return Dispatch(Words(argv + 1, argv + argc));
    } catch (const CliError& error) {
        // stdout is buffered: flushing it first puts what the command already printed ahead of the
        // error message.
        fflush(stdout);
        os::Log(os::LogLevel::Error, "dawnrun", "%s", error.what());
        return error.GetStatus();
    } catch (const std::exception& error) {
        fflush(stdout);
        os::Log(os::LogLevel::Error, "dawnrun", "%s", error.what());
        return EXIT_REFUSED;
    }
}
