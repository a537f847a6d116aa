// check: what in the two lists will not work as the user probably expects, and which list
// files were looked at and found fine.
//
// Each kind of check is one function in one of the tables below (ENTRY_CHECKS, LIST_CHECKS,
// SYSTEM_DEFAULT_CHECKS, SURROUNDING_CHECKS); a new one is a function and its name there.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "cli/ProgramCheck.h"
#include "core/Translation.h"
#include "launch/ListChange.h"
#include "launch/ListTrust.h"
#include "launch/StartRecord.h"
#include "launch/StartupRun.h"
#include "launch/SystemDefaults.h"
#include "storage/File.h"

namespace {

struct Problem {
    std::string list, key, text;
    os::String file; // the file it concerns
};

struct CheckReport {
    // Per list: where it is read from when that is not the user's own file, and each file
    // looked at that no problem concerns.
    std::vector<std::string> fileLines;
    std::vector<Problem> problems;

    bool Concerns(const os::String& file) const {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const Problem& problem) { return problem.file == file; });
    }
};

// Where one check puts what it finds: under the list's name and the file it looked at.
class Findings {
public:
    Findings(CheckReport& report, ListKind kind, os::String file)
        : report(report), kind(kind), file(std::move(file)) {}
    void Add(std::string text, std::string key = "") {
        report.problems.push_back({ListKindWord(kind), std::move(key), std::move(text), file});
    }

private:
    CheckReport& report;
    ListKind kind;
    os::String file;
};

// One entry of the list as its readers see it.
struct CheckedEntry {
    ListKind kind;
    const LaunchEntry& entry;
    int position;
    std::string key;
    bool headless; // window waits are never met
};

// The list as read from the file it is read from.
struct CheckedList {
    ListKind kind;
    const ListFile& file;
    const std::vector<LaunchEntry>& entries; // as walking readers see them
    bool headless;
};

// The search covers the string's full length, so it sees a NUL that strlen would stop at.
bool HoldsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// A NUL byte ends the text where the C library reads it: the label or the command line would
// be cut short there. (The path is checked with the program.)
void CheckNulBytes(const CheckedEntry& checked, Findings& findings) {
    const LaunchEntry& entry = checked.entry;
    // The name goes in whole (it may hold the NUL itself), ahead of the translated text.
    if (HoldsNul(entry.name))
        findings.Add(entry.name.str() + os::Tr(": the name holds a NUL byte, which cuts it short"),
                     checked.key);
    else if (HoldsNul(entry.parameter))
        findings.Add(entry.name.str() +
                         os::Tr(": the parameter holds a NUL byte, which cuts it short"),
                     checked.key);
}

void CheckPause(const CheckedEntry& checked, Findings& findings) {
    const std::string& parameter = checked.entry.parameter;
    if (PauseSeconds(parameter) == 0)
        findings.Add(
            os::TrFormat("pause entry with parameter \"%s\" pauses nothing", parameter.c_str()),
            checked.key);
    else if (long long asked = strtoll(parameter.c_str(), nullptr, 10); asked > MAX_PAUSE_SECONDS)
        findings.Add(os::TrFormat("pause of %lld s is cut to a day (86400 s)", asked), checked.key);
}

// A pause entry's parameter, any other entry's program.
void CheckProgramOrPause(const CheckedEntry& checked, Findings& findings) {
    const LaunchEntry& entry = checked.entry;
    if (checked.kind == ListKind::Startup && entry.name == PAUSE_ENTRY_NAME)
        CheckPause(checked, findings);
    else if (auto problem = ProgramProblem(entry.path))
        findings.Add(entry.name.str() + ": " + problem->text, checked.key);
}

void CheckOptions(const CheckedEntry& checked, Findings& findings) {
    const LaunchEntry& entry = checked.entry;
    if (!entry.options.HasStartupOptions())
        return;
    if (checked.kind == ListKind::QuickLaunch) {
        findings.Add(entry.name.str() + os::Tr(": options of a quick-launch entry are never used"),
                     checked.key);
        return;
    }
    for (const std::string& text : OptionProblems(entry.options, checked.headless))
        findings.Add(entry.name.str() + ": " + text, checked.key);
}

void CheckMenuKey(const CheckedEntry& checked, Findings& findings) {
    if (checked.kind == ListKind::QuickLaunch && checked.position >= QUICK_MENU_KEYS)
        findings.Add(checked.entry.name.str() + os::Tr(": beyond key 9, never shown in the menu"),
                     checked.key);
}

void CheckArgumentLimit(const CheckedEntry& checked, Findings& findings) {
    const LaunchEntry& entry = checked.entry;
    if (auto tooLong = ArgumentLimitProblem(entry.path.str(), entry.parameter.str()))
        findings.Add(entry.name.str() + ": " + *tooLong, checked.key);
}

