// list, add, add-delay, remove, move and path.
#include <algorithm>

#include "cli/Commands.h"
#include "cli/DesktopAdd.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "cli/ProgramCheck.h"
#include "core/Translation.h"
#include "launch/StartupRun.h"
#include "launch/SystemDefaults.h"

namespace {

const TableRow ENTRY_COLUMNS = {"key", "name", "path", "parameter"};

std::vector<TableRow> EntryRows(const std::vector<LaunchEntry>& entries) {
    std::vector<TableRow> rows;
    for (size_t i = 0; i < entries.size(); ++i)
        rows.push_back({EntryKey(int(i)), entries[i].name, entries[i].path, entries[i].parameter});
    return rows;
}

void Append(const CommandLineArgs& args, ListKind kind, LaunchEntry entry) {
    if (entry.name.empty())
        throw CliError(EXIT_REFUSED,
                       os::Tr("the name must not be empty: an empty name ends the list"));
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
        if (kind == ListKind::QuickLaunch && entries.size() >= size_t(QUICK_MENU_KEYS))
            throw CliError(EXIT_REFUSED, os::Tr("You can only add 10 programs."));
        if (entries.size() >= size_t(MAX_LIST_ENTRIES))
            throw CliError(EXIT_REFUSED,
                           os::TrFormat("the %s is full: only its first 1000 entries are read",
                                        ListKindTitle(kind)));
        entries.emplace_back(entry);
        return true;
    });
}

// The application of a desktop entry file under the user's name, with the user's parameter
// after the entry's own arguments.
LaunchEntry EntryForDesktopFile(const std::string& file, const LaunchEntry& typed) {
    LaunchEntry entry =
        EntryForDesktop(file.find('/') == std::string::npos ? "./" + file : file, typed.name.str());
    if (!typed.parameter.empty())
        entry.parameter =
            entry.parameter.empty() ? typed.parameter : entry.parameter + " " + typed.parameter;
    return entry;
}

bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int ListCommand(const CommandLineArgs& args) {
    LoadedList list = LoadList(ParseListKind(args, args.GetOperands()[0]));
    std::vector<TableRow> rows = EntryRows(list.entries);
    if (args.Has("--json"))
        PrintJson(ENTRY_COLUMNS, rows);
    else if (StdoutIsTerminal())
        PrintTable({"KEY", "NAME", "PATH", "PARAMETER"}, rows);
    else
        PrintTsv(rows);
    return 0;
}

int AddCommand(const CommandLineArgs& args) {
    const Words& operands = args.GetOperands();
    ListKind kind = ParseListKind(args, operands[0]);
    LaunchEntry entry;
    if (const std::string* desktop = args.GetValue("--desktop")) {
        entry = EntryForDesktop(*desktop, args.GetOperand(1));
    } else if (operands[1] == "--desktop") {
        // The order people write it in, "add quick --desktop ID": no one names an entry
        // "--desktop".
        if (operands.size() > 4)
            args.UsageError(os::TrFormat("unexpected word '%s'", operands[4].c_str()));
        entry = EntryForDesktop(operands[2], args.GetOperand(3));
    } else {
        entry = {operands[1], operands[2], args.GetOperand(3)};
        // The shell cannot run a desktop entry; what the user means is its application.
        if (IsDesktopEntryFile(operands[2]))
            entry = EntryForDesktopFile(operands[2], entry);
    }
    Append(args, kind, entry);
    WarnIfCannotStart(entry);
    return 0;
}

int AddDelayCommand(const CommandLineArgs& args) {
    const std::string& seconds = args.GetOperands()[0];
    if (!IsWholeNumber(seconds) || std::stoi(seconds) > MAX_PAUSE_SECONDS)
        args.UsageError(
            os::TrFormat("SECONDS must be a whole number of seconds up to 86400 (a day), not '%s'",
                         seconds.c_str()));
    Append(args, ListKind::Startup, {PAUSE_ENTRY_NAME, "", seconds});
    return 0;
}

int RemoveCommand(const CommandLineArgs& args) {
    ListKind kind = ParseListKind(args, args.GetOperands()[0]);
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
        entries.erase(entries.begin() + FindKey(kind, entries, args.GetOperands()[1]));
        return true;
    });
    return 0;
}

int MoveCommand(const CommandLineArgs& args) {
    ListKind kind = ParseListKind(args, args.GetOperands()[0]);
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
        int from = FindKey(kind, entries, args.GetOperands()[1]);
        int to = FindKey(kind, entries, args.GetOperands()[2]);
        StoredEntry moved = entries[size_t(from)];
        entries.erase(entries.begin() + from);
        entries.insert(entries.begin() + to, std::move(moved));
        return from != to;
    });
    return 0;
}

int PathCommand(const CommandLineArgs&) {
    std::optional<os::String> folder = SettingsFolder();
    if (!folder)
        throw CliError(EXIT_REFUSED, os::Tr("HOME is not set, so there is no settings folder"));
    printf("%s\n%s\n%s\n", folder->c_str(), ListFilePath(ListKind::Startup)->c_str(),
           ListFilePath(ListKind::QuickLaunch)->c_str());
    for (ListKind kind : {ListKind::Startup, ListKind::QuickLaunch}) {
        std::optional<ListSource> source = ListSourceInUse(kind);
        if (source && source->systemDefault)
            PrintLine(os::TrFormat("%s list read from the system default %s until its first edit",
                                   ListKindWord(kind), source->path.c_str()));
    }
    return 0;
}
