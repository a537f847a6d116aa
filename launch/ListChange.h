// Changing a list file while other programs may be changing it too.
//
// Every writer (each dawnrun edit, each editor command) goes through ChangeList. It takes an
// exclusive flock(2) on the lock file of the settings folder, reads the list afresh, applies
// its one change to what it read, saves atomically and only then lets go. No two writers
// ever start from the same list, so no change reported as done is lost to another, in this
// process or any other. Readers take no lock: a save replaces the file by rename.
//
// A writer never saves over a list it could not read: a file that cannot be opened (other
// than a missing one), is not a regular file or is not a list refuses the change, unless the
// rules say to set a damaged list aside. Entries in the file that no reader sees are kept in
// a copy next to the list before the first save that drops them.
//
// New settings folders get 0700 and new lists 0600 whatever the umask; a list keeps its mode
// but loses write access for group and others. Only the levels below an existing home folder
// are created. Safe to call from any thread.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "launch/ListFile.h"

// A change the rules refused: the file is left as it is, and what() says why.
class ListRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ChangeRules {
    // A list file that is not a list: renamed to "<list>.damaged-<time>" before the save
    // (the change then applies to an empty list) or, if false, refused with ListRefused.
    bool setAsideDamaged = false;
    // Entries no reader sees: refused with ListRefused, or, if false, copied to
    // "<list>.unlisted-<time>" and dropped from the list.
    bool refuseUnlisted = false;
};

// How a writer that has words of its own for the lists it refuses reads the list: so that it
// is read once, under the lock, and refused as its other commands refuse it.
struct ListReading {
    // Reads the list in place of the list file (or, while there is none, the system
    // default), throwing the writer's own refusal for one it cannot read. Damage it lets
    // through as os::DamagedData follows the rules' setAsideDamaged.
    std::function<ListFile()> read;
    // Shown what was read and how many of its entries walking readers reach, before the
    // change; throws to refuse the change.
    std::function<void(const ListFile& file, size_t walked)> inspect;
};

// Applies itself to the walked entries (the whole stored entries, so values a writer does
// not know survive) and returns whether it changed anything; nothing is saved when it did
// not. It may throw to refuse; the file then stays as it was.
using ListChangeFunction = std::function<bool(std::vector<StoredEntry>& entries)>;

struct ListChangeResult {
    std::vector<StoredEntry> entries; // the list as it is now in the file
    bool saved = false;
    std::optional<os::String> keptCopy; // the damaged or unlisted copy made before saving
};

// A change that would make the list file larger than MAX_LIST_FILE_BYTES, which no reader
// reads, is refused whole. A writer that waits for another says so after a second and gives
// up after 30 s (launch/ListChangeLock.h).
//
// Throws os::FileError (HOME unset, no home folder, unreadable list, failed save),
// ListRefused (ListBusy when the wait for the lock gave up), or whatever the change throws.
ListChangeResult ChangeList(ListKind kind, const ChangeRules& rules,
                            const ListChangeFunction& change);
ListChangeResult ChangeList(ListKind kind, const ChangeRules& rules,
                            const ListChangeFunction& change, const ListReading& reading);

// The copies made by writers next to the list files ("<list>.damaged-..." and
// "<list>.unlisted-..."), as paths, sorted.
std::vector<os::String> KeptCopies(ListKind kind);
