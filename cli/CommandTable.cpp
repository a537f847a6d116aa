#include "cli/CommandTable.h"

#include "cli/Commands.h"
#include "core/Translation.h"

namespace {

const OptionSpec FORCE = {"--force", nullptr,
                          OS_TEXT("rewrite a list whose file holds entries no reader sees")};
const OperandSpec LIST = {"startup|quick", false, Completion::ListKind};

const std::vector<CommandSpec> COMMANDS = {
    {"list",
     {LIST},
     {{"--json", nullptr,
       OS_TEXT("an array of objects with \"key\", \"name\", \"path\", \"parameter\"")}},
     OS_TEXT("Prints the list as the plug-in reads it: from key 0 up to the first entry\n"
             "with an empty name, at most 1000 entries.\n"
             "On a terminal: aligned columns under a header, control characters written\n"
             "as escapes. Otherwise one line per entry, KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER,\n"
             "no header; a backslash, tab or line break inside a field is written as \\\\,\n"
             "\\t or \\n.\n"),
     ListCommand},
    {"add",
     {LIST,
      {"NAME"},
      {"PATH", false, Completion::Program},
      {"PARAMETER", true, Completion::Path, true}},
     {FORCE},
     OS_TEXT("Appends an entry. PATH is the program, run as one word; PARAMETER is shell\n"
             "text appended to it (words are split and expanded by /bin/sh), given as one\n"
             "word: quote it when it holds blanks. Options go before the list; every word\n"
             "after it is taken as it is, so a PARAMETER may start with a dash.\n"
             "The name must not be empty; the quick-launch list takes 10 entries.\n"),
     AddCommand},
    {"add-delay",
     {{"SECONDS"}},
     {FORCE},
     OS_TEXT("Appends a pause entry (name \"Delay\", empty path) of SECONDS whole seconds\n"
             "to the start-up list. A pause lasts at most a day (86400 s).\n"),
     AddDelayCommand},
    {"remove",
     {LIST, {"KEY", false, Completion::KeyOfList}},
     {FORCE},
     OS_TEXT("Removes the entry under KEY; the entries below it move up one key.\n"),
     RemoveCommand},
    {"move",
     {LIST, {"FROM", false, Completion::KeyOfList}, {"TO", false, Completion::KeyOfList}},
     {FORCE},
     OS_TEXT("Moves the entry under key FROM so that it is stored under key TO; the\n"
             "entries between move by one key.\n"),
     MoveCommand},
    {"run",
     {},
     {{"--dry-run", nullptr, OS_TEXT("print each command line and pause instead of running them")},
      {"--pace-ms", "N", OS_TEXT("testing aid: let each second of the run last N milliseconds")}},
     OS_TEXT("Runs the start-up list in the foreground, as the plug-in does at log-in:\n"
             "each program in turn, one second apart, with the pauses of its pause\n"
             "entries. Ends with a summary naming every program that could not be run\n"
             "(reported as status 126 or 127 within its first second); the exit status\n"
             "is then 1.\n"),
     RunCommand},
    {"launch",
     {{"KEY", false, Completion::QuickKey}},
     {},
     OS_TEXT("Starts the quick-launch entry under KEY, as its menu item in the dock does.\n"),
     LaunchCommand},
    {"check",
     {},
     {{"--json", nullptr, OS_TEXT("an array of objects with \"list\", \"key\", \"problem\"")}},
     OS_TEXT("Reports, one line each with its list and key: programs that do not exist or\n"
             "cannot be run, pause entries that pause nothing, entries hidden behind an\n"
             "empty name, quick-launch entries past key 9 (never in the menu), fields\n"
             "holding a NUL byte and files that cannot be read. Exit status 1 if anything\n"
             "was reported.\n"),
     CheckCommand},
    {"path",
     {},
     {},
     OS_TEXT("Prints the settings folder and the files of the start-up and quick-launch\n"
             "lists.\n"),
     PathCommand},
    {"help",
     {{"COMMAND", true, Completion::CommandName}},
     {},
     OS_TEXT("Describes dawnrun or one of its commands.\n"),
     HelpCommand},
};

} // namespace

const std::vector<CommandSpec>& AllCommands() {
    return COMMANDS;
}

const CommandSpec* FindCommand(const std::string& name) {
    for (const CommandSpec& command : COMMANDS) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}
