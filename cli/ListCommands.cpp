// list, add, add-delay, remove, move and path.
#include <algorithm>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/OptionWords.h"
#include "cli/Output.h"
#include "launch/StartupRun.h"

namespace {

const TableRow ENTRY_COLUMNS = {"key", "name", "path", "parameter", "options"};
constexpr size_t OPTIONS_COLUMN = 4;

std::vector<TableRow> EntryRows(const std::vector<LaunchEntry>& entries, bool json) {
    std::vector<TableRow> rows;
    for (size_t i = 0; i < entries.size(); ++i) {
        const EntryOptions& options = entries[i].options;
        rows.push_back({EntryKey(int(i)), entries[i].name, entries[i].path, entries[i].parameter,
                        json ? OptionsJson(options) : DescribeOptions(options)});
    }
    return rows;
}

const TableRow ENTRY_HEADER = {"KEY", "NAME", "PATH", "PARAMETER", "OPTIONS"};

// On a terminal the OPTIONS column is shown only when some entry has options.
std::vector<TableRow> WithoutEmptyOptions(std::vector<TableRow> rows, TableRow& header) {
    bool anyOptions = false;
    for (const TableRow& row : rows)
        anyOptions = anyOptions || !row[OPTIONS_COLUMN].empty();
    if (!anyOptions) {
        header.pop_back();
        for (TableRow& row : rows)
            row.pop_back();
    }
    return rows;
}

void Append(const CommandLineArgs& args, ListKind kind, LaunchEntry entry) {
    if (entry.name.empty())
        throw CliError(EXIT_REFUSED, "the name must not be empty: an empty name ends the list");
    LoadedList list = LoadList(kind);
    if (kind == ListKind::QuickLaunch && list.entries.size() >= size_t(QUICK_MENU_KEYS))
        throw CliError(EXIT_REFUSED, "You can only add 10 programs.");
    if (list.entries.size() >= size_t(MAX_LIST_ENTRIES))
        throw CliError(EXIT_REFUSED, std::string("the ") + ListKindTitle(kind) +
                                         " is full: only its first 1000 entries are read");
    std::vector<LaunchEntry> entries = list.entries;
    entries.push_back(std::move(entry));
    SaveEditedList(list, entries, args.Has("--force"));
}

// set and unset: `startup KEY OPTION...`, the options of that entry changed by `edit`.
template <class Edit> int EditOptions(const char* command, const Words& words, Edit edit) {
    CommandLineArgs args(command, words, {"--force"});
    args.RequireOperands(3, size_t(-1));
    const Words& operands = args.GetOperands();
    if (ParseListKind(args, operands[0]) != ListKind::Startup)
        args.UsageError("options are for start-up entries only");
    LoadedList list = LoadList(ListKind::Startup);
    int position = FindKey(list, operands[1]);
    std::vector<LaunchEntry> entries = list.entries;
    edit(args, entries[size_t(position)].options, Words(operands.begin() + 2, operands.end()));
    SaveEditedList(list, entries, args.Has("--force"));
    return 0;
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
    std::vector<TableRow> rows = EntryRows(list.entries, args.Has("--json"));
    if (args.Has("--json"))
        PrintJson(ENTRY_COLUMNS, rows, stdout, {OPTIONS_COLUMN});
    else if (StdoutIsTerminal()) {
        TableRow header = ENTRY_HEADER;
        rows = WithoutEmptyOptions(std::move(rows), header);
        PrintTable(header, rows);
    } else
        PrintTsv(rows);
    return 0;
}

int AddCommand(const Words& words) {
    Words rest = words;
    EntryOptions options = TakeOptionFlags("add", rest);
    CommandLineArgs args("add", rest, {"--force"});
    args.RequireOperands(3, 4);
    const Words& operands = args.GetOperands();
    ListKind kind = ParseListKind(args, operands[0]);
    if (kind != ListKind::Startup && !options.IsEmpty())
        args.UsageError("options are for start-up entries only");
    Append(args, kind, {operands[1], operands[2], operands.size() > 3 ? operands[3] : "", options});
    return 0;
}

int SetCommand(const Words& words) {
    return EditOptions(
        "set", words,
        [](const CommandLineArgs& args, EntryOptions& options, const Words& optionWords) {
            ApplyOptionOperands(args, options, optionWords);
        });
}

int UnsetCommand(const Words& words) {
    return EditOptions(
        "unset", words,
        [](const CommandLineArgs& args, EntryOptions& options, const Words& optionWords) {
            for (const std::string& word : optionWords) {
                if (auto error = RemoveOption(options, word))
                    args.UsageError(*error);
            }
        });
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
    LoadedList list = LoadList(ParseListKind(args, args.GetOperands()[0]));
    int position = FindKey(list, args.GetOperands()[1]);
    std::vector<LaunchEntry> entries = list.entries;
    entries.erase(entries.begin() + position);
    SaveEditedList(list, entries, args.Has("--force"));
    return 0;
}

int MoveCommand(const Words& words) {
    CommandLineArgs args("move", words, {"--force"});
    args.RequireOperands(3, 3);
    LoadedList list = LoadList(ParseListKind(args, args.GetOperands()[0]));
    int from = FindKey(list, args.GetOperands()[1]);
    int to = FindKey(list, args.GetOperands()[2]);
    std::vector<LaunchEntry> entries = list.entries;
    LaunchEntry moved = entries[size_t(from)];
    entries.erase(entries.begin() + from);
    entries.insert(entries.begin() + to, std::move(moved));
    SaveEditedList(list, entries, args.Has("--force"));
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
