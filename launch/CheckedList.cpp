/*
 * Keeps the result of checking and reading a list, and hands it out again while the folder and
 * file still look the same. Current() compares a fresh look with the kept one; on a difference, or
 * with nothing kept, CheckAndRead() checks, loads and prepares the starts between two looks. Its
 * result is returned either way, but kept only when MayKeep() agrees.
 */
#include "launch/CheckedList.h"

#include "launch/ListTrust.h"

namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// The change time matters beside the modified time, which a program can set back after an edit.
bool CheckedList::PlaceIdentity::operator==(const PlaceIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           mode == other.mode && owner == other.owner && group == other.group &&
           size == other.size && SameTime(modified, other.modified) &&
           SameTime(changed, other.changed);
}

CheckedList::CheckedList(ListKind kind, Clock clock)
    : kind(kind), clock(clock ? std::move(clock) : Clock(RealTime)) {}

timespec CheckedList::RealTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// lstat describes a symbolic link itself, not its target, so a link fails the file type tests in
// MayKeep().
CheckedList::PlaceIdentity CheckedList::Identify(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return {};
    return PlaceIdentity{.exists = true,
                         .device = info.st_dev,
                         .inode = info.st_ino,
                         .mode = info.st_mode,
                         .owner = info.st_uid,
                         .group = info.st_gid,
                         .size = info.st_size,
                         .modified = info.st_mtim,
                         .changed = info.st_ctim};
}

std::optional<CheckedList::Places> CheckedList::LookAtPlaces() const {
    std::optional<os::String> folder = SettingsFolder(), file = ListFilePath(kind);
    if (!folder || !file)
        return std::nullopt;
    Places places{folder->str(), file->str(), {}, {}};
    places.folder = Identify(places.folderPath);
    places.file = Identify(places.filePath);
    return places;
}

// A second write soon after the first may leave the same time stamp, so recent stamps prove
// nothing. A stamp in the future gives a negative age and is not settled either.
bool CheckedList::Settled(const PlaceIdentity& place) const {
    constexpr long long NANOSECONDS_PER_SECOND = 1000000000LL;
    const timespec now = clock();
    for (const timespec& stamp : {place.changed, place.modified}) {
        // From 9 s 999999900 ns to 10 s 100 ns: 1000000000 - 999999800 = 200 ns.
        long long age =
            (now.tv_sec - stamp.tv_sec) * NANOSECONDS_PER_SECOND + (now.tv_nsec - stamp.tv_nsec);
        if (age <= SETTLED_SECONDS * NANOSECONDS_PER_SECOND)
            return false;
    }
    return true;
}

bool CheckedList::MayKeep(const Places& before, const Places& after) const {
    // Without a list nothing is kept, so a refused list is checked again on the next call.
    if (!(before == after) || !look.list)
        return false;
    return S_ISDIR(after.folder.mode) && S_ISREG(after.file.mode) && Settled(after.folder) &&
           Settled(after.file);
}

void CheckedList::CheckAndRead() {
    // Dropped first, so that an exception below cannot leave old identities vouching for a
    // half-replaced look.
    kept.reset();
    std::optional<Places> before = LookAtPlaces();
    look.untrusted = UntrustedListReason(kind);
    // A list that must not run is not read: its reason is what a start needs.
    look.list = look.untrusted ? std::nullopt : ListFile::LoadOrTell(kind);
    look.starts = look.list ? PrepareEntryStarts(*look.list) : std::vector<EntryStart>();
    std::optional<Places> after = LookAtPlaces();
    if (before && after && MayKeep(*before, *after))
        kept = after;
}

const CheckedList::Look& CheckedList::Current() {
    if (kept) {
        std::optional<Places> now = LookAtPlaces();
        if (now && *now == *kept)
            return look;
    }
    CheckAndRead();
    return look;
}
