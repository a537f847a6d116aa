// list, add, add-delay, remove, move and path.
#include <algorithm>

#include "cli/Commands.h"
#include "cli/DesktopAdd.h"
#include "cli/ListEditing.h"
#include "cli/OptionWords.h"
#include "cli/Output.h"
#include "cli/ProgramCheck.h"
#include "core/Translation.h"
#include "launch/StartupRun.h"
#include "launch/SystemDefaults.h"

namespace {

// Where add's words are: `add LIST NAME PATH [PARAMETER]`, `add --desktop ID LIST [NAME]`
// and `add LIST --desktop ID [NAME]`, each followed by the entry options.
constexpr size_t PARAMETER_AT = 3;
// With --desktop taken as an option its ID is not an operand, so LIST is operand 0 and NAME
// operand 1.
constexpr size_t DESKTOP_NAME_AT = 1;
// Here "--desktop" is itself operand 1, which puts the ID at 2 and NAME right after it at 3.
constexpr size_t DESKTOP_ID_AT = 2;

const TableRow ENTRY_COLUMNS = {"key", "name", "path", "parameter", "options"};
// Indexes both ENTRY_COLUMNS and the rows of EntryRows. It has to stay the last column, because
// WithoutEmptyOptions removes it with pop_back.
constexpr size_t OPTIONS_COLUMN = 4;

// The cells follow the order of ENTRY_COLUMNS. With `json` the options cell is already a JSON
// object and must be printed raw. Keys are made from positions alone, so removing or moving an
// entry can change the keys of others.
std::vector<TableRow> EntryRows(const std::vector<LaunchEntry>& entries, bool json) {
    std::vector<TableRow> rows;
    for (size_t i = 0; i < entries.size(); ++i) {
        const EntryOptions& options = entries[i].options;
        rows.push_back({EntryKey(int(i)), entries[i].name, entries[i].path, entries[i].parameter,
                        json ? OptionsJson(options) : DescribeOptions(options)});
    }
    return rows;
}

// The tab-separated listing, walked as ListFile::Walk walks it, each entry's line written as
// it is formed: a long list is not copied into entries and rows of cells first.
void PrintEntriesTsv(const ListFile& file) {
    std::string line;
    for (int position = 0; position < MAX_LIST_ENTRIES; ++position) {
        const LaunchEntry entry = file.Get(position);
        if (entry.name.empty())
            break;
        line = EntryKey(position).str();
        for (const os::String* field : {&entry.name, &entry.path, &entry.parameter}) {
            line += '\t';
            AppendTsvField(line, field->str());
        }
        line += '\t';
        if (!entry.options.IsEmpty())
            AppendTsvField(line, DescribeOptions(entry.options));
        PrintLine(line);
    }
}

// On a terminal the OPTIONS column is shown only when some entry has options.
std::vector<TableRow> WithoutEmptyOptions(std::vector<TableRow> rows, TableRow& header) {
    bool anyOptions = false;
    for (const TableRow& row : rows)
        anyOptions = anyOptions || !row[OPTIONS_COLUMN].empty();
    // Header and rows lose the cell together, so the columns still match. Emptiness is judged by
    // the text, so this suits rows built without `json`: the JSON form of no options is "{}",
    // which is not empty.
    if (!anyOptions) {
        header.pop_back();
        for (TableRow& row : rows)
            row.pop_back();
    }
    return rows;
}

void Append(const CommandLineArgs& args, ListKind kind, LaunchEntry entry) {
    if (entry.name.empty())
        throw CliError(EXIT_REFUSED,
                       os::Tr("the name must not be empty: an empty name ends the list"));
    // The limits are tested inside the change, on the entries read under the lock; a count taken
    // earlier could be out of date by the time the entry is added.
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

// set and unset: `startup KEY OPTION...`, the options of that entry changed by `edit`.
template <class Edit> int EditOptions(const CommandLineArgs& args, Edit edit) {
    const Words& operands = args.GetOperands();
    ChangeListOrRefuse(
        ListKind::Startup, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
            StoredEntry& entry = entries[size_t(FindKey(ListKind::Startup, entries, operands[1]))];
            // The edit works on a copy, so an error halfway through the words leaves the entry as
            // it was. Returning false reports that the edit changed nothing.
            EntryOptions options = entry.Launch().options;
            // Operands 0 and 1 are the list and the key, so the option words start at 2. At least
            // two operands must be there.
            edit(options, Words(operands.begin() + 2, operands.end()));
            if (options == entry.Launch().options)
                return false;
            entry.SetOptions(options);
            return true;
        });
    return 0;
}

// EditOptions works on the start-up list without looking at the kind, so set and unset must call
// this first.
void RequireStartup(const CommandLineArgs& args, ListKind kind) {
    if (kind != ListKind::Startup)
        args.UsageError(os::Tr("options are for start-up entries only"));
}

// The application of a desktop entry file under the user's name, with the user's parameter
// after the entry's own arguments.
LaunchEntry EntryForDesktopFile(const std::string& file, const LaunchEntry& typed) {
    LaunchEntry entry =
        EntryForDesktop(file.find('/') == std::string::npos ? "./" + file : file, typed.name.str());
    if (!typed.parameter.empty()) {
        entry.parameter =
            entry.parameter.empty() ? typed.parameter : entry.parameter + " " + typed.parameter;
        // The user's own command line now: the desktop entry would start it without them.
        entry.options.desktopId = "";
    }
    return entry;
}

// A command line the system will not start is still added: the user may mean to shorten it.
void WarnIfPastArgumentLimit(const LaunchEntry& entry) {
    if (std::optional<std::string> problem =
            ArgumentLimitProblem(entry.path.str(), entry.parameter.str()))
        PrintLine("dawnrun: " + os::TrFormat("warning: %s: %s, so starting it will fail; the "
                                             "entry is added all the same",
                                             entry.name.c_str(), problem->c_str()),
                  stderr);
}

// Nine digits at most keep the value within int, so std::stoi cannot throw on a text that passed.
// AddDelayCommand therefore calls this before converting.
bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int ListCommand(const CommandLineArgs& args) {
    const ListKind kind = ParseListKind(args, args.GetOperands()[0]);
    BufferLongOutput();
    if (!args.Has("--json") && !StdoutIsTerminal()) {
        PrintEntriesTsv(ReadListFile(kind).file);
        return 0;
    }
    LoadedList list = LoadList(kind);
    if (args.Has("--json")) {
        PrintJson(ENTRY_COLUMNS, EntryRows(list.entries, true), stdout, {OPTIONS_COLUMN});
    } else {
        TableRow header = {"KEY", "NAME", "PATH", "PARAMETER", "OPTIONS"};
        PrintTable(header, WithoutEmptyOptions(EntryRows(list.entries, false), header));
    }
    return 0;
}

int AddCommand(const CommandLineArgs& args) {
    const Words& operands = args.GetOperands();
    ListKind kind = ParseListKind(args, operands[0]);
    const std::string* desktop = args.GetValue("--desktop");
    // The order people write it in, "add quick --desktop ID": no one names an entry
    // "--desktop".
    bool desktopAfterList = !desktop && operands[1] == "--desktop";
    std::string word;
    EntryOptions options = TrailingOptionFlags(args,
                                               desktop            ? DESKTOP_NAME_AT
                                               : desktopAfterList ? DESKTOP_ID_AT + 1
                                                                  : PARAMETER_AT,
                                               word);
    if (!options.IsEmpty())
        RequireStartup(args, kind);
    LaunchEntry entry;
    if (desktop || desktopAfterList) {
        entry = EntryForDesktop(desktop ? *desktop : operands[DESKTOP_ID_AT], word);
    } else {
        entry = {operands[1], operands[2], word};
        // The shell cannot run a desktop entry; what the user means is its application.
        if (IsDesktopEntryFile(operands[2]))
            entry = EntryForDesktopFile(operands[2], entry);
    }
    options.desktopId = entry.options.desktopId;
    entry.options = options;
    Append(args, kind, entry);
    WarnIfCannotStart(entry);
    WarnIfPastArgumentLimit(entry);
    return 0;
}

int SetCommand(const CommandLineArgs& args) {
    RequireStartup(args, ParseListKind(args, args.GetOperands()[0]));
    return EditOptions(args, [&](EntryOptions& options, const Words& words) {
        ApplyOptionOperands(args, options, words);
    });
}

// Words are removed one after another from the copy made by EditOptions, so one bad word means
// that none of them takes effect.
int UnsetCommand(const CommandLineArgs& args) {
    RequireStartup(args, ParseListKind(args, args.GetOperands()[0]));
    return EditOptions(args, [&](EntryOptions& options, const Words& words) {
        for (const std::string& word : words) {
            if (auto error = RemoveOption(options, word))
                args.UsageError(*error);
        }
    });
}

int AddDelayCommand(const CommandLineArgs& args) {
    const std::string& seconds = args.GetOperands()[0];
    if (!IsWholeNumber(seconds) || std::stoi(seconds) > MAX_PAUSE_SECONDS)
        args.UsageError(
            os::TrFormat("SECONDS must be a whole number of seconds up to 86400 (a day), not '%s'",
                         seconds.c_str()));
    // A pause is an ordinary entry with a reserved name, an empty path and the seconds as its
    // parameter, kept as typed. It passes through the same limits as a program.
    Append(args, ListKind::Startup, {PAUSE_ENTRY_NAME, "", seconds});
    return 0;
}

int RemoveCommand(const CommandLineArgs& args) {
    ListKind kind = ParseListKind(args, args.GetOperands()[0]);
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
        // FindKey throws on an unknown key before anything is erased.
        entries.erase(entries.begin() + FindKey(kind, entries, args.GetOperands()[1]));
        return true;
    });
    return 0;
}

