// check: what in the two lists will not work as the user probably expects.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "cli/ProgramCheck.h"
#include "core/Translation.h"
#include "launch/ListChange.h"
#include "launch/ListTrust.h"
#include "launch/StartupRun.h"
#include "launch/SystemDefaults.h"
#include "storage/File.h"

namespace {

struct Problem {
    std::string list, key, text;
};

bool HoldsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// A NUL byte ends the text where the C library reads it: the label or the command line would
// be cut short there. (The path is checked with the program.)
std::optional<std::string> NulProblem(const LaunchEntry& entry) {
    // The name goes in whole (it may hold the NUL itself), ahead of the translated text.
    if (HoldsNul(entry.name))
        return entry.name.str() + os::Tr(": the name holds a NUL byte, which cuts it short");
    if (HoldsNul(entry.parameter))
        return entry.name.str() + os::Tr(": the parameter holds a NUL byte, which cuts it short");
    return std::nullopt;
}

void CheckOptions(ListKind kind, const LaunchEntry& entry, const std::string& key, bool headless,
                  std::vector<Problem>& problems) {
    if (entry.options.IsEmpty())
        return;
    std::string list = ListKindWord(kind);
    if (kind == ListKind::QuickLaunch) {
        problems.push_back(
            {list, key,
             entry.name.str() + os::Tr(": options of a quick-launch entry are never used")});
        return;
    }
    for (const std::string& text : OptionProblems(entry.options, headless))
        problems.push_back({list, key, entry.name.str() + ": " + text});
}

void CheckEntries(ListKind kind, const ListFile& file, bool headless,
                  std::vector<Problem>& problems) {
    std::string list = ListKindWord(kind);
    std::vector<LaunchEntry> entries = file.Walk();
    for (size_t i = 0; i < entries.size(); ++i) {
        const LaunchEntry& entry = entries[i];
        std::string key = EntryKey(int(i));
        if (std::optional<std::string> nul = NulProblem(entry))
            problems.push_back({list, key, *nul});
        if (kind == ListKind::Startup && entry.name == PAUSE_ENTRY_NAME) {
            if (PauseSeconds(entry.parameter) == 0)
                problems.push_back({list, key,
                                    os::TrFormat("pause entry with parameter \"%s\" pauses nothing",
                                                 entry.parameter.c_str())});
            else if (long long asked = strtoll(entry.parameter.c_str(), nullptr, 10);
                     asked > MAX_PAUSE_SECONDS)
                problems.push_back(
                    {list, key, os::TrFormat("pause of %lld s is cut to a day (86400 s)", asked)});
        } else if (auto problem = ProgramProblem(entry.path)) {
            problems.push_back({list, key, entry.name.str() + ": " + problem->text});
        }
        if (auto tooLong = ArgumentLimitProblem(entry.path.str(), entry.parameter.str()))
            problems.push_back({list, key, entry.name.str() + ": " + *tooLong});
        CheckOptions(kind, entry, key, headless, problems);
        if (kind == ListKind::QuickLaunch && int(i) >= QUICK_MENU_KEYS)
            problems.push_back(
                {list, key, entry.name.str() + os::Tr(": beyond key 9, never shown in the menu")});
    }
    std::string end = EntryKey(int(entries.size()));
    std::vector<std::string> hidden, strange;
    for (const os::String& key : file.GetKeys()) {
        // The field at the end position itself is the empty name that ends the list.
        std::optional<long long> position = EntryPosition(key.str());
        if (!position)
            strange.push_back(key);
        else if (*position > (long long)entries.size() || *position >= MAX_LIST_ENTRIES)
            hidden.push_back(key);
    }
    if (!hidden.empty()) {
        unsigned long count = hidden.size();
        std::string text;
        if (entries.size() >= size_t(MAX_LIST_ENTRIES))
            text = os::Tr("the list ends at key 999: ");
        else
            text = os::Tr("an empty name ends the list: ");
        text += kind == ListKind::Startup
                    ? os::TrPluralFormat("%lu later entries are never started",
                                         "%lu later entries are never started", count, count)
                    : os::TrPluralFormat("%lu later entries are not in the editor",
                                         "%lu later entries are not in the editor", count, count);
        problems.push_back({list, end, text});
    }
    for (const std::string& key : strange)
        problems.push_back(
            {list, key, os::TrFormat("'%s' is not an entry key and is never read", key.c_str())});
}

// Every system default of the list must read as a list, also those hidden behind a user's
// own file or an earlier folder: they are what the next new user gets.
void CheckSystemDefaults(ListKind kind, std::vector<Problem>& problems) {
    for (const os::String& path : SystemListPaths(kind)) {
        try {
            LoadSystemList(path);
        } catch (const os::FileError& error) {
            problems.push_back({ListKindWord(kind), "",
                                os::TrFormat("cannot read the system default %s: %s", path.c_str(),
                                             std::strerror(error.GetError()))});
        } catch (const std::exception& error) {
            problems.push_back(
                {ListKindWord(kind), "", os::TrFormat("damaged system default %s", error.what())});
        }
    }
}

// What keeps the list from running, and the copies writers kept next to it.
void CheckSurroundings(ListKind kind, std::vector<Problem>& problems) {
    if (std::optional<std::string> reason = UntrustedListReason(kind))
        problems.push_back(
            {ListKindWord(kind), "", os::TrFormat("never run: %s", reason->c_str())});
    for (const os::String& copy : KeptCopies(kind))
        problems.push_back(
            {ListKindWord(kind), "",
             os::TrFormat("a copy of an earlier list is kept in %s (look through it, then "
                          "remove it)",
                          copy.c_str())});
}

// The file the list is read from; nothing when it is the user's own, or missing.
std::optional<std::string> CheckList(ListKind kind, bool headless, std::vector<Problem>& problems) {
    os::String path = RequireListPath(kind);
    CheckSurroundings(kind, problems);
    CheckSystemDefaults(kind, problems);
    ListSource source = *ListSourceInUse(kind);
    ListFile file;
    try {
        file = source.systemDefault ? ListFile::FromEntries(LoadSystemList(source.path))
                                    : ListFile::LoadPath(source.path);
    } catch (const os::FileError& error) {
        if (error.GetError() == os::E_NOT_REGULAR_FILE)
            problems.push_back(
                {ListKindWord(kind), "", os::TrFormat("%s is not a regular file", path.c_str())});
        else if (error.GetError() != ENOENT)
            problems.push_back({ListKindWord(kind), "",
                                os::TrFormat("cannot read %s: %s", source.path.c_str(),
                                             std::strerror(error.GetError()))});
        return std::nullopt;
    } catch (const std::exception& error) {
        if (!source.systemDefault) // reported with the other system defaults
            problems.push_back(
                {ListKindWord(kind), "",
                 os::TrFormat("damaged file %s: %s", source.path.c_str(), error.what())});
        return std::nullopt;
    }
    CheckEntries(kind, file, headless, problems);
    if (!source.systemDefault)
        return std::nullopt;
    return source.path.str();
}

} // namespace

