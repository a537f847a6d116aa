#include "cli/ListEditing.h"

#include <cerrno>
#include <cstring>

#include "launch/SystemDefaults.h"
#include "storage/File.h"

ListKind ParseListKind(const CommandLineArgs& args, const std::string& word) {
    if (word == "startup")
        return ListKind::Startup;
    if (word == "quick")
        return ListKind::QuickLaunch;
    args.UsageError("unknown list '" + word + "' (startup or quick)");
}

const char* ListKindWord(ListKind kind) {
    return kind == ListKind::Startup ? "startup" : "quick";
}

const char* ListKindTitle(ListKind kind) {
    return kind == ListKind::Startup ? "start-up list" : "quick-launch list";
}

os::String RequireListPath(ListKind kind) {
    std::optional<os::String> path = ListFilePath(kind);
    if (!path)
        throw CliError(EXIT_REFUSED, "HOME is not set, so there is no list to use");
    return *path;
}

namespace {

void LoadSystemDefault(LoadedList& list) {
    try {
        list.file = ListFile::FromEntries(LoadSystemList(list.readFrom));
    } catch (const os::FileError& error) {
        throw CliError(EXIT_REFUSED,
                       std::string(list.readFrom.str()) + ": cannot read the system default " +
                           ListKindTitle(list.kind) + ": " + std::strerror(error.GetError()));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED, std::string("not a readable system default ") +
                                         ListKindTitle(list.kind) + ": " + error.what());
    }
}

void LoadOwnFile(LoadedList& list) {
    try {
        list.file = ListFile::LoadPath(list.path);
        list.exists = true;
    } catch (const os::FileError& error) {
        if (error.GetError() != ENOENT)
            throw CliError(EXIT_REFUSED, std::string(list.path.str()) + ": cannot read the " +
                                             ListKindTitle(list.kind) + ": " +
                                             std::strerror(error.GetError()));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED, std::string(list.path.str()) + ": not a readable " +
                                         ListKindTitle(list.kind) + " (" + error.what() +
                                         "); the file is left as it is");
    }
}

} // namespace

LoadedList LoadList(ListKind kind) {
    LoadedList list;
    list.kind = kind;
    list.path = RequireListPath(kind);
    std::optional<ListSource> source = ListSourceInUse(kind);
    list.readFrom = source ? source->path : list.path;
    if (source && source->systemDefault)
        LoadSystemDefault(list);
    else
        LoadOwnFile(list);
    list.entries = list.file.Walk();
    return list;
}

int FindKey(const LoadedList& list, const std::string& key) {
    for (size_t i = 0; i < list.entries.size(); ++i) {
        if (EntryKey(int(i)).str() == key)
            return int(i);
    }
    throw CliError(EXIT_REFUSED,
                   std::string("the ") + ListKindTitle(list.kind) + " has no key '" + key + "'");
}

namespace {

int CountDroppedFields(const LoadedList& list) {
    int dropped = 0;
    for (const os::String& key : list.file.GetKeys()) {
        bool walked = false;
        for (size_t i = 0; i < list.entries.size() && !walked; ++i)
            walked = EntryKey(int(i)) == key;
        LaunchEntry entry = list.file.Get(key);
        bool holdsText = !entry.name.empty() || !entry.path.empty() || !entry.parameter.empty();
        dropped += walked || !holdsText ? 0 : 1;
    }
    return dropped;
}

} // namespace

void SaveEditedList(const LoadedList& list, const std::vector<LaunchEntry>& entries, bool force) {
    int dropped = CountDroppedFields(list);
    if (dropped > 0 && !force)
        throw CliError(EXIT_REFUSED,
                       std::string("the ") + ListKindTitle(list.kind) + " file holds " +
                           std::to_string(dropped) +
                           " field(s) that no reader sees (see 'dawnrun check'); rewriting it "
                           "would drop them, use --force to do so");
    try {
        SaveListPath(list.path, entries);
    } catch (const os::FileError& error) {
        throw CliError(EXIT_REFUSED, std::string("could not save ") + list.path.str() + ": " +
                                         std::strerror(error.GetError()));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED,
                       std::string("could not save ") + list.path.str() + ": " + error.what());
    }
}