int MoveCommand(const CommandLineArgs& args) {
    ListKind kind = ParseListKind(args, args.GetOperands()[0]);
    ChangeListOrRefuse(kind, args.Has("--force"), [&](std::vector<StoredEntry>& entries) {
        // Both keys are resolved before the erase, while positions still match what the user saw.
        // The entry ends up at position `to` in either direction: in a b c d, moving 0 to 2 leaves
        // b c d and then gives b c a d; moving 3 to 1 gives a d b c.
        int from = FindKey(kind, entries, args.GetOperands()[1]);
        int to = FindKey(kind, entries, args.GetOperands()[2]);
        // Taken out before the erase, which would otherwise destroy the entry to be inserted.
        StoredEntry moved = entries[size_t(from)];
        entries.erase(entries.begin() + from);
        entries.insert(entries.begin() + to, std::move(moved));
        return from != to;
    });
    return 0;
}

int PathCommand(const CommandLineArgs&) {
    // Checked first because ListFilePath is dereferenced below without a test of its own: it must
    // have a value whenever the settings folder does.
    std::optional<os::String> folder = SettingsFolder();
    if (!folder)
        throw CliError(EXIT_REFUSED, os::Tr("HOME is not set, so there is no settings folder"));
    printf("%s\n%s\n%s\n", folder->c_str(), ListFilePath(ListKind::Startup)->c_str(),
           ListFilePath(ListKind::QuickLaunch)->c_str());
    for (ListKind kind : {ListKind::Startup, ListKind::QuickLaunch}) {
        // The three paths above are printed in every successful run; a further line appears just
        // for a list whose source is a system default.
        std::optional<ListSource> source = ListSourceInUse(kind);
        if (source && source->systemDefault)
            PrintLine(os::TrFormat("%s list read from the system default %s until its first edit",
                                   ListKindWord(kind), source->path.c_str()));
    }
    return 0;
}
