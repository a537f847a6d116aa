// os::File: an open file. A failed open throws FileError, which carries errno.
// Every descriptor is opened close-on-exec, so started programs never inherit it.
#pragma once

#include <fcntl.h>

#include <cerrno>

#include <stdexcept>

#include "core/String.h"
#include "core/Types.h"
#include "storage/StreamableIO.h"

namespace os {

// The errno a FileError carries for a path that is there but is not a regular file (a FIFO,
// a device, a socket): Linux has no number of its own for it.
constexpr int E_NOT_REGULAR_FILE = EINVAL;

class FileError : public std::runtime_error {
public:
    FileError(const String& what, int error);
    int GetError() const { return error; } // the errno of the failed call

private:
    int error;
};

class File : public SeekableIO {
public:
    // flags as for open(2) (O_RDONLY is 0); new files get `mode` less the umask.
    File(const String& path, int flags = O_RDONLY, mode_t mode = 0666);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    off_t Seek(off_t position, int mode) override;
    off_t GetSize() const override;
    ssize_t ReadPos(off_t position, void* buffer, size_t size) override;
    ssize_t WritePos(off_t position, const void* buffer, size_t size) override;

    status_t Flush(); // fsync; 0 or -errno
    // Opens the path again (with the same flags less O_CREAT, O_EXCL and O_TRUNC) under the
    // same descriptor number, so this object follows a file that was replaced by rename.
    // 0 or -errno; on failure the old file stays open.
    status_t Reopen();
    int GetFileDescriptor() const { return fd; }
    const String& GetPath() const { return path; } // as given to the constructor
    int GetOpenFlags() const { return flags; }

private:
    int fd = -1;
    int flags = 0;
    String path;
};

} // namespace os
