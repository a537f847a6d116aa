#include "launch/ListChange.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/Translation.h"
#include "launch/ListChangeLock.h"
#include "launch/SystemDefaults.h"
#include "storage/AtomicFile.h"
#include "storage/File.h"

namespace {

constexpr mode_t PRIVATE_FOLDER_MODE = 0700;
constexpr mode_t PRIVATE_FILE_MODE = 0600;
constexpr const char* DAMAGED_TAG = ".damaged-";
constexpr const char* UNLISTED_TAG = ".unlisted-";
// Copies made within one second get "-2", "-3", ... after the time.
constexpr int MAX_COPIES_PER_SECOND = 100;

[[noreturn]] void Fail(const os::String& path, const char* what, int error) {
    throw os::FileError(path.str() + ": " + what + ": " + std::strerror(error), error);
}

// The home folder must be there: only the levels below it are made, each 0700 whatever the
// umask. A level that exists already keeps its mode.
void MakeSettingsFolders(const os::String& home) {
    struct stat info;
    if (stat(home.c_str(), &info) != 0)
        Fail(home, "the home folder", errno);
    if (!S_ISDIR(info.st_mode))
        Fail(home, "the home folder", ENOTDIR);
    os::String level = home;
    for (const char* name : {"/Settings", "/Dawnrun"}) {
        level += name;
        if (mkdir(level.c_str(), PRIVATE_FOLDER_MODE) == 0)
            chmod(level.c_str(), PRIVATE_FOLDER_MODE);
        else if (errno != EEXIST)
            Fail(level, "creating the folder", errno);
    }
}

os::String TimeStamp() {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

// Tries `place` with names "<path><tag><time>", "...-2", ... until one is free; `place`
// returns 0, or the errno that ends the search (EEXIST tries the next name).
template <typename Place>
os::String PlaceAside(const os::String& path, const char* tag, Place place) {
    const os::String base = path + tag + TimeStamp();
    for (int copy = 1; copy <= MAX_COPIES_PER_SECOND; ++copy) {
        os::String aside = copy == 1 ? base : base + "-" + std::to_string(copy);
        int error = place(aside);
        if (error == 0)
            return aside;
        if (error != EEXIST)
            Fail(aside, "keeping a copy of the list", error);
    }
    Fail(base, "keeping a copy of the list", EEXIST);
}

// The damaged bytes move aside whole, so nothing of them is lost whatever they hold.
os::String SetAsideDamaged(const os::String& path) {
    return PlaceAside(path, DAMAGED_TAG, [&](const os::String& aside) {
        return renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0
                   ? 0
                   : errno;
    });
}

// A flattened message with equal content gives equal bytes, so the copy holds all the file did.
os::String KeepUnlistedCopy(const os::String& path, const os::Message& content) {
    const std::vector<uint8_t> bytes = content.Flatten();
    return PlaceAside(path, UNLISTED_TAG, [&](const os::String& aside) {
        try {
            os::File copy(aside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, PRIVATE_FILE_MODE);
            if (copy.Write(bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
                copy.Flush() != 0) {
                unlink(aside.c_str());
                return EIO;
            }
            return 0;
        } catch (const os::FileError& error) {
            return error.GetError();
        }
    });
}

struct ReadList {
    ListFile file;
    bool damaged = false;
};

// While the user has no list of their own, a change starts from the system's default list:
// the first edit keeps what the user saw.
ListFile SystemDefaultOrEmpty(ListKind kind) {
    std::optional<os::String> path = SystemListPath(kind);
    if (!path)
        return ListFile();
    try {
        return ListFile::FromEntries(LoadSystemList(*path));
    } catch (const os::DamagedData& error) {
        throw ListRefused(os::TrFormat("not a readable system default list: %s", error.what()));
    }
}

ReadList ReadUnderLock(ListKind kind, const os::String& path, const ChangeRules& rules,
                       const ListReading& reading) {
    ReadList read;
    try {
        read.file = reading.read ? reading.read() : ListFile::LoadPath(path);
    } catch (const os::FileError& error) {
        if (error.GetError() != ENOENT)
            throw;
        read.file = SystemDefaultOrEmpty(kind);
    } catch (const os::DamagedData& error) {
        if (!rules.setAsideDamaged)
            throw ListRefused(path.str() + ": not a readable list (" + error.what() +
                              "); the file is left as it is");
        read.damaged = true;
    }
    return read;
}

os::Message BuildContent(const os::Message& old, const std::vector<StoredEntry>& entries) {
    os::Message content;
    // Fields that are not entries at all are no business of a list change: they stay.
    for (const os::String& key : old.GetNames()) {
        if (!EntryPosition(key.str()))
            StoredEntry::Read(old, key).Write(&content, key);
    }
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].Write(&content, EntryKey(int(i)));
    return content;
}

// The bytes a save would write, refused when no reader would read them back: readers take a
// file past MAX_LIST_FILE_BYTES for no list at all, so the whole list would be gone.
std::vector<uint8_t> ListBytes(const os::String& path, const os::Message& content) {
    std::vector<uint8_t> bytes = content.Flatten();
    if (bytes.size() > size_t(MAX_LIST_FILE_BYTES))
        throw ListRefused(os::TrFormat("%s: the change would make the list %zu bytes, more than "
                                       "the %lld bytes a list may hold; the list is left as it is",
                                       path.c_str(), bytes.size(), MAX_LIST_FILE_BYTES));
    return bytes;
}

void Save(const os::String& path, const std::vector<uint8_t>& bytes) {
    os::WriteFileAtomically(path, bytes.data(), bytes.size(), os::FilePrivacy::Private);
}

struct Place {
    os::String folder, path;
};

Place RequirePlace(ListKind kind) {
    std::optional<os::String> home = HomeFolder();
    if (!home)
        throw os::FileError("HOME is not set", ENOENT);
    MakeSettingsFolders(*home);
    return {*SettingsFolder(), *ListFilePath(kind)};
}

} // namespace

ListChangeResult ChangeList(ListKind kind, const ChangeRules& rules,
                            const ListChangeFunction& change) {
    return ChangeList(kind, rules, change, ListReading{});
}

ListChangeResult ChangeList(ListKind kind, const ChangeRules& rules,
                            const ListChangeFunction& change, const ListReading& reading) {
    const Place place = RequirePlace(kind);
    WritersLock lock(place.folder);
    ReadList read = ReadUnderLock(kind, place.path, rules, reading);
    ListChangeResult result;
    result.entries = read.file.WalkStored();
    const size_t walked = result.entries.size();
    if (reading.inspect)
        reading.inspect(read.file, walked);
    if (!change(result.entries))
        return result;
    const size_t unlisted = read.file.UnlistedKeys(walked).size();
    if (unlisted > 0 && rules.refuseUnlisted)
        throw ListRefused(place.path.str() + " holds " + std::to_string(unlisted) +
                          " entries that no reader sees; rewriting it would drop them");
    // Refused before anything is set aside or copied, so a refusal leaves every file as it was.
    const std::vector<uint8_t> bytes =
        ListBytes(place.path, BuildContent(read.file.GetContent(), result.entries));
    if (read.damaged)
        result.keptCopy = SetAsideDamaged(place.path);
    else if (unlisted > 0)
        result.keptCopy = KeepUnlistedCopy(place.path, read.file.GetContent());
    Save(place.path, bytes);
    result.saved = true;
    return result;
}

void SaveList(ListKind kind, const std::vector<LaunchEntry>& entries) {
    const Place place = RequirePlace(kind);
    WritersLock lock(place.folder);
    std::vector<StoredEntry> stored(entries.begin(), entries.end());
    Save(place.path, ListBytes(place.path, BuildContent(os::Message(), stored)));
}

std::vector<os::String> KeptCopies(ListKind kind) {
    std::vector<os::String> copies;
    std::optional<os::String> folder = SettingsFolder();
    if (!folder)
        return copies;
    DIR* directory = opendir(folder->c_str());
    if (!directory)
        return copies;
    const std::string list = ListFileName(kind);
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        for (const char* tag : {DAMAGED_TAG, UNLISTED_TAG}) {
            if (name.rfind(list + tag, 0) == 0)
                copies.push_back(*folder + "/" + name);
        }
    }
    closedir(directory);
    std::sort(copies.begin(), copies.end());
    return copies;
}
