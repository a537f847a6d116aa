// The two launch lists and their files.
//
// A list file is one os::Settings container. The entry at position i is the field named i in
// decimal ("%i"), holding the name, path and parameter at indexes 0, 1 and 2, and a
// start-up entry's options, if any, from index 3 on. The list is the
// run of entries from "0" up to the first position whose name reads as empty.
//
// Every operation opens the file afresh; nothing is cached or locked, so any thread may call
// any of these at any time. A save replaces the file atomically: readers see the old list or
// the new one, never a mix.
#pragma once

#include <optional>
#include <vector>

#include "core/Message.h"
#include "core/String.h"
#include "launch/EntryOptions.h"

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

// $HOME + "/Settings/Dawnrun"; nullopt when HOME is unset. HOME is read at every call.
std::optional<os::String> SettingsFolder();
// The settings folder + "/Dawnrun" or "/QuickLaunch".
std::optional<os::String> ListFilePath(ListKind kind);
// The field name of a position: "%i".
os::String EntryKey(int position);
// The position a field name stands for when it is written as EntryKey writes one: decimal
// digits without a leading zero. Keys too long for a list position stand for one past every
// list (a huge number), keys of another form for none.
std::optional<long long> EntryPosition(const std::string& key);

// A loaded snapshot of one list file. It keeps no file open.
class ListFile {
public:
    ListFile() = default; // an empty list
    explicit ListFile(os::Message content) : content(std::move(content)) {}

    // Opens the file O_RDONLY, builds an os::Settings over it and loads it. Throws
    // os::FileError (missing, unreadable, HOME unset: ENOENT) or os::DamagedData.
    static ListFile Load(ListKind kind);
    static ListFile LoadPath(const os::String& path);

    // The entry under a position or key; each missing value reads as "".
    LaunchEntry Get(int position) const;
    LaunchEntry Get(const os::String& key) const;
    // Positions 0 .. maxEntries-1 in order, ending before the first empty name.
    std::vector<LaunchEntry> Walk(int maxEntries = MAX_LIST_ENTRIES) const;

    // Every field name stored, in no particular order (for consistency checks).
    std::vector<os::String> GetKeys() const { return content.GetNames(); }

private:
    os::Message content;
};

// Writes the whole list, replacing what the file held: creates every missing level of the
// settings folder (0777 less the umask), opens the file O_CREAT|O_RDWR, fills a fresh
// container with fields "0".."n-1" and saves it atomically. Throws os::FileError on failure,
// in which case the old file is left as it was.
void SaveList(ListKind kind, const std::vector<LaunchEntry>& entries);
void SaveListPath(const os::String& path, const std::vector<LaunchEntry>& entries);

// Renames a list file that cannot be read as a list out of the way, to the list's name
// followed by ".damaged-" and the time (YYYYmmdd-HHMMSS), before a writer that could not
// read it replaces it: the damaged bytes stay there for the user to recover from. Returns
// the new name; nothing when the file is missing, reads as a list, or cannot be renamed.
std::optional<os::String> SetAsideDamagedList(ListKind kind);