// What is checked of each entry, in this order.
using EntryCheck = void (*)(const CheckedEntry&, Findings&);
const EntryCheck ENTRY_CHECKS[] = {CheckNulBytes, CheckProgramOrPause, CheckArgumentLimit,
                                   CheckOptions, CheckMenuKey};

void CheckEntries(const CheckedList& list, Findings& findings) {
    for (size_t i = 0; i < list.entries.size(); ++i) {
        CheckedEntry checked = {list.kind, list.entries[i], int(i), EntryKey(int(i)),
                                list.headless};
        for (EntryCheck check : ENTRY_CHECKS)
            check(checked, findings);
    }
}

// Fields that no reader reaches: behind an empty name or past the last key, or under a name
// that is not a key at all.
void CheckUnreadFields(const CheckedList& list, Findings& findings) {
    size_t walked = list.entries.size();
    std::vector<std::string> hidden, strange;
    for (const os::String& key : list.file.GetKeys()) {
        // The field at the end position itself is the empty name that ends the list.
        std::optional<long long> position = EntryPosition(key.str());
        if (!position)
            strange.push_back(key);
        else if (*position > (long long)walked || *position >= MAX_LIST_ENTRIES)
            hidden.push_back(key);
    }
    if (!hidden.empty()) {
        unsigned long count = hidden.size();
        std::string text = walked >= size_t(MAX_LIST_ENTRIES)
                               ? os::Tr("the list ends at key 999: ")
                               : os::Tr("an empty name ends the list: ");
        text += list.kind == ListKind::Startup
                    ? os::TrPluralFormat("%lu later entries are never started",
                                         "%lu later entries are never started", count, count)
                    : os::TrPluralFormat("%lu later entries are not in the editor",
                                         "%lu later entries are not in the editor", count, count);
        findings.Add(text, EntryKey(int(walked)));
    }
    for (const std::string& key : strange)
        findings.Add(os::TrFormat("'%s' is not an entry key and is never read", key.c_str()), key);
}

// What is checked of the list read, in this order.
using ListCheck = void (*)(const CheckedList&, Findings&);
const ListCheck LIST_CHECKS[] = {CheckEntries, CheckUnreadFields};

void CheckSystemDefaultReads(ListKind, const os::String& path, Findings& findings) {
    try {
        LoadSystemList(path);
    } catch (const os::FileError& error) {
        findings.Add(os::TrFormat("cannot read the system default %s: %s", path.c_str(),
                                  std::strerror(error.GetError())));
    } catch (const std::exception& error) {
        findings.Add(os::TrFormat("damaged system default %s", error.what()));
    }
}

// What is checked of every system default of a list, also those hidden behind a user's own
// file or an earlier folder: they are what the next new user gets.
using SystemDefaultCheck = void (*)(ListKind, const os::String& path, Findings&);
const SystemDefaultCheck SYSTEM_DEFAULT_CHECKS[] = {CheckSystemDefaultReads};

void CheckTrust(ListKind kind, Findings& findings) {
    if (std::optional<std::string> reason = UntrustedListReason(kind))
        findings.Add(os::TrFormat("never run: %s", reason->c_str()));
}

void CheckKeptCopies(ListKind kind, Findings& findings) {
    for (const os::String& copy : KeptCopies(kind))
        findings.Add(os::TrFormat("a copy of an earlier list is kept in %s (look through it, then "
                                  "remove it)",
                                  copy.c_str()));
}

// Whether the Dock could see windows is known only to the Dock: its last run's record says
// when its window waits had no list of windows to watch (a compositor that keeps none).
void CheckWindowWaitsSeen(ListKind kind, Findings& findings) {
    if (kind != ListKind::Startup)
        return;
    std::vector<RecordEvent> events = ReadRecord();
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (event->kind == RecordEventKind::Run)
            return; // only the last run counts: the desktop may have changed since
        if (event->kind == RecordEventKind::WaitTimedOut && event->text == WINDOW_WAITS_UNSEEN) {
            findings.Add(os::TrFormat("%s (the last start-up run found no list of windows to "
                                      "watch); those waits last until their timeout",
                                      os::Tr(WINDOW_WAITS_UNSEEN)));
            return;
        }
    }
}

// What is checked around the user's own list file: what keeps the list from running, the
// copies writers kept next to it, and what the last run found of the desktop.
using SurroundingCheck = void (*)(ListKind, Findings&);
const SurroundingCheck SURROUNDING_CHECKS[] = {CheckTrust, CheckKeptCopies, CheckWindowWaitsSeen};

