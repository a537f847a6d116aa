// list, add, add-delay, remove, move and path.
#include <algorithm>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "launch/StartupRun.h"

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
        throw CliError(EXIT_REFUSED, "the name must not be empty: an empty name ends the list");
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
        if (kind == ListKind::QuickLaunch && entries.size() >= size_t(QUICK_MENU_KEYS))
            throw CliError(EXIT_REFUSED, "You can only add 10 programs.");
        if (entries.size() >= size_t(MAX_LIST_ENTRIES))
            throw CliError(EXIT_REFUSED, std::string("the ") + ListKindTitle(kind) +
                                             " is full: only its first 1000 entries are read");
        entries.emplace_back(entry);
        return true;
    });
}

bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int ListCommand(const Words& words) {
    CommandLineArgs args("list", words, {"--json"});
    args.RequireOperands(1, 1);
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

int AddCommand(const Words& words) {
    CommandLineArgs args("add", words, {"--force"});
    args.RequireOperands(3, 4);
    const Words& operands = args.GetOperands();
    ListKind kind = ParseListKind(args, operands[0]);
    Append(args, kind, {operands[1], operands[2], operands.size() > 3 ? operands[3] : ""});
    return 0;
}

int AddDelayCommand(const Words& words) {
    CommandLineArgs args("add-delay", words, {"--force"});
    args.RequireOperands(1, 1);
    const std::string& seconds = args.GetOperands()[0];
    if (!IsWholeNumber(seconds) || std::stoi(seconds) > MAX_PAUSE_SECONDS)
        args.UsageError("SECONDS must be a whole number of seconds up to 86400 (a day), not '" +
                        seconds + "'");
    Append(args, ListKind::Startup, {PAUSE_ENTRY_NAME, "", seconds});
    return 0;
}

int RemoveCommand(const Words& words) {
    CommandLineArgs args("remove", words, {"--force"});
    args.RequireOperands(2, 2);
    ListKind kind = ParseListKind(args, args.GetOperands()[0]);
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
        entries.erase(entries.begin() + FindKey(kind, entries, args.GetOperands()[1]));
        return true;
    });
    return 0;
}

int MoveCommand(const Words& words) {
    CommandLineArgs args("move", words, {"--force"});
    args.RequireOperands(3, 3);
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

int PathCommand(const Words& words) {
    CommandLineArgs args("path", words, {});
    args.RequireOperands(0, 0);
    std::optional<os::String> folder = SettingsFolder();
    if (!folder)
        throw CliError(EXIT_REFUSED, "HOME is not set, so there is no settings folder");
    printf("%s\n%s\n%s\n", folder->c_str(), ListFilePath(ListKind::Startup)->c_str(),
           ListFilePath(ListKind::QuickLaunch)->c_str());
    return 0;
}
