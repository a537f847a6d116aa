/*
 * Finds, loads and walks the start-up and quick-launch lists, and edits single entries in memory;
 * nothing here writes a file. A ListKind leads to a path or a system default, Load turns that into
 * a ListFile holding one message, and Walk or Get decodes its fields into LaunchEntry values.
 * WalkStored gives StoredEntry objects instead, which hold an entry twice: as raw values for
 * writing back and as the decoded launch. SetLaunch and SetOptions keep these two in step, while a
 * change made through GetValues() leaves the decoded one as it was.
 */
#include "launch/ListFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Log.h"
#include "launch/SystemDefaults.h"
#include "storage/File.h"
#include "storage/FileWatch.h"
#include "storage/Settings.h"

namespace {

constexpr const char* VALUES_FIELD = "values";

// Options alone do not count as text, so UnlistedKeys passes over a field whose first three values
// are all empty.
bool HoldsText(const LaunchEntry& entry) {
    return !entry.name.empty() || !entry.path.empty() || !entry.parameter.empty();
}

// The options stored after the three values of the field `name` (see EntryOptions.h).
EntryOptions ReadStoredOptions(const os::Message& message, const char* name) {
    std::vector<os::String> optionValues;
    os::String value;
    // The first index that yields no string ends the options.
    for (int index = FIRST_OPTION_INDEX; message.FindString(name, &value, index) == os::OK; ++index)
        optionValues.push_back(value);
    return optionValues.empty() ? EntryOptions{} : ReadOptions(optionValues);
}

// The entry a field of strings holds: each missing value reads as "".
LaunchEntry LaunchFromValues(std::vector<os::String> values) {
    LaunchEntry entry;
    constexpr size_t NAME = 0, PATH = 1, PARAMETER = 2;
    for (auto [index, value] : {std::pair{NAME, &entry.name}, std::pair{PATH, &entry.path},
                                std::pair{PARAMETER, &entry.parameter}}) {
        // A field with only "Mail" and "/bin/mail" has no index 2, so its parameter stays "".
        if (index < values.size())
            *value = std::move(values[index]);
    }
    // The loop above moved strings out of indexes 0 to 2 only, so the option values from index 3
    // on are still whole here.
    if (values.size() > size_t(FIRST_OPTION_INDEX))
        entry.options =
            ReadOptions(std::vector<os::String>(values.begin() + FIRST_OPTION_INDEX, values.end()));
    return entry;
}

} // namespace

std::optional<os::String> HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME names no folder; taken as it is it would put the lists at the root.
    if (!home || *home == '\0')
        return std::nullopt;
    return os::String(home);
}

std::optional<os::String> SettingsFolder() {
    std::optional<os::String> home = HomeFolder();
    if (!home)
        return std::nullopt;
    // With HOME=/home/u the folder is /home/u/Settings/Dawnrun, and the start-up list in it is
    // /home/u/Settings/Dawnrun/Dawnrun: folder and file share the name.
    return *home + "/Settings/Dawnrun";
}

const char* ListFileName(ListKind kind) {
    return kind == ListKind::Startup ? "Dawnrun" : "QuickLaunch";
}

std::optional<os::String> ListFilePath(ListKind kind) {
    std::optional<os::String> folder = SettingsFolder();
    if (!folder)
        return std::nullopt;
    return *folder + "/" + ListFileName(kind);
}

os::String EntryKey(int position) {
    return os::String(std::to_string(position));
}

std::optional<long long> EntryPosition(const std::string& key) {
    constexpr long long PAST_EVERY_LIST = 1000000000LL;
    // "0" is a position but "07" is not: EntryKey would never write it, and taking it for 7 would
    // give one position two field names.
    if (key.empty() || (key.size() > 1 && key[0] == '0'))
        return std::nullopt;
    long long position = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Capping at each digit keeps the sum from overflowing, however long the key: the next
        // step reaches at most 10000000009. "12" goes 1, then 1 * 10 + 2 = 12, while a key of
        // twenty nines stays at 1000000000.
        position = std::min(position * 10 + (c - '0'), PAST_EVERY_LIST);
    }
    return position;
}

