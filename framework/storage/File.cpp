#include "storage/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

FileError::FileError(const String& what, int error)
    : std::runtime_error(what.str()), error(error) {}

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Moves all `size` bytes unless the end of the file or an error comes first. `transfer` is
// one read(2)-like call for the bytes still to go at `done`.
template <typename Transfer> ssize_t TransferAll(size_t size, Transfer transfer) {
    size_t done = 0;
    while (done < size) {
        ssize_t moved = transfer(done);
        if (moved < 0) {
            if (errno == EINTR) {
                continue;
            }
            // What has been moved stays moved; the caller learns of the error only when
            // nothing was.
            return done > 0 ? ssize_t(done) : -errno;
        }
        if (moved == 0) {
            break;
        }
        done += size_t(moved);
    }
    return ssize_t(done);
}

} // namespace

File::File(const String& path, int flags, mode_t mode) : flags(flags), path(path) {
    fd = OpenRetrying(path.c_str(), flags, mode);
    if (fd < 0) {
        int error = errno;
        throw FileError(path.str() + ": " + std::strerror(error), error);
    }
}

File::~File() {
    if (fd >= 0) {
        ::close(fd);
    }
}

ssize_t File::Read(void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    return TransferAll(size, [&](size_t done) { return ::read(fd, bytes + done, size - done); });
}

ssize_t File::Write(const void* buffer, size_t size) {
    auto* bytes = static_cast<const uint8_t*>(buffer);
    return TransferAll(size, [&](size_t done) { return ::write(fd, bytes + done, size - done); });
}

off_t File::Seek(off_t position, int mode) {
    off_t result = ::lseek(fd, position, mode);
    return result < 0 ? -errno : result;
}

off_t File::GetSize() const {
    struct stat info;
    if (::fstat(fd, &info) < 0) {
        return -errno;
    }
    return info.st_size;
}

ssize_t File::ReadPos(off_t position, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    return TransferAll(size, [&](size_t done) {
        return ::pread(fd, bytes + done, size - done, position + off_t(done));
    });
}

ssize_t File::WritePos(off_t position, const void* buffer, size_t size) {
    auto* bytes = static_cast<const uint8_t*>(buffer);
    return TransferAll(size, [&](size_t done) {
        return ::pwrite(fd, bytes + done, size - done, position + off_t(done));
    });
}

status_t File::Flush() {
    int result;
    do {
        result = ::fsync(fd);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -errno : 0;
}

status_t File::Reopen() {
    int fresh = OpenRetrying(path.c_str(), flags & ~(O_CREAT | O_EXCL | O_TRUNC), 0);
    if (fresh < 0) {
        return -errno;
    }
    // dup3 swaps the file under the old number in one step: there is no moment at which
    // the number is free for another thread to take.
    int result = ::dup3(fresh, fd, O_CLOEXEC);
    int error = errno;
    ::close(fresh);
    return result < 0 ? -error : 0;
}

} // namespace os
