#include "storage/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "storage/File.h"
#include "storage/Path.h"

namespace os {

namespace {

[[noreturn]] void Fail(const String& path, const char* step, int error) {
    throw FileError(path.str() + ": " + step + ": " + std::strerror(error), error);
}

constexpr mode_t PRIVATE_FILE_MODE = 0600;
constexpr mode_t WRITABLE_BY_OTHERS = S_IWGRP | S_IWOTH;

// Refuses what is at `path` if it is not a plain file the caller may replace.
void RefuseUnlessRegular(const String& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        Fail(path, "not a file name", EISDIR);
    if (!S_ISREG(info.st_mode))
        throw FileError(path.str() + ": not a regular file", E_NOT_REGULAR_FILE);
}

// The file a save must replace: the target of a symbolic link rather than the link, but only
// of a link the caller owns, unless the link itself is to give way. Checked before anything
// is created.
String ResolveTarget(const String& path, LinkHandling links) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0)
        return path; // nothing there yet (or its folder is missing: creating says which)
    if (!S_ISLNK(link.st_mode)) {
        RefuseUnlessRegular(path, link);
        return path;
    }
    if (links == LinkHandling::Replace)
        return path;
    if (link.st_uid != ::geteuid())
        throw FileError(path.str() + ": a symbolic link owned by another user", EPERM);
    std::unique_ptr<char, decltype(&free)> real(::realpath(path.c_str(), nullptr), &free);
    struct stat target;
    if (!real || ::stat(real.get(), &target) != 0)
        throw FileError(path.str() + ": a symbolic link that leads nowhere", ENOENT);
    RefuseUnlessRegular(path, target);
    return String(real.get());
}

// The permission bits the new file gets, or -1 to leave those it was created with. A link
// that gives way passes on no bits of its own: the new file is new.
int ModeFor(const Path& target, FilePrivacy privacy) {
    struct stat old;
    bool exists = ::lstat(target.GetPath().c_str(), &old) == 0 && !S_ISLNK(old.st_mode);
    if (privacy == FilePrivacy::Shared)
        return exists ? int(old.st_mode & 07777) : -1;
    if (privacy == FilePrivacy::OwnerOnly)
        return int(PRIVATE_FILE_MODE);
    return exists ? int(old.st_mode & 07777 & ~WRITABLE_BY_OTHERS) : int(PRIVATE_FILE_MODE);
}

String RandomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t noise[6];
    if (::getrandom(noise, sizeof(noise), GRND_NONBLOCK) != ssize_t(sizeof(noise))) {
        // Without the kernel's randomness the process, the clock and a counter still give
        // every attempt a new name; O_EXCL guards against any clash.
        static std::atomic<uint64_t> attempts{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t seed = (uint64_t(::getpid()) << 40) ^ (uint64_t(now.tv_sec) << 30) ^
                        uint64_t(now.tv_nsec) ^ (attempts.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        for (uint8_t& byte : noise) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            byte = uint8_t(seed >> 56);
        }
    }
    std::string suffix;
    for (uint8_t byte : noise) {
        suffix += alphabet[byte % (sizeof(alphabet) - 1)];
    }
    return String(suffix);
}

// Creates the temporary file beside the target, trying new names while one is taken.
int CreateTemporary(const Path& folder, const String& leaf, mode_t mode, String* created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Path candidate = folder;
        candidate.Append("." + leaf + "." + RandomSuffix());
        int fd = ::open(candidate.GetPath().c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            *created = candidate.GetPath();
            return fd;
        }
        if (errno != EEXIST && errno != EINTR) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const void* data, size_t size) {
    auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

int SyncRetrying(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result < 0 && errno == EINTR);
    return result;
}

void SyncFolder(const Path& folder) {
    int fd = ::open(folder.GetPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Fail(folder.GetPath(), "opening the folder", errno);
    }
    int result = SyncRetrying(fd);
    int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename is done and nothing is gained by
    // calling the save failed.
    if (result < 0 && error != EINVAL && error != ENOTSUP) {
        Fail(folder.GetPath(), "flushing the folder", error);
    }
}

// A save killed between creating its temporary file and the rename leaves the temporary
// behind. Each later save of the same file removes those that are clearly abandoned: a save
// takes milliseconds, so one untouched for a minute is nobody's any more.
constexpr time_t ABANDONED_AFTER_SECONDS = 60;

bool IsTemporaryOf(const std::string& name, const std::string& leaf) {
    std::string prefix = "." + leaf + ".";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

void RemoveAbandonedTemporaries(const Path& folder, const String& leaf) {
    DIR* directory = ::opendir(folder.GetPath().c_str());
    if (!directory)
        return;
    time_t now = ::time(nullptr);
    while (dirent* entry = ::readdir(directory)) {
        if (!IsTemporaryOf(entry->d_name, leaf.str()))
            continue;
        struct stat info;
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && now - info.st_mtime > ABANDONED_AFTER_SECONDS)
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

} // namespace

void WriteFileAtomically(const String& path, const void* data, size_t size, FilePrivacy privacy,
                         LinkHandling links) {
    Path target(ResolveTarget(path, links));
    Path folder = target.GetDir();
    if (folder.IsEmpty()) {
        folder = Path(".");
    }
    String leaf = target.GetLeaf();
    if (leaf.empty()) {
        Fail(path, "not a file name", EISDIR);
    }

    const int mode = ModeFor(target, privacy);
    String temporary;
    int fd = CreateTemporary(folder, leaf,
                             privacy == FilePrivacy::Shared ? 0666 : PRIVATE_FILE_MODE, &temporary);
    if (fd < 0) {
        Fail(path, "creating a temporary file", errno);
    }
    auto abandon = [&](const char* step, int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        Fail(path, step, error);
    };

    // Set explicitly: the umask may have taken bits from the mode the file was created with.
    if (mode >= 0 && ::fchmod(fd, mode_t(mode)) < 0) {
        abandon("setting the permissions", errno);
    }
    if (!WriteAll(fd, data, size)) {
        abandon("writing", errno);
    }
    if (SyncRetrying(fd) < 0) {
        abandon("flushing", errno);
    }
    if (::close(fd) < 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        Fail(path, "closing", error);
    }
    if (::rename(temporary.c_str(), target.GetPath().c_str()) < 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        Fail(path, "replacing", error);
    }
    SyncFolder(folder);
    RemoveAbandonedTemporaries(folder, leaf);
}

} // namespace os
