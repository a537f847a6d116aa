/*
 * Reads and changes a list for the commands, reporting a list it cannot use as a CliError with
 * EXIT_REFUSED. ReadListFile picks between the user's own file and a system default; LoadList adds
 * the walked entries, and LoadListToRun then asks whether the list may be started.
 * ChangeListOrRefuse hands that same ReadListFile to ChangeList, so reading and changing refuse a
 * bad list in the same words.
 */
#include "cli/ListEditing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/Translation.h"
#include "launch/ListTrust.h"
#include "launch/SystemDefaults.h"
#include "storage/File.h"

// UsageError must not return, as no value follows it. The match is exact: `Startup` is an unknown
// list.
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

namespace {

std::string FileProblem(const os::FileError& error) {
    if (error.GetError() == os::E_NOT_REGULAR_FILE)
        return os::Tr("not a regular file");
    return std::strerror(error.GetError());
}

// `exists` stays false and `path` still names the user's file, which tells a caller that these
// entries are not the user's own yet. FileError is caught first to keep a failed read apart from
// contents that are no list.
void LoadSystemDefault(LoadedList& list) {
    try {
        list.file = ListFile::FromEntries(LoadSystemList(list.readFrom));
    } catch (const os::FileError& error) {
        throw CliError(EXIT_REFUSED, os::TrFormat("%s: cannot read the system default %s: %s",
                                                  list.readFrom.c_str(), ListKindTitle(list.kind),
                                                  std::strerror(error.GetError())));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED, os::TrFormat("not a readable system default %s: %s",
                                                  ListKindTitle(list.kind), error.what()));
    }
}

void LoadOwnFile(LoadedList& list) {
    try {
        list.file = ListFile::LoadPath(list.path);
        list.exists = true;
    } catch (const os::FileError& error) {
        // ENOENT alone is let through, leaving `file` as constructed and `exists` false. Another
        // error, such as EACCES, has to be refused, or a file that is there would pass for an
        // empty list.
        if (error.GetError() != ENOENT)
            throw CliError(EXIT_REFUSED,
                           os::TrFormat("%s: cannot read the %s: %s", list.path.c_str(),
                                        ListKindTitle(list.kind), FileProblem(error).c_str()));
    } catch (const std::exception& error) {
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("%s: not a readable %s (%s); the file is left as it is",
                                    list.path.c_str(), ListKindTitle(list.kind), error.what()));
    }
}

} // namespace

LoadedList ReadListFile(ListKind kind) {
    LoadedList list;
    list.kind = kind;
    list.path = RequireListPath(kind);
    std::optional<ListSource> source = ListSourceInUse(kind);
    list.readFrom = source ? source->path : list.path;
    if (source && source->systemDefault)
        LoadSystemDefault(list);
    else
        LoadOwnFile(list);
    return list;
}

namespace {

// Runs as the `inspect` step of ChangeListOrRefuse; throwing here is what stops the rewrite.
void RefuseUnlisted(ListKind kind, const ListFile& file, size_t walked) {
    const size_t unlisted = file.UnlistedKeys(walked).size();
    if (unlisted > 0)
        throw CliError(EXIT_REFUSED,
                       os::TrPluralFormat("the %s file holds %d field(s) that no reader sees (see "
                                          "'dawnrun check'); rewriting it would drop them, use "
                                          "--force to do so",
                                          "the %s file holds %d field(s) that no reader sees (see "
                                          "'dawnrun check'); rewriting it would drop them, use "
                                          "--force to do so",
                                          (unsigned long)unlisted, ListKindTitle(kind),
                                          int(unlisted)));
}

} // namespace

LoadedList LoadList(ListKind kind) {
    LoadedList list = ReadListFile(kind);
    list.entries = list.file.Walk();
    return list;
}

// The check is kept out of LoadList, so a command that only shows a list can still read one that
// is refused here.
LoadedList LoadListToRun(ListKind kind) {
    LoadedList list = LoadList(kind);
    if (std::optional<std::string> reason = UntrustedListReason(kind))
        throw CliError(EXIT_REFUSED, os::TrFormat("not starting the %s: %s", ListKindTitle(kind),
                                                  reason->c_str()));
    return list;
}

int FindKey(ListKind kind, const std::vector<StoredEntry>& entries, const std::string& key) {
    std::optional<long long> position = EntryPosition(key);
    // Compared as long long, so a huge number is refused before the narrowing to int. With 3
    // entries, positions 0 to 2 pass and 3 gets the same refusal as a word that is no key.
    if (position && *position < (long long)entries.size())
        return int(*position);
    throw CliError(EXIT_REFUSED,
                   os::TrFormat("the %s has no key '%s'", ListKindTitle(kind), key.c_str()));
}

void ChangeListOrRefuse(ListKind kind, bool force, const ListChangeFunction& change) {
    // Resolved first, so an unset HOME is refused before ChangeList starts; the save error below
    // names it too.
    const os::String path = RequireListPath(kind);
    // The list is read once, under the writers' lock, and refused in the words of every
    // other command that reads it.
    ListReading reading;
    // While the user has no file, this yields the system default's entries, so a first change
    // builds on them.
    reading.read = [kind] { return ReadListFile(kind).file; };
    if (!force)
        reading.inspect = [kind](const ListFile& file, size_t walked) {
            RefuseUnlisted(kind, file, walked);
        };
    ListChangeResult result;
    try {
        // `force` gives up unlisted fields only: setAsideDamaged stays false either way, so a
        // damaged list is refused even then.
        result = ChangeList(kind, ChangeRules{.setAsideDamaged = false, .refuseUnlisted = !force},
                            change, reading);
    } catch (const ListRefused& error) {
        throw CliError(EXIT_REFUSED, error.what());
    } catch (const os::FileError& error) {
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("could not save %s: %s", path.c_str(), error.what()));
    }
    // The message holds a path, so it is passed through "%s"; a percent sign in it must not act as
    // a format.
    if (result.keptCopy)
        os::Log(os::LogLevel::Notice, "dawnrun", "%s",
                os::TrFormat("the entries no reader saw are kept in %s", result.keptCopy->c_str())
                    .c_str());
}
