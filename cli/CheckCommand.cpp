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
#include "launch/StartupRun.h"
#include "storage/File.h"

namespace {

struct Problem {
    std::string list, key, text;
};

std::optional<std::string> PathProblem(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return path + " does not exist";
    if (S_ISDIR(info.st_mode))
        return path + " is a folder, not a program";
    if (access(path.c_str(), X_OK) != 0)
        return path + " is not executable";
    return std::nullopt;
}

// The shell looks a path without a slash up in PATH, as it would any command name.
std::optional<std::string> ProgramProblem(const std::string& path) {
    if (path.empty())
        return "the program path is empty";
    if (path.find('/') != std::string::npos)
        return PathProblem(path);
    const char* searchPath = getenv("PATH");
    std::istringstream folders(searchPath ? searchPath : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!PathProblem((folder.empty() ? "." : folder) + "/" + path))
            return std::nullopt;
    }
    return path + " is not found in PATH";
}

// The position a field name stands for when it is written as "%i" writes one; keys too long
// for an int stand for a position past every list.
std::optional<long long> EntryPosition(const std::string& key) {
    if (key.empty() || (key.size() > 1 && key[0] == '0'))
        return std::nullopt;
    long long position = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return std::nullopt;
        position = std::min(position * 10 + (c - '0'), 1000000000LL);
    }
    return position;
}

void CheckOptions(ListKind kind, const LaunchEntry& entry, const std::string& key, bool headless,
                  std::vector<Problem>& problems) {
    if (entry.options.IsEmpty())
        return;
    std::string list = ListKindWord(kind);
    if (kind == ListKind::QuickLaunch) {
        problems.push_back({list, key,
                            entry.name.str() + ": options of a quick-launch entry "
                                               "are never used"});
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
        if (kind == ListKind::Startup && entry.name == PAUSE_ENTRY_NAME) {
            if (PauseSeconds(entry.parameter) == 0)
                problems.push_back({list, key,
                                    "pause entry with parameter \"" + entry.parameter.str() +
                                        "\" pauses nothing"});
            else if (long long asked = strtoll(entry.parameter.c_str(), nullptr, 10);
                     asked > MAX_PAUSE_SECONDS)
                problems.push_back(
                    {list, key,
                     "pause of " + std::to_string(asked) + " s is cut to a day (86400 s)"});
        } else if (auto problem = ProgramProblem(entry.path)) {
            problems.push_back({list, key, entry.name.str() + ": " + *problem});
        }
        CheckOptions(kind, entry, key, headless, problems);
        if (kind == ListKind::QuickLaunch && int(i) >= QUICK_MENU_KEYS)
            problems.push_back(
                {list, key, entry.name.str() + ": beyond key 9, never shown in the menu"});
    }
    std::string end = EntryKey(int(entries.size()));
    std::vector<std::string> hidden, strange;
    for (const os::String& key : file.GetKeys()) {
        // The field at the end position itself is the empty name that ends the list.
        std::optional<long long> position = EntryPosition(key);
        if (!position)
            strange.push_back(key);
        else if (*position > (long long)entries.size() || *position >= MAX_LIST_ENTRIES)
            hidden.push_back(key);
    }
    if (!hidden.empty()) {
        std::string count = std::to_string(hidden.size());
        std::string text;
        if (entries.size() >= size_t(MAX_LIST_ENTRIES))
            text = "the list ends at key 999: ";
        else
            text = "an empty name ends the list: ";
        text += count + (kind == ListKind::Startup ? " later entries are never started"
                                                   : " later entries are not in the editor");
        problems.push_back({list, end, text});
    }
    for (const std::string& key : strange)
        problems.push_back({list, key, "'" + key + "' is not an entry key and is never read"});
}

void CheckList(ListKind kind, bool headless, std::vector<Problem>& problems) {
    os::String path = RequireListPath(kind);
    ListFile file;
    try {
        file = ListFile::LoadPath(path);
    } catch (const os::FileError& error) {
        if (error.GetError() != ENOENT)
            problems.push_back(
                {ListKindWord(kind), "",
                 "cannot read " + path.str() + ": " + std::strerror(error.GetError())});
        return;
    } catch (const std::exception& error) {
        problems.push_back(
            {ListKindWord(kind), "", "damaged file " + path.str() + ": " + error.what()});
        return;
    }
    CheckEntries(kind, file, headless, problems);
}

} // namespace

int CheckCommand(const Words& words) {
    CommandLineArgs args("check", words, {"--json", "--headless"});
    args.RequireOperands(0, 0);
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
            if (problem.key.empty())
                printf("%s: %s\n", problem.list.c_str(), TsvField(problem.text).c_str());
            else
                printf("%s key %s: %s\n", problem.list.c_str(), TsvField(problem.key).c_str(),
                       TsvField(problem.text).c_str());
        }
        if (problems.empty() && StdoutIsTerminal())
            printf("No problems found.\n");
    }
    return problems.empty() ? 0 : EXIT_REFUSED;
}
