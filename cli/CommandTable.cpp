/*
 * Lists the commands dawnrun understands as plain data and finds them by name. Each row ties a
 * name to its operand rules, its options, its help text and the function that carries it out. The
 * parser and its usage errors draw on the same row, so a change here changes both. The order of
 * the operand rules matters, because the parser looks up a positional word by its index. Nothing
 * here changes at run time, and callers keep pointers into the table.
 */
#include "cli/CommandTable.h"

#include "cli/Commands.h"
#include "core/Translation.h"

namespace {

// A flag: with nullptr as its value text, the parser leaves the next word alone. Rows that take it
// hold a copy of this one definition. A row without it refuses the word: "dawnrun list --force"
// ends with "unknown option --force".
const OptionRule FORCE = {"--force", nullptr,
                          OS_TEXT("rewrite a list whose file holds entries no reader sees")};
// The name is what a usage error prints: a bare "dawnrun show" ends with "missing startup|quick".
// The parser counts operands and does not compare them with the choices in the name, so "show foo"
// passes it and the word is left to the command itself.
const OperandRule LIST = {.name = "startup|quick", .completion = Completion::ListKind};
// Differs from LIST in its name alone, so that the usage errors of set and unset name only the
// start-up list. As with LIST, the parser lets another word through.
const OperandRule STARTUP = {.name = "startup", .completion = Completion::ListKind};
// Being required, it fixes where entry options can begin: for set and unset the walk back in
// EntryOptionsFrom stops at KEY and yields 2. In "set startup 1 wait bus org.x.Y" the words from
// "wait" on are operands 2 to 4.
const OperandRule STARTUP_KEY = {.name = "KEY", .completion = Completion::KeyOfList};
// The entry options are read by their own rules (cli/OptionWords.h), values and all.
const OperandRule ENTRY_OPTIONS = {
    .name = "OPTION...", .completion = Completion::EntryOption, .repeats = true, .verbatim = true};
// Optional, unlike ENTRY_OPTIONS: "add quick Web firefox" is complete with three operands, while
// "set startup 1" ends with "missing OPTION...". Since this last rule repeats, CheckOperandCount
// finds no word of add too many. Being verbatim, it keeps a word such as --wait from being looked
// up among the command's own options, where it would be unknown.
const OperandRule ADD_OPTIONS = {.name = "OPTION...",
                                 .optional = true,
                                 .completion = Completion::EntryOption,
                                 .repeats = true,
                                 .verbatim = true};
// Takes the place of add's own operands once --desktop is present; there is no PATH, as the
// desktop entry supplies it. In "add startup --desktop firefox --wait window", --wait comes at
// index 1, where EntryOptionsFrom lets entry options begin, so the options end there and the
// operands are startup, --wait and window. After a NAME, they end at index 2 through the verbatim
// rule.
const std::vector<OperandRule> DESKTOP_ADD_OPERANDS = {
    LIST, {.name = "NAME", .optional = true}, ADD_OPTIONS};

// The fields of a row are, in order: name, operands, options, help text, function. Only the last
// operand may repeat, since the parser asks no other rule for it. A verbatim operand makes every
// word from its place on positional, so the command's options must come before it. An option with
// a value text takes the following word; one with an operand list, as --desktop, replaces the
// row's operands. The parser does not look at `hidden` and accepts --pace-ms like any other
// option. FindCommand hands out pointers to the rows, so they must stay in place.
const std::vector<CommandRule> COMMANDS = {
    {"list",
     {LIST},
     {{"--json", nullptr,
       OS_TEXT("an array of objects with \"key\", \"name\", \"path\", \"parameter\" and\n"
               "          \"options\" (an object: \"wait\", \"target\", \"timeout\", \"only-on\",\n"
               "          \"once\", \"restart\")")}},
     OS_TEXT("Prints the list as the plug-in reads it: from key 0 up to the first entry\n"
             "with an empty name, at most 1000 entries.\n"
             "On a terminal: aligned columns under a header, control characters written\n"
             "as escapes. Otherwise one line per entry,\n"
             "KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER<TAB>OPTIONS, no header; a backslash,\n"
             "tab or line break inside a field is written as \\\\, \\t or \\n. OPTIONS are\n"
             "the entry's options as 'add' takes them (empty for none).\n"),
     ListCommand},
    {"add",
     {LIST,
      {"NAME"},
      {.name = "PATH", .completion = Completion::Program, .verbatim = true},
      {.name = "PARAMETER", .optional = true, .completion = Completion::Path, .freeText = true},
      ADD_OPTIONS},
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
             "word: quote it when it holds blanks. Options go anywhere before PATH; from\n"
             "PATH on every word is taken as it is, so a PARAMETER may start with a dash,\n"
             "except that the entry options below may follow PATH or PARAMETER, or the\n"
             "NAME of the --desktop forms (after a '--', the word after PATH is always\n"
             "the PARAMETER).\n"
             "The name must not be empty, and must follow a '--' when it starts with a\n"
             "dash; the quick-launch list takes 10 entries.\n"
             "A PATH that is not executable is added with a warning saying why it will\n"
             "not start; a PATH ending in .desktop adds that entry's application.\n"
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
             "                    again when it fails (at most 3 times in 60 s)\n"),
     AddCommand},
    {"set",
     {STARTUP, STARTUP_KEY, ENTRY_OPTIONS},
     {FORCE},
     OS_TEXT("Sets options of the start-up entry under KEY, written as for 'add' (the\n"
             "leading -- may be left out): dawnrun set startup 1 wait bus org.x.Y\n"),
     SetCommand},
    {"unset",
     {STARTUP, STARTUP_KEY, ENTRY_OPTIONS},
     {FORCE},
     OS_TEXT("Removes options (wait, timeout, only-on, once, restart) of the start-up\n"
             "entry under KEY.\n"),
     UnsetCommand},
    {"add-delay",
     {{"SECONDS"}},
     {FORCE},
     OS_TEXT("Appends a pause entry (name \"Delay\", empty path) of SECONDS whole seconds\n"
             "to the start-up list. A pause lasts at most a day (86400 s).\n"),
     AddDelayCommand},
    {"remove",
     {LIST, {.name = "KEY", .completion = Completion::KeyOfList}},
     {FORCE},
     OS_TEXT("Removes the entry under KEY; the entries below it move up one key.\n"),
     RemoveCommand},
    {"move",
     {LIST,
      {.name = "FROM", .completion = Completion::KeyOfList},
      {.name = "TO", .completion = Completion::KeyOfList}},
     {FORCE},
     OS_TEXT("Moves the entry under key FROM so that it is stored under key TO; the\n"
             "entries between move by one key.\n"),
     MoveCommand},
    {"run",
     {},
     {{"--dry-run", nullptr, OS_TEXT("print each command line and pause instead of running them")},
      // Each second of the run lasts N milliseconds.
      {.name = "--pace-ms", .value = "N", .help = nullptr, .hidden = true}},
     OS_TEXT("Runs the start-up list in the foreground, as the plug-in does at log-in:\n"
             "each program in turn, one second apart, with the pauses of its pause\n"
             "entries and the waits of its entries. Ends with a summary naming every\n"
             "program that could not be run (reported as status 126 or 127 within its\n"
             "first second); the exit status is then 1. The run is recorded (see\n"
             "'dawnrun status'); it restarts nothing.\n"),
     RunCommand},
    {"launch",
     {{.name = "KEY", .completion = Completion::QuickKey}},
     {},
     OS_TEXT("Starts the quick-launch entry under KEY, as its menu item in the dock does.\n"
             "A program that could not be started (status 126 or 127 within its first\n"
             "second) is reported as such, with exit status 1.\n"),
     LaunchCommand},
    {"check",
     {},
     {{"--json", nullptr, OS_TEXT("an array of objects with \"list\", \"key\", \"problem\"")},
      {"--headless", nullptr,
       OS_TEXT("also flag window waits, which a Dock run with --headless never sees met")}},
     OS_TEXT("Reports, one line each with its list and key: programs that do not exist or\n"
             "cannot be run, pause entries that pause nothing, entries hidden behind an\n"
             "empty name, quick-launch entries past key 9 (never in the menu), fields\n"
             "holding a NUL byte, options that can never hold (a bus name that is not\n"
             "one, a relative wait path) and files that cannot be read, also the system\n"
             "default lists in $XDG_CONFIG_DIRS. A list read from a system default is\n"
             "named first, then each list file checked in which nothing was found:\n"
             "'startup: FILE: fine'. Exit status 1 if anything was reported.\n"),
     CheckCommand},
    {"status",
     {},
     {{"--json", nullptr, OS_TEXT("an array of objects, one per entry of each run shown")},
      {"--all", nullptr, OS_TEXT("every run still in the record, quick launches included")}},
     OS_TEXT("Shows the last start-up run from the record in $XDG_STATE_HOME/dawnrun\n"
             "(default ~/.local/state/dawnrun): each entry's pid and outcome (running,\n"
             "exited with status N, could not be started, killed by signal S, skipped),\n"
             "how its wait ended and its restarts. Exit status 1 when an entry of that\n"
             "run failed: could not be started, exited with a status other than 0, was\n"
             "killed, or its wait timed out.\n"
             "Not on a terminal: RUN<TAB>LIST<TAB>KEY<TAB>NAME<TAB>PID<TAB>OUTCOME lines.\n"),
     StatusCommand},
    {"reset",
     {{.name = "KEY", .completion = Completion::StartupKey}},
     {},
     OS_TEXT("Arms the once entry under KEY of the start-up list again: it runs at the\n"
             "next start-up run.\n"),
     ResetCommand},
    {"import",
     {LIST, {.name = "FILE|-", .completion = Completion::Path}},
     {{"--json", nullptr, OS_TEXT("read the JSON of 'dawnrun list --json'")}, FORCE},
     OS_TEXT("Replaces the list with the entries of FILE (- reads standard input), written\n"
             "as 'dawnrun list' prints them: KEY<TAB>NAME<TAB>PATH<TAB>PARAMETER lines\n"
             "with keys from 0, or with --json its JSON. Lines starting with # and empty\n"
             "lines are skipped. A fifth field, OPTIONS, sets a start-up entry's options\n"
             "as 'add' takes them; without it an entry that stays where it was keeps its\n"
             "options. The file is checked whole before the list is replaced, at once;\n"
             "importing the same file again gives the same list.\n"),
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
    {"menu",
     {{.name = "quick|main", .completion = Completion::MenuKind}},
     {},
     OS_TEXT("Opens the quick-launch menu (quick) or the main menu (main) of the Dock\n"
             "running on this display ($WAYLAND_DISPLAY, else $DISPLAY), at its icon,\n"
             "with the keyboard in the menu: bind 'dawnrun menu quick' to a key in the\n"
             "window manager. Exit status 1 when no Dock runs there.\n"),
     MenuCommand},
    {"reload",
     {},
     {},
     OS_TEXT("Makes the Dock on this display read the quick-launch list again, as its\n"
             "\"Force reload...\" item does. Exit status 1 when no Dock runs there.\n"),
     ReloadCommand},
    {"show",
     {LIST},
     {},
     OS_TEXT("Opens the Dock's editor of the start-up or the quick-launch list on this\n"
             "display. Exit status 1 when no Dock runs there.\n"),
     ShowCommand},
    {"edit",
     {LIST},
     {},
     OS_TEXT("Opens the editor of the start-up or the quick-launch list: the Dock's, as\n"
             "'dawnrun show' does, when a Dock runs on this display, else a window of its\n"
             "own (dawnrun-editor), and waits until that window is closed.\n"),
     EditCommand},
    {"help",
     {{.name = "COMMAND", .optional = true, .completion = Completion::CommandName}},
     {},
     OS_TEXT("Describes dawnrun or one of its commands.\n"),
     HelpCommand},
};

} // namespace

