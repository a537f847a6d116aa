#include "cli/Help.h"

#include <array>

namespace {

struct CommandHelp {
    const char* name;
    const char* usage;
    const char* text;
};

constexpr std::array COMMANDS = {
    CommandHelp{"list", "list startup|quick [--json]",
                "Prints the list as the plug-in reads it: from key 0 up to the first entry\n"
                "with an empty name, at most 1000 entries.\n"
                "On a terminal: aligned columns under a header. Otherwise one line per\n"
                "entry, KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER, no header; a backslash, tab\n"
                "or line break inside a field is written as \\\\, \\t or \\n.\n"
                "  --json   an array of objects with \"key\", \"name\", \"path\", \"parameter\"\n"},
    CommandHelp{"add",
                "add startup|quick {NAME PATH [PARAMETER] | --desktop ID|FILE [NAME]} [--force]",
                "Appends an entry. PATH is the program, run as one word; PARAMETER is shell\n"
                "text appended to it (words are split and expanded by /bin/sh).\n"
                "The name must not be empty; the quick-launch list takes 10 entries.\n"
                "Use -- before a PARAMETER that is itself a dawnrun option.\n"
                "A PATH that is not executable is added with a warning saying why it will\n"
                "not start; a PATH ending in .desktop adds that entry's application.\n"
                "  --desktop ID|FILE  the installed application with this desktop ID\n"
                "           (\"firefox\" or \"firefox.desktop\") or this desktop entry file:\n"
                "           its Exec line becomes PATH and PARAMETER (field codes dropped),\n"
                "           its Name the name unless NAME is given\n"
                "  --force  rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"add-delay", "add-delay SECONDS [--force]",
                "Appends a pause entry (name \"Delay\", empty path) of SECONDS whole seconds\n"
                "to the start-up list. A pause lasts at most a day (86400 s).\n"
                "  --force  rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"remove", "remove startup|quick KEY [--force]",
                "Removes the entry under KEY; the entries below it move up one key.\n"
                "  --force  rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"move", "move startup|quick FROM TO [--force]",
                "Moves the entry under key FROM so that it is stored under key TO; the\n"
                "entries between move by one key.\n"
                "  --force  rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"run", "run [--dry-run]",
                "Runs the start-up list in the foreground, as the plug-in does at log-in:\n"
                "each program in turn, one second apart, with the pauses of its pause\n"
                "entries. Ends with a summary naming every program that could not be run\n"
                "(its shell reported status 126 or 127 within its first second); the exit\n"
                "status is then 1.\n"
                "  --dry-run     print each command line and pause instead of running them\n"
                "  --pace-ms N   testing aid: let each second of the run last N milliseconds\n"},
    CommandHelp{"launch", "launch KEY",
                "Starts the quick-launch entry under KEY, as its menu item in the dock does.\n"},
    CommandHelp{"check", "check [--json]",
                "Reports, one line each with its list and key: programs that do not exist or\n"
                "cannot be run, pause entries that pause nothing, entries hidden behind an\n"
                "empty name, quick-launch entries past key 9 (never in the menu) and files\n"
                "that cannot be read. Exit status 1 if anything was reported.\n"
                "  --json   an array of objects with \"list\", \"key\", \"problem\"\n"},
    CommandHelp{"import", "import startup|quick FILE|- [--json] [--force]",
                "Replaces the list with the entries of FILE (- reads standard input), written\n"
                "as 'dawnrun list' prints them: KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER lines\n"
                "with keys from 0, or with --json its JSON. Lines starting with # and empty\n"
                "lines are skipped. The file is checked whole before the list is replaced,\n"
                "at once; importing the same file again gives the same list.\n"
                "  --json   read the JSON of 'dawnrun list --json'\n"
                "  --force  rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"import-autostart", "import-autostart [--dry-run] [--disable] [--force]",
                "Appends the desktop's autostart entries ($XDG_CONFIG_HOME/autostart and the\n"
                "autostart folder of each $XDG_CONFIG_DIRS folder) that start in this desktop\n"
                "to the start-up list, by file name, skipping those already in it.\n"
                "  --dry-run  say what would be added and switched off, change nothing\n"
                "  --disable  also switch them off for the desktop's own session (Hidden=true\n"
                "             in ~/.config/autostart), so that they do not start twice\n"
                "  --force    rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"path", "path",
                "Prints the settings folder and the files of the start-up and quick-launch\n"
                "lists. While a list has no file of its own and is read from the system\n"
                "default in $XDG_CONFIG_DIRS, a further line names that file.\n"},
    CommandHelp{"help", "help [COMMAND]", "Describes dawnrun or one of its commands.\n"},
};

const CommandHelp* Find(const std::string& command) {
    for (const CommandHelp& help : COMMANDS) {
        if (command == help.name)
            return &help;
    }
    return nullptr;
}

} // namespace

bool IsCommand(const std::string& command) {
    return Find(command) != nullptr;
}

std::string UsageLine(const std::string& command) {
    const CommandHelp* help = Find(command);
    return std::string("dawnrun ") + (help ? help->usage : "COMMAND [ARGUMENTS]");
}

std::string HelpText(const std::string& command) {
    if (const CommandHelp* help = Find(command))
        return "usage: dawnrun " + std::string(help->usage) + "\n\n" + help->text;
    std::string text = "usage: dawnrun COMMAND [ARGUMENTS]\n\n"
                       "Shows, edits, checks and runs the lists of the Dawnrun dock plug-in:\n"
                       "the start-up list and the quick-launch list, kept under\n"
                       "$HOME/Settings/Dawnrun. Keys are the entries' positions, from 0.\n\n"
                       "Commands:\n";
    for (const CommandHelp& help : COMMANDS)
        text += "  " + std::string(help.usage) + "\n";
    text += "\n'dawnrun help COMMAND' or 'dawnrun COMMAND --help' describes one command;\n"
            "'dawnrun --version' prints the version.\n"
            "Exit status: 0 on success, 1 when refused or failed, 2 on a usage error.\n";
    return text;
}
