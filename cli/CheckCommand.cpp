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
#include "launch/StartupRun.h"
#include "launch/SystemDefaults.h"
#include "storage/File.h"

namespace {

struct Problem {
    std::string list, key, text;
};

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

void CheckEntries(ListKind kind, const ListFile& file, std::vector<Problem>& problems) {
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

// Every system default of the list must read as a list, also those hidden behind a user's
// own file or an earlier folder: they are what the next new user gets.
void CheckSystemDefaults(ListKind kind, std::vector<Problem>& problems) {
    for (const os::String& path : SystemListPaths(kind)) {
        try {
            LoadSystemList(path);
        } catch (const os::FileError& error) {
            problems.push_back({ListKindWord(kind), "",
                                "cannot read the system default " + path.str() + ": " +
                                    std::strerror(error.GetError())});
        } catch (const std::exception& error) {
            problems.push_back(
                {ListKindWord(kind), "", std::string("damaged system default ") + error.what()});
        }
    }
}

// The file the list is read from; nothing when it is the user's own, or missing.
std::optional<std::string> CheckList(ListKind kind, std::vector<Problem>& problems) {
    RequireListPath(kind);
    CheckSystemDefaults(kind, problems);
    ListSource source = *ListSourceInUse(kind);
    ListFile file;
    try {
        file = source.systemDefault ? ListFile::FromEntries(LoadSystemList(source.path))
                                    : ListFile::LoadPath(source.path);
    } catch (const os::FileError& error) {
        if (error.GetError() != ENOENT)
            problems.push_back(
                {ListKindWord(kind), "",
                 "cannot read " + source.path.str() + ": " + std::strerror(error.GetError())});
        return std::nullopt;
    } catch (const std::exception& error) {
        if (!source.systemDefault) // reported with the other system defaults
            problems.push_back({ListKindWord(kind), "",
                                "damaged file " + source.path.str() + ": " + error.what()});
        return std::nullopt;
    }
    CheckEntries(kind, file, problems);
    if (!source.systemDefault)
        return std::nullopt;
    return source.path.str();
}

} // namespace

int CheckCommand(const Words& words) {
    CommandLineArgs args("check", words, {"--json"});
    args.RequireOperands(0, 0);
    std::vector<Problem> problems;
    std::vector<std::string> notes;
    for (ListKind kind : {ListKind::Startup, ListKind::QuickLaunch}) {
        if (std::optional<std::string> systemFile = CheckList(kind, problems))
            notes.push_back(std::string(ListKindWord(kind)) + ": read from the system default " +
                            *systemFile + " (the first edit writes " + RequireListPath(kind).str() +
                            ")");
    }
    if (args.Has("--json")) {
        std::vector<TableRow> rows;
        for (const Problem& problem : problems)
            rows.push_back({problem.list, problem.key, problem.text});
        PrintJson({"list", "key", "problem"}, rows);
    } else {
        for (const std::string& note : notes)
            printf("%s\n", TsvField(note).c_str());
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
