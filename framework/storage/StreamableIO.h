// Byte streams. StreamableIO reads and writes in order; SeekableIO adds a position.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace os {

class StreamableIO {
public:
    virtual ~StreamableIO() = default;
    // Both return the number of bytes moved, 0 at the end, or -errno on failure.
    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class SeekableIO : public StreamableIO {
public:
    // mode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or -errno.
    virtual off_t Seek(off_t position, int mode) = 0;
    virtual off_t GetSize() const = 0; // or -errno
    virtual ssize_t ReadPos(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WritePos(off_t position, const void* buffer, size_t size) = 0;
};

} // namespace os
