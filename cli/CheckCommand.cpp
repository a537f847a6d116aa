// check: what in the two lists will not work as the user probably expects.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "core/Translation.h"
#include "launch/ListChange.h"
#include "launch/ListTrust.h"
#include "launch/StartupRun.h"
#include "storage/File.h"

namespace {

struct Problem {
    std::string list, key, text;
};

bool HoldsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

std::optional<std::string> PathProblem(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return os::TrFormat("%s does not exist", path.c_str());
    if (S_ISDIR(info.st_mode))
        return os::TrFormat("%s is a folder, not a program", path.c_str());
    if (access(path.c_str(), X_OK) != 0)
        return os::TrFormat("%s is not executable", path.c_str());
    return std::nullopt;
}

// The shell looks a path without a slash up in PATH, as it would any command name.
std::optional<std::string> ProgramProblem(const std::string& path) {
    if (path.empty())
        return os::Tr("the program path is empty");
    if (HoldsNul(path))
        return os::Tr("the path holds a NUL byte, which cuts it short");
    if (path.find('/') != std::string::npos)
        return PathProblem(path);
    const char* searchPath = getenv("PATH");
    std::istringstream folders(searchPath ? searchPath : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!PathProblem((folder.empty() ? "." : folder) + "/" + path))
            return std::nullopt;
    }
    return os::TrFormat("%s is not found in PATH", path.c_str());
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
            problems.push_back({list, key, entry.name.str() + ": " + *problem});
        }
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

void CheckList(ListKind kind, bool headless, std::vector<Problem>& problems) {
    os::String path = RequireListPath(kind);
    CheckSurroundings(kind, problems);
    ListFile file;
    try {
        file = ListFile::LoadPath(path);
    } catch (const os::FileError& error) {
        if (error.GetError() == os::E_NOT_REGULAR_FILE)
            problems.push_back(
                {ListKindWord(kind), "", os::TrFormat("%s is not a regular file", path.c_str())});
        else if (error.GetError() != ENOENT)
            problems.push_back({ListKindWord(kind), "",
                                os::TrFormat("cannot read %s: %s", path.c_str(),
                                             std::strerror(error.GetError()))});
        return;
    } catch (const std::exception& error) {
        problems.push_back({ListKindWord(kind), "",
                            os::TrFormat("damaged file %s: %s", path.c_str(), error.what())});
        return;
    }
    CheckEntries(kind, file, headless, problems);
}

} // namespace

int CheckCommand(const CommandLineArgs& args) {
    std::vector<Problem> problems;
    CheckList(ListKind::Startup, args.Has("--headless"), problems);
    CheckList(ListKind::QuickLaunch, args.Has("--headless"), problems);
    if (args.Has("--json")) {
        std::vector<TableRow> rows;
        for (const Problem& problem : problems)
            rows.push_back({problem.list, problem.key, problem.text});
        PrintJson({"list", "key", "problem"}, rows);
    } else {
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