// The list from the file it is read from; nothing when that cannot be read (said in
// `findings`) or is missing.
std::optional<ListFile> ReadList(ListKind kind, const ListSource& source, Findings& findings) {
    try {
        return source.systemDefault ? ListFile::FromEntries(LoadSystemList(source.path))
                                    : ListFile::LoadPath(source.path);
    } catch (const os::FileError& error) {
        if (error.GetError() == os::E_NOT_REGULAR_FILE)
            findings.Add(os::TrFormat("%s is not a regular file", RequireListPath(kind).c_str()));
        else if (error.GetError() != ENOENT)
            findings.Add(os::TrFormat("cannot read %s: %s", source.path.c_str(),
                                      std::strerror(error.GetError())));
    } catch (const std::exception& error) {
        if (!source.systemDefault) // reported with the other system defaults
            findings.Add(os::TrFormat("damaged file %s: %s", source.path.c_str(), error.what()));
    }
    return std::nullopt;
}

// A list file that was looked at.
struct CheckedFile {
    os::String path;
    bool systemDefault = false;
};

// "startup: FILE: fine" for each of the files that no problem concerns.
void AddFineFileLines(ListKind kind, const std::vector<CheckedFile>& files, CheckReport& report) {
    for (const CheckedFile& file : files) {
        if (report.Concerns(file.path))
            continue;
        report.fileLines.push_back(std::string(ListKindWord(kind)) + ": " +
                                   (file.systemDefault
                                        ? os::TrFormat("system default %s: fine", file.path.c_str())
                                        : os::TrFormat("%s: fine", file.path.c_str())));
    }
}

// The system defaults another user could have changed, which nobody reads.
void CheckRefusedSystemDefaults(ListKind kind, CheckReport& report) {
    for (const RefusedSystemList& refused : RefusedSystemLists(kind)) {
        Findings findings(report, kind, refused.path);
        findings.Add(os::TrFormat("the system default %s is never read: %s", refused.path.c_str(),
                                  refused.reason.c_str()));
    }
}

void CheckSystemDefaults(ListKind kind, CheckReport& report, std::vector<CheckedFile>& files) {
    for (const os::String& path : SystemListPaths(kind)) {
        Findings findings(report, kind, path);
        for (SystemDefaultCheck check : SYSTEM_DEFAULT_CHECKS)
            check(kind, path, findings);
        files.push_back({path, true});
    }
}

// The list in the file it is read from, when that can be read.
void CheckListInUse(ListKind kind, const ListSource& source, bool headless, CheckReport& report,
                    std::vector<CheckedFile>& files) {
    Findings findings(report, kind, source.path);
    std::optional<ListFile> file = ReadList(kind, source, findings);
    if (!file)
        return;
    if (!source.systemDefault)
        files.insert(files.begin(), {source.path, false});
    std::vector<LaunchEntry> entries = file->Walk();
    CheckedList list = {kind, *file, entries, headless};
    for (ListCheck check : LIST_CHECKS)
        check(list, findings);
}

void CheckList(ListKind kind, bool headless, CheckReport& report) {
    os::String own = RequireListPath(kind);
    ListSource source = *ListSourceInUse(kind);
    if (source.systemDefault)
        report.fileLines.push_back(std::string(ListKindWord(kind)) + ": " +
                                   os::TrFormat("read from the system default %s (the first "
                                                "edit writes %s)",
                                                source.path.c_str(), own.c_str()));
    Findings aroundOwn(report, kind, own);
    for (SurroundingCheck check : SURROUNDING_CHECKS)
        check(kind, aroundOwn);
    std::vector<CheckedFile> files;
    CheckSystemDefaults(kind, report, files);
    CheckRefusedSystemDefaults(kind, report);
    CheckListInUse(kind, source, headless, report, files);
    AddFineFileLines(kind, files, report);
}

void PrintReport(const CheckReport& report) {
    for (const std::string& line : report.fileLines)
        PrintLine(ShownField(line));
    for (const Problem& problem : report.problems) {
        std::string where = problem.key.empty()
                                ? problem.list
                                : problem.list + os::Tr(" key ") + ShownField(problem.key);
        PrintLine(where + ": " + ShownField(problem.text));
    }
    if (report.problems.empty() && StdoutIsTerminal())
        fputs(os::Tr("No problems found.\n"), stdout);
}

} // namespace

int CheckCommand(const CommandLineArgs& args) {
    CheckReport report;
    for (ListKind kind : {ListKind::Startup, ListKind::QuickLaunch})
        CheckList(kind, args.Has("--headless"), report);
    if (args.Has("--json")) {
        std::vector<TableRow> rows;
        for (const Problem& problem : report.problems)
            rows.push_back({problem.list, problem.key, problem.text});
        PrintJson({"list", "key", "problem"}, rows);
    } else {
        PrintReport(report);
    }
    return report.problems.empty() ? 0 : EXIT_REFUSED;
}