StoredEntry StoredEntry::Read(const os::Message& content, const os::String& key) {
    StoredEntry entry;
    os::type_code type;
    int count = 0;
    std::vector<os::String> strings;
    // Every entry a list writer made holds strings alone: those are found at one look-up.
    if (content.FindStrings(key.c_str(), &strings) == os::OK) {
        // The raw copies are made first, because the strings are moved into the launch right
        // after.
        for (const os::String& value : strings)
            entry.values.AddString(VALUES_FIELD, value);
        entry.launch = LaunchFromValues(std::move(strings));
        return entry;
    }
    // Reached when the field is missing or does not hold strings. Values of another type are
    // copied byte for byte under their own type, so that Write can put them back unchanged; a
    // missing field leaves both the values and the launch empty.
    if (content.GetNameInfo(key.c_str(), &type, &count) == os::OK) {
        for (int i = 0; i < count; ++i) {
            const void* data = nullptr;
            size_t size = 0;
            content.FindData(key.c_str(), type, &data, &size, i);
            entry.values.AddData(VALUES_FIELD, type, data, size);
        }
    }
    // A value of another type, like a missing one, reads as the default "".
    entry.values.FindString(VALUES_FIELD, &entry.launch.name, 0);
    entry.values.FindString(VALUES_FIELD, &entry.launch.path, 1);
    entry.values.FindString(VALUES_FIELD, &entry.launch.parameter, 2);
    entry.launch.options = ReadStoredOptions(entry.values, VALUES_FIELD);
    return entry;
}

// Values go out in index order under their stored type, because readers tell name, path and
// parameter apart by index alone. An entry without values adds no field at all.
void StoredEntry::Write(os::Message* content, const os::String& key) const {
    os::type_code type;
    int count = 0;
    if (values.GetNameInfo(VALUES_FIELD, &type, &count) != os::OK)
        return;
    for (int i = 0; i < count; ++i) {
        const void* data = nullptr;
        size_t size = 0;
        values.FindData(VALUES_FIELD, type, &data, &size, i);
        content->AddData(key.c_str(), type, data, size);
    }
}

void StoredEntry::SetLaunch(const LaunchEntry& entry) {
    os::type_code type;
    int count = 0;
    // A field of another type holds no name, path or parameter to keep company with.
    if (values.GetNameInfo(VALUES_FIELD, &type, &count) == os::OK && type != os::T_STRING)
        values.RemoveName(VALUES_FIELD);
    // After the RemoveName in SetOptions the field is gone, and these three calls build it again
    // from index 0 up.
    values.SetString(VALUES_FIELD, entry.name, 0);
    values.SetString(VALUES_FIELD, entry.path, 1);
    values.SetString(VALUES_FIELD, entry.parameter, 2);
    // The options come from the old launch, not from the entry passed in, since the stored option
    // values stay in place as well.
    EntryOptions kept = launch.options;
    // This must be compared before launch is overwritten. A new name alone is no change of
    // program, so a renamed entry keeps its desktopId.
    bool programChanged = entry.path != launch.path || entry.parameter != launch.parameter;
    launch = entry;
    launch.options = kept;
    // A program changed by hand is the user's own command, no longer the desktop entry's:
    // starting the desktop entry instead would undo the change.
    if (programChanged && !kept.desktopId.empty()) {
        kept.desktopId = "";
        // SetOptions calls SetLaunch again, but launch already holds the new path and parameter by
        // then, so programChanged is false and the recursion ends there.
        SetOptions(kept);
    }
}

void StoredEntry::SetOptions(const EntryOptions& options) {
    // The three values first, then the options in place of every later value.
    LaunchEntry entry = launch;
    // Removing the whole field also drops old options beyond the new ones: going from four option
    // values to one would otherwise leave three behind.
    values.RemoveName(VALUES_FIELD);
    SetLaunch(entry);
    int index = FIRST_OPTION_INDEX;
    for (const os::String& option : StoreOptions(options))
        values.SetString(VALUES_FIELD, option, index++);
    // Decoding the stored values again, rather than copying the argument, gives launch the same
    // options that a later Read of this entry would find.
    launch.options = ReadStoredOptions(values, VALUES_FIELD);
}

ListFile ListFile::Load(ListKind kind) {
    std::optional<ListSource> source = ListSourceInUse(kind);
    // ENOENT makes an unset HOME look like a missing file, which LoadOrTell passes over without a
    // log line.
    if (!source)
        throw os::FileError("HOME is not set", ENOENT);
    if (source->systemDefault)
        return FromEntries(LoadSystemList(source->path));
    return LoadPath(source->path);
}

std::optional<ListFile> ListFile::LoadOrTell(ListKind kind) {
    const char* which = kind == ListKind::Startup ? "the start-up list" : "the quick-launch list";
    // Only these two kinds of exception become nullopt; others still reach the caller.
    try {
        return Load(kind);
    } catch (const os::FileError& error) {
        if (error.GetError() != ENOENT)
            os::Log(os::LogLevel::Warning, "Dawnrun", "cannot read %s: %s", which, error.what());
    } catch (const os::DamagedData& error) {
        os::Log(os::LogLevel::Warning, "Dawnrun", "cannot read %s: %s", which, error.what());
    }
    return std::nullopt;
}

