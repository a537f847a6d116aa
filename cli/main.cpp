// dawnrun: the command-line tool for Dawnrun's start-up and quick-launch lists.
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>

#include "cli/CommandLineArgs.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "core/Translation.h"

namespace {

using CommandFunction = int (*)(const Words&);

const std::map<std::string, CommandFunction> COMMANDS = {
    {"list", ListCommand},     {"add", AddCommand},       {"add-delay", AddDelayCommand},
    {"remove", RemoveCommand}, {"move", MoveCommand},     {"path", PathCommand},
    {"run", RunCommand},       {"launch", LaunchCommand}, {"check", CheckCommand},
    {"set", SetCommand},       {"unset", UnsetCommand},   {"status", StatusCommand},
    {"reset", ResetCommand},
};

int Help(const Words& words) {
    if (words.size() > 1 || (words.size() == 1 && !IsCommand(words[0])))
        throw CliError(EXIT_USAGE, "no such command '" + (words.empty() ? "" : words[0]) +
                                       "'; see 'dawnrun --help'");
    fputs(HelpText(words.empty() ? "" : words[0]).c_str(), stdout);
    return 0;
}

bool WantsHelp(const Words& words) {
    for (const std::string& word : words) {
        if (word == "--")
            return false;
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

int Dispatch(const Words& words) {
    if (words.empty())
        throw CliError(EXIT_USAGE, "no command given; see 'dawnrun --help'");
    const std::string& command = words[0];
    Words rest(words.begin() + 1, words.end());
    if (command == "--help" || command == "-h")
        return Help({});
    if (command == "--version") {
        printf("%s\n", DAWNRUN_VERSION_TEXT);
        return 0;
    }
    if (command == "help")
        return Help(rest);
    auto found = COMMANDS.find(command);
    if (found == COMMANDS.end())
        throw CliError(EXIT_USAGE, "no such command '" + command + "'; see 'dawnrun --help'");
    if (WantsHelp(rest))
        return Help({command});
    return found->second(rest);
}

} // namespace

int main(int argc, char** argv) {
    os::UseUserLanguage();
    try {
        return Dispatch(Words(argv + 1, argv + argc));
    } catch (const CliError& error) {
        fflush(stdout);
        fprintf(stderr, "dawnrun: %s\n", error.what());
        return error.GetStatus();
    } catch (const std::exception& error) {
        fflush(stdout);
        fprintf(stderr, "dawnrun: %s\n", error.what());
        return EXIT_REFUSED;
    }
}