// The index of the first positional word that may be an entry option. It finds the first rule
// completed as an entry option, then steps back over the optional rules just before it, since the
// user may leave those out. For add this goes from 4 over PARAMETER to 3 and stops at PATH; for
// the --desktop form it goes from 2 over NAME to 1.
std::optional<size_t> EntryOptionsFrom(const std::vector<OperandRule>& rules) {
    for (size_t at = 0; at < rules.size(); ++at) {
        if (rules[at].completion != Completion::EntryOption)
            continue;
        size_t from = at;
        // Stops at a required rule, whose word has to be given before an entry option can follow.
        // Testing for 0 first keeps rules[from - 1] in range when all earlier rules are optional.
        while (from > 0 && rules[from - 1].optional)
            --from;
        return from;
    }
    // The case of rules such as those of list or run: OptionsEndAt then has only `verbatim` to go
    // by.
    return std::nullopt;
}

// Gives the one table itself, not a copy, in the order of its rows, so pointers to its elements
// stay valid after the call.
const std::vector<CommandRule>& AllCommands() {
    return COMMANDS;
}

// Compares whole names, case included, so "add" does not find add-delay and no shortened name is
// understood. nullptr means there is no such command; callers must test for it before building
// CommandLineArgs, whose constructor takes a reference to the row.
const CommandRule* FindCommand(const std::string& name) {
    for (const CommandRule& command : COMMANDS) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}