int CheckCommand(const CommandLineArgs& args) {
    std::vector<Problem> problems;
    std::vector<std::string> notes;
    for (ListKind kind : {ListKind::Startup, ListKind::QuickLaunch}) {
        if (std::optional<std::string> systemFile =
                CheckList(kind, args.Has("--headless"), problems))
            notes.push_back(std::string(ListKindWord(kind)) + ": " +
                            os::TrFormat("read from the system default %s (the first edit "
                                         "writes %s)",
                                         systemFile->c_str(), RequireListPath(kind).c_str()));
    }
    if (args.Has("--json")) {
        std::vector<TableRow> rows;
        for (const Problem& problem : problems)
            rows.push_back({problem.list, problem.key, problem.text});
        PrintJson({"list", "key", "problem"}, rows);
    } else {
        for (const std::string& note : notes)
            PrintLine(ShownField(note));
        for (const Problem& problem : problems) {
            std::string where = problem.key.empty()
                                    ? problem.list
                                    : problem.list + os::Tr(" key ") + ShownField(problem.key);
            PrintLine(where + ": " + ShownField(problem.text));
        }
        if (problems.empty() && StdoutIsTerminal())
            fputs(os::Tr("No problems found.\n"), stdout);
    }
    return problems.empty() ? 0 : EXIT_REFUSED;
}