ListFile ListFile::FromEntries(const std::vector<LaunchEntry>& entries) {
    os::Message content;
    // Keys count up from "0" without a gap, as Walk needs. An entry with an empty name would still
    // end the walk at its position.
    for (size_t i = 0; i < entries.size(); ++i) {
        os::String key = EntryKey(int(i));
        content.AddString(key.c_str(), entries[i].name);
        content.AddString(key.c_str(), entries[i].path);
        content.AddString(key.c_str(), entries[i].parameter);
    }
    return ListFile(std::move(content));
}

ListFile ListFile::LoadPath(const os::String& path) {
    // Without O_NONBLOCK a FIFO in the list's place would hold the reader in open() for good.
    auto file = std::make_unique<os::File>(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat info;
    // The checks ask the open descriptor, not the path, so they hold for the very file that is
    // read even if a save replaces the path meanwhile.
    if (fstat(file->GetFileDescriptor(), &info) != 0)
        throw os::FileError(path.str() + ": " + std::strerror(errno), errno);
    if (!S_ISREG(info.st_mode))
        throw os::FileError(path.str() + ": not a regular file", os::E_NOT_REGULAR_FILE);
    // Checked before Load reads anything. A file of exactly 4194304 bytes still passes.
    if (info.st_size > MAX_LIST_FILE_BYTES)
        throw os::DamagedData(path.str() + ": " + std::to_string(info.st_size) +
                              " bytes, more than any list holds");
    // Until here the unique_ptr closes the file when a check throws; release() gives it up to the
    // settings object.
    os::Settings settings(file.release());
    settings.Load();
    return ListFile(std::move(settings.GetMessage()));
}

LaunchEntry ListFile::Get(int position) const {
    return Get(EntryKey(position));
}

LaunchEntry ListFile::Get(const os::String& key) const {
    std::vector<os::String> values;
    // Without a field of strings under the key the entry is blank, and Walk takes its empty name
    // for the end of the list.
    if (content.FindStrings(key.c_str(), &values) != os::OK)
        return LaunchEntry{};
    return LaunchFromValues(std::move(values));
}

std::vector<LaunchEntry> ListFile::Walk(int maxEntries) const {
    std::vector<LaunchEntry> entries;
    // Grown step by step, a thousand entries would be moved ten times into fresh memory.
    entries.reserve(size_t(std::clamp(content.CountNames(), 0, maxEntries)));
    // With fields "0", "1" and "3" the walk returns two entries: position 2 reads as blank, and
    // "3" is left for UnlistedKeys to report.
    for (int position = 0; position < maxEntries; ++position) {
        LaunchEntry entry = Get(position);
        if (entry.name.empty())
            break;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<StoredEntry> ListFile::WalkStored(int maxEntries) const {
    std::vector<StoredEntry> entries;
    // With room for the one entry an edit most often adds.
    entries.reserve(size_t(std::clamp(content.CountNames(), 0, maxEntries)) + 1);
    for (int position = 0; position < maxEntries; ++position) {
        StoredEntry entry = StoredEntry::Read(content, EntryKey(position));
        // The same end rule as in Walk, so index i means the same entry in both results.
        if (entry.Launch().name.empty())
            break;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<os::String> ListFile::UnlistedKeys() const {
    return UnlistedKeys(Walk().size());
}

std::vector<os::String> ListFile::UnlistedKeys(size_t walked) const {
    std::vector<os::String> unlisted;
    for (const os::String& key : content.GetNames()) {
        std::optional<long long> position = EntryPosition(key.str());
        // The number is compared, not the text, so the order of the names does not matter. With
        // two entries walked, "3" is reported if it holds text, and so is a "2" that has a path
        // but no name. Keys too long for a position count as 1000000000 and thus lie behind any
        // walk.
        if (position && *position >= (long long)walked && HoldsText(Get(key)))
            unlisted.push_back(key);
    }
    return unlisted;
}

std::unique_ptr<os::FileWatch> WatchListFile(ListKind kind, const os::Messenger& target,
                                             int32_t code) {
    // This is the user's own file, even while Load still reads the system default.
    std::optional<os::String> path = ListFilePath(kind);
    if (!path)
        return nullptr;
    try {
        return std::make_unique<os::FileWatch>(std::vector<os::String>{*path}, target,
                                               os::Message(code));
    } catch (const std::exception&) {
        return nullptr; // no inotify: readers still read the file afresh at every use
    }
}
