#include "cli/CommandTable.h"

#include "cli/Commands.h"
#include "core/Translation.h"

namespace {

const OptionSpec FORCE = {"--force", nullptr,
                          OS_TEXT("rewrite a list whose file holds entries no reader sees")};
const OperandSpec LIST = {"startup|quick", false, Completion::ListKind};
const std::vector<OperandSpec> DESKTOP_ADD_OPERANDS = {LIST, {"NAME", true}};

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
     {FORCE,
      {"--desktop", "ID|FILE",
       OS_TEXT("the installed application with this desktop ID\n"
               "(\"firefox\" or \"firefox.desktop\") or this desktop entry\n"
               "file: its Exec line becomes PATH and PARAMETER (field\n"
               "codes dropped), its Name the name unless NAME is given;\n"
               "also written after the list: 'add quick --desktop ID'"),
       &DESKTOP_ADD_OPERANDS}},
     OS_TEXT("Appends an entry. PATH is the program, run as one word; PARAMETER is shell\n"
             "text appended to it (words are split and expanded by /bin/sh), given as one\n"
             "word: quote it when it holds blanks. Options go before the list; every word\n"
             "after it is taken as it is, so a PARAMETER may start with a dash.\n"
             "The name must not be empty; the quick-launch list takes 10 entries.\n"
             "A PATH that is not executable is added with a warning saying why it will\n"
             "not start; a PATH ending in .desktop adds that entry's application.\n"),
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
             "holding a NUL byte and files that cannot be read, also the system default\n"
             "lists in $XDG_CONFIG_DIRS. A list read from a system default is named first.\n"
             "Exit status 1 if anything was reported.\n"),
     CheckCommand},
    {"import",
     {LIST, {"FILE|-", false, Completion::Path}},
     {{"--json", nullptr, OS_TEXT("read the JSON of 'dawnrun list --json'")}, FORCE},
     OS_TEXT("Replaces the list with the entries of FILE (- reads standard input), written\n"
             "as 'dawnrun list' prints them: KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER lines\n"
             "with keys from 0, or with --json its JSON. Lines starting with # and empty\n"
             "lines are skipped. The file is checked whole before the list is replaced,\n"
             "at once; importing the same file again gives the same list.\n"),
     ImportCommand},
    {"import-autostart",
     {},
     {{"--dry-run", nullptr, OS_TEXT("say what would be added and switched off, change nothing")},
      {"--disable", nullptr,
       OS_TEXT("also switch them off for the desktop's own session (Hidden=true\n"
               "in ~/.config/autostart), so that they do not start twice")},
      FORCE},
     OS_TEXT("Appends the desktop's autostart entries ($XDG_CONFIG_HOME/autostart and the\n"
             "autostart folder of each $XDG_CONFIG_DIRS folder) that start in this desktop\n"
             "to the start-up list, by file name, skipping those already in it.\n"),
     ImportAutostartCommand},
    {"path",
     {},
     {},
     OS_TEXT("Prints the settings folder and the files of the start-up and quick-launch\n"
             "lists. While a list has no file of its own and is read from the system\n"
             "default in $XDG_CONFIG_DIRS, a further line names that file.\n"),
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
