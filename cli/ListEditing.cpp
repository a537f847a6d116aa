#include "cli/ListEditing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "launch/ListTrust.h"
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

std::string FileProblem(const os::FileError& error) {
    if (error.GetError() == os::E_NOT_REGULAR_FILE)
        return "not a regular file";
    return std::strerror(error.GetError());
}

} // namespace

LoadedList LoadList(ListKind kind) {
    LoadedList list;
    list.kind = kind;
    list.path = RequireListPath(kind);
    try {
        list.file = ListFile::LoadPath(list.path);
        list.exists = true;
    } catch (const os::FileError& error) {
        if (error.GetError() != ENOENT)
            throw CliError(EXIT_REFUSED, std::string(list.path.str()) + ": cannot read the " +
                                             ListKindTitle(kind) + ": " + FileProblem(error));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED, std::string(list.path.str()) + ": not a readable " +
                                         ListKindTitle(kind) + " (" + error.what() +
                                         "); the file is left as it is");
    }
    list.entries = list.file.Walk();
    return list;
}

LoadedList LoadListToRun(ListKind kind) {
    LoadedList list = LoadList(kind);
    if (std::optional<std::string> reason = UntrustedListReason(kind))
        throw CliError(EXIT_REFUSED,
                       std::string("not starting the ") + ListKindTitle(kind) + ": " + *reason);
    return list;
}

int FindKey(ListKind kind, const std::vector<StoredEntry>& entries, const std::string& key) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (EntryKey(int(i)).str() == key)
            return int(i);
    }
    throw CliError(EXIT_REFUSED,
                   std::string("the ") + ListKindTitle(kind) + " has no key '" + key + "'");
}

void ChangeListOrRefuse(ListKind kind, bool force, const ListChangeFunction& change) {
    // Read first for the refusals' own words; the change itself reads the list again under
    // the lock.
    LoadedList list = LoadList(kind);
    size_t unlisted = list.file.UnlistedKeys().size();
    if (unlisted > 0 && !force)
        throw CliError(EXIT_REFUSED,
                       std::string("the ") + ListKindTitle(kind) + " file holds " +
                           std::to_string(unlisted) +
                           " field(s) that no reader sees (see 'dawnrun check'); rewriting it "
                           "would drop them, use --force to keep them in a copy and drop them");
    ListChangeResult result;
    try {
        result = ChangeList(kind, ChangeRules{false, !force}, change);
    } catch (const ListRefused& error) {
        throw CliError(EXIT_REFUSED, error.what());
    } catch (const os::FileError& error) {
        throw CliError(EXIT_REFUSED, std::string("could not save the ") + ListKindTitle(kind) +
                                         ": " + error.what());
    }
    if (result.keptCopy)
        fprintf(stderr, "dawnrun: the entries no reader saw are kept in %s\n",
                result.keptCopy->c_str());
}
