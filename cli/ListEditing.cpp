#include "cli/ListEditing.h"

#include <cerrno>
#include <cstring>

#include "core/Translation.h"
#include "storage/File.h"

ListKind ParseListKind(const CommandLineArgs& args, const std::string& word) {
    if (word == "startup")
        return ListKind::Startup;
    if (word == "quick")
        return ListKind::QuickLaunch;
    args.UsageError(os::TrFormat("unknown list '%s' (startup or quick)", word.c_str()));
}

const char* ListKindWord(ListKind kind) {
    return kind == ListKind::Startup ? "startup" : "quick";
}

const char* ListKindTitle(ListKind kind) {
    return kind == ListKind::Startup ? os::Tr("start-up list") : os::Tr("quick-launch list");
}

os::String RequireListPath(ListKind kind) {
    std::optional<os::String> path = ListFilePath(kind);
    if (!path)
        throw CliError(EXIT_REFUSED, os::Tr("HOME is not set, so there is no list to use"));
    return *path;
}

LoadedList LoadList(ListKind kind) {
    LoadedList list;
    list.kind = kind;
    list.path = RequireListPath(kind);
    try {
        list.file = ListFile::LoadPath(list.path);
        list.exists = true;
    } catch (const os::FileError& error) {
        if (error.GetError() != ENOENT)
            throw CliError(EXIT_REFUSED,
                           os::TrFormat("%s: cannot read the %s: %s", list.path.c_str(),
                                        ListKindTitle(kind), std::strerror(error.GetError())));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("%s: not a readable %s (%s); the file is left as it is",
                                    list.path.c_str(), ListKindTitle(kind), error.what()));
    }
    list.entries = list.file.Walk();
    return list;
}

int FindKey(const LoadedList& list, const std::string& key) {
    std::optional<long long> position = EntryPosition(key);
    if (position && *position < (long long)list.entries.size())
        return int(*position);
    throw CliError(EXIT_REFUSED,
                   os::TrFormat("the %s has no key '%s'", ListKindTitle(list.kind), key.c_str()));
}

namespace {

int CountDroppedFields(const LoadedList& list) {
    int dropped = 0;
    for (const os::String& key : list.file.GetKeys()) {
        std::optional<long long> position = EntryPosition(key);
        bool walked = position && *position < (long long)list.entries.size();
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
                       os::TrPluralFormat("the %s file holds %d field(s) that no reader sees (see "
                                          "'dawnrun check'); rewriting it would drop them, use "
                                          "--force to do so",
                                          "the %s file holds %d field(s) that no reader sees (see "
                                          "'dawnrun check'); rewriting it would drop them, use "
                                          "--force to do so",
                                          (unsigned long)dropped, ListKindTitle(list.kind),
                                          dropped));
    try {
        SaveListPath(list.path, entries);
    } catch (const os::FileError& error) {
        throw CliError(EXIT_REFUSED, os::TrFormat("could not save %s: %s", list.path.c_str(),
                                                  std::strerror(error.GetError())));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("could not save %s: %s", list.path.c_str(), error.what()));
    }
}
