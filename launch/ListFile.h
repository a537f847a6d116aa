// The two launch lists and their files.
//
// A list file is one os::Settings container. The entry at position i is the field named i in
// decimal ("%i"), holding the name, path and parameter at indexes 0, 1 and 2, and a
// start-up entry's options, if any, from index 3 on. The list is the
// run of entries from "0" up to the first position whose name reads as empty.
//
// Reading opens the file afresh and takes no lock, so any thread may read at any time: a save
// replaces the file atomically and readers see the old list or the new one, never a mix.
// Every writer goes through launch/ListChange.h.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/Message.h"
#include "core/Messenger.h"
#include "core/String.h"
#include "launch/EntryOptions.h"

namespace os {
class FileWatch;
}

struct LaunchEntry {
    os::String name, path, parameter;
    EntryOptions options = {}; // stored after the three values; see EntryOptions.h
    friend bool operator==(const LaunchEntry&, const LaunchEntry&) = default;
};

enum class ListKind { Startup, QuickLaunch };

// A walking reader reads positions "0" to "999" at most.
constexpr int MAX_LIST_ENTRIES = 1000;
// The quick-launch menu reads positions "0" to "9", and its editor stops adding at ten.
constexpr int QUICK_MENU_KEYS = 10;
// The name that makes a start-up entry a pause (its parameter is the number of seconds).
inline constexpr const char* PAUSE_ENTRY_NAME = "Delay";
// A thousand entries of long paths fill some hundred KiB; a file far larger is no list, and
// reading it would take the reader's memory with it.
constexpr long long MAX_LIST_FILE_BYTES = 4LL * 1024 * 1024;

// $HOME; nullopt when HOME is unset or empty. HOME is read at every call.
std::optional<os::String> HomeFolder();
// $HOME + "/Settings/Dawnrun"; nullopt without a home folder.
std::optional<os::String> SettingsFolder();
// The settings folder + "/Dawnrun" or "/QuickLaunch".
std::optional<os::String> ListFilePath(ListKind kind);
// The file name of a list in its settings folder: "Dawnrun" or "QuickLaunch".
const char* ListFileName(ListKind kind);
// The field name of a position: "%i".
os::String EntryKey(int position);
// The position a field name stands for when it is written as EntryKey writes one: decimal
// digits without a leading zero. Keys too long for a list position stand for one past every
// list (a huge number), keys of another form for none.
std::optional<long long> EntryPosition(const std::string& key);

// One entry as its file holds it: the whole field, every value of whatever type. A writer
// that moves or keeps an entry keeps with it what it does not know itself (values stored
// after the parameter), not only the name, path and parameter.
class StoredEntry {
public:
    StoredEntry() = default;
    // A new entry: the three values and the entry's options.
    explicit StoredEntry(const LaunchEntry& entry) {
        SetLaunch(entry);
        if (!entry.options.IsEmpty())
            SetOptions(entry.options);
    }
    // The field named `key` of `content`; an empty entry when there is none.
    static StoredEntry Read(const os::Message& content, const os::String& key);
    // Adds the field to `content` under `key`, which `content` must not hold yet.
    void Write(os::Message* content, const os::String& key) const;

    const LaunchEntry& Launch() const { return launch; }
    // Replaces the name, path and parameter and keeps every later value (the options too:
    // those of `entry` are not looked at).
    void SetLaunch(const LaunchEntry& entry);
    // Replaces every value after the three with these options.
    void SetOptions(const EntryOptions& options);
    // Every value of the field, under the name "values" (for tests and writers that extend it).
    const os::Message& GetValues() const { return values; }
    os::Message& GetValues() { return values; }

    friend bool operator==(const StoredEntry& a, const StoredEntry& b) {
        return a.launch == b.launch && a.values.Flatten() == b.values.Flatten();
    }

private:
    LaunchEntry launch;
    os::Message values;
};

// A loaded snapshot of one list file. It keeps no file open.
class ListFile {
public:
    ListFile() = default; // an empty list
    explicit ListFile(os::Message content) : content(std::move(content)) {}

    // Opens the file without blocking, checks that it is a regular file of a size a list can
    // have, builds an os::Settings over it and loads it. Throws os::FileError (missing or
    // HOME unset: ENOENT; not a regular file: os::E_NOT_REGULAR_FILE; any other errno) or
    // os::DamagedData (not a list, or too large for one).
    // Load reads the system default of the list instead while the user has no file of
    // their own (SystemDefaults.h).
    static ListFile Load(ListKind kind);
    // Load, for the Dock's readers that go on without the list (the menu, the editors, the
    // start-up run): nullopt when there is none to read, silently when it is missing (no
    // file, HOME unset), with the Dock's log saying why when it is unreadable or damaged.
    static std::optional<ListFile> LoadOrTell(ListKind kind);
    static ListFile LoadPath(const os::String& path);
    // The snapshot a file holding exactly these entries would give.
    static ListFile FromEntries(const std::vector<LaunchEntry>& entries);

    // The entry under a position or key; each missing value reads as "".
    LaunchEntry Get(int position) const;
    LaunchEntry Get(const os::String& key) const;
    // Positions 0 .. maxEntries-1 in order, ending before the first empty name.
    std::vector<LaunchEntry> Walk(int maxEntries = MAX_LIST_ENTRIES) const;
    std::vector<StoredEntry> WalkStored(int maxEntries = MAX_LIST_ENTRIES) const;

    // Fields named as positions that no walking reader reaches (behind an empty name or past
    // key 999) and that hold some text: what a rewrite of the walked list would drop.
    std::vector<os::String> UnlistedKeys() const;
    // The same for a caller that has walked the list already and found `walked` entries.
    std::vector<os::String> UnlistedKeys(size_t walked) const;

    // Every field name stored, in no particular order (for consistency checks).
    std::vector<os::String> GetKeys() const { return content.GetNames(); }
    const os::Message& GetContent() const { return content; }

private:
    os::Message content;
};

// Replaces the whole list with `entries` under the writers' lock (see launch/ListChange.h).
// Throws os::FileError, or ListRefused for a list too large to be read back; the old file is
// then left as it was.
void SaveList(ListKind kind, const std::vector<LaunchEntry>& entries);

// Watches the list file (see storage/FileWatch.h) and posts a message with `code` to the
// target whenever it changes; null without HOME or without inotify.
std::unique_ptr<os::FileWatch> WatchListFile(ListKind kind, const os::Messenger& target,
                                             int32_t code);
