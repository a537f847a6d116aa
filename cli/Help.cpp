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
                "entry, KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER<TAB>OPTIONS, no header; a\n"
                "backslash, tab or line break inside a field is written as \\\\, \\t or \\n.\n"
                "OPTIONS are the entry's options as 'add' takes them (empty for none).\n"
                "  --json   an array of objects with \"key\", \"name\", \"path\", \"parameter\"\n"
                "           and \"options\" (an object: \"wait\", \"target\", \"timeout\",\n"
                "           \"only-on\", \"once\", \"restart\")\n"},
    CommandHelp{"add", "add startup|quick NAME PATH [PARAMETER] [OPTION...] [--force]",
                "Appends an entry. PATH is the program, run as one word; PARAMETER is shell\n"
                "text appended to it (words are split and expanded by /bin/sh).\n"
                "The name must not be empty; the quick-launch list takes 10 entries.\n"
                "Use -- before a PARAMETER that is itself a dawnrun option.\n"
                "A start-up entry takes these options:\n"
                "  --wait window     go on once the program has mapped its first window\n"
                "  --wait bus NAME   ... once NAME has an owner on the session bus\n"
                "  --wait online     ... once the machine has a default route\n"
                "  --wait path P     ... once the absolute path P exists\n"
                "  --wait exit       ... once the program has exited\n"
                "  --timeout S       give up waiting after S seconds (default 30); the run\n"
                "                    never goes on sooner than one second after a start\n"
                "  --only-on LIST    start only in these session types (x11, wayland) and\n"
                "                    desktops (as in XDG_CURRENT_DESKTOP), comma-separated\n"
                "  --once            start at the next run only (see 'dawnrun reset')\n"
                "  --restart on-failure  while the Dock runs (not in 'dawnrun run'), start it\n"
                "                    again when it fails\n"
                "                    (at most 3 times in 60 s)\n"
                "  --force  rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"set", "set startup KEY OPTION... [--force]",
                "Sets options of the start-up entry under KEY, written as for 'add' (the\n"
                "leading -- may be left out): dawnrun set startup 1 wait bus org.x.Y\n"
                "  --force  rewrite a list whose file holds entries no reader sees\n"},
    CommandHelp{"unset", "unset startup KEY OPTION... [--force]",
                "Removes options (wait, timeout, only-on, once, restart) of the start-up\n"
                "entry under KEY.\n"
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
    CommandHelp{"check", "check [--json] [--headless]",
                "Reports, one line each with its list and key: programs that do not exist or\n"
                "cannot be run, pause entries that pause nothing, entries hidden behind an\n"
                "empty name, quick-launch entries past key 9 (never in the menu), options\n"
                "that can never hold (a bus name that is not one, a relative wait path) and\n"
                "files that cannot be read. Exit status 1 if anything was reported.\n"
                "  --headless  also flag window waits, which a Dock run with --headless\n"
                "              never sees met\n"
                "  --json   an array of objects with \"list\", \"key\", \"problem\"\n"},
    CommandHelp{"status", "status [--json] [--all]",
                "Shows the last start-up run from the record in $XDG_STATE_HOME/dawnrun\n"
                "(default ~/.local/state/dawnrun): each entry's pid and outcome (running,\n"
                "exited with status N, could not be started, killed by signal S, skipped),\n"
                "how its wait ended and its restarts. Exit status 1 when an entry of that\n"
                "run failed: could not be started, exited with a status other than 0, was\n"
                "killed, or its wait timed out.\n"
                "Not on a terminal: RUN<TAB>LIST<TAB>KEY<TAB>NAME<TAB>PID<TAB>OUTCOME lines.\n"
                "  --all    every run still in the record, quick launches included\n"
                "  --json   an array of objects, one per entry of each run shown\n"},
    CommandHelp{"reset", "reset KEY",
                "Arms the once entry under KEY of the start-up list again: it runs at the\n"
                "next start-up run.\n"},
    CommandHelp{"path", "path",
                "Prints the settings folder and the files of the start-up and quick-launch\n"
                "lists.\n"},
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
