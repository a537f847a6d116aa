// CheckedList: a launch list as a start must see it, checked (ListTrust.h) and read, and
// looked at again only when its file or settings folder changed since.
//
// A click must start the entry the user sees and never one from a file another user could
// have changed, yet checking and reading the list at every click stood between the click
// and the spawn. Each look costs two lstat(2) calls of the folder and the file: while both
// still show the same file (device, inode, type, owner, mode, size, change and modification
// times) the list checked and read before is the list now. A save replaces the file (a new
// inode and change time), a chmod or chown changes the change time, a folder put in the
// settings folder's place has another inode: each makes the next look check and read anew.
// What the stat cannot vouch for is checked and read at every look as before: a list
// missing (the system default is read then), unreadable or damaged (its warning is logged
// each time), one that must not run (the reason is said at each start refused), or one
// reached through a symbolic link (its target could change under an unchanged link).
//
// A file written in place within the file system's timestamp granularity of the check
// would keep its times, so a list whose change or modification time is not more than
// SETTLED_SECONDS old at a look is read again at the next one ("racily clean", as git calls
// it). Two seconds are more than any granularity: the kernel's clock tick, or FAT's two
// seconds, which round a time down; a time in the future is never settled.
//
// Threading: not thread-safe; one thread (the view's) owns each object.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "launch/EntryStart.h"
#include "launch/ListFile.h"

class CheckedList {
public:
    // The file system's clock as file times are stamped by it (CLOCK_REALTIME).
    using Clock = std::function<timespec()>;
    static constexpr time_t SETTLED_SECONDS = 2;

    // An empty `clock` is the real one.
    explicit CheckedList(ListKind kind, Clock clock = {});

    // What a start may use right now: why the list must not be run (nullopt when it may),
    // and the list (nullopt when there is none to read; the Dock's log says why when it is
    // unreadable), with what starting each of its entries needs that follows from the entry
    // alone, made as it was read. The reference is valid until the next call.
    struct Look {
        std::optional<std::string> untrusted;
        std::optional<ListFile> list;
        std::vector<EntryStart> starts; // one for each named entry of `list`
    };
    const Look& Current();

private:
    // What lstat(2) says of one place; `exists` false when it is missing.
    struct PlaceIdentity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
        off_t size = 0;
        timespec modified{}, changed{};
        bool operator==(const PlaceIdentity& other) const;
    };
    struct Places {
        std::string folderPath, filePath;
        PlaceIdentity folder, file;
        friend bool operator==(const Places&, const Places&) = default;
    };

    static timespec RealTime();
    static PlaceIdentity Identify(const std::string& path);
    std::optional<Places> LookAtPlaces() const;
    // Whether a look that found `places` before and after its read may be kept.
    bool MayKeep(const Places& before, const Places& after) const;
    bool Settled(const PlaceIdentity& place) const;
    void CheckAndRead();

    ListKind kind;
    Clock clock;
    Look look;
    std::optional<Places> kept; // the places `look` was made from, while it may be kept
};
