/*
 * Gives a byte vector the behaviour of a seekable file. Read and Write hand the current position
 * to ReadPos and WritePos and then advance it by the bytes moved, so the range checks and the
 * growth live in the positional calls alone. A resize that fails in WritePos or SetSize comes back
 * as a negative errno value instead of an exception.
 */
#include "storage/MemoryIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace os {

MemoryIO::MemoryIO(const void* bytes, size_t size)
    : data(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size) {}

ssize_t MemoryIO::Read(void* buffer, size_t size) {
    ssize_t moved = ReadPos(position, buffer, size);
    // An error or the end of the data leaves the position where it was.
    if (moved > 0) {
        position += moved;
    }
    return moved;
}

ssize_t MemoryIO::Write(const void* buffer, size_t size) {
    ssize_t moved = WritePos(position, buffer, size);
    if (moved > 0) {
        position += moved;
    }
    return moved;
}

off_t MemoryIO::Seek(off_t offset, int mode) {
    off_t base;
    switch (mode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = position;
        break;
    case SEEK_END:
        base = off_t(data.size());
        break;
    default:
        return -EINVAL;
    }
    off_t target;
    // A target past the end is accepted: reads there return 0, and a write grows the data to reach
    // it.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return -EINVAL;
    }
    position = target;
    return position;
}

ssize_t MemoryIO::ReadPos(off_t at, void* buffer, size_t size) {
    if (at < 0) {
        return -EINVAL;
    }
    if (size == 0 || uint64_t(at) >= data.size()) {
        return 0;
    }
    // `at` is below the size here, so the subtraction cannot wrap: 10 bytes asked for at 6 of 8
    // give 2.
    size_t count = std::min(size, data.size() - size_t(at));
    std::memcpy(buffer, data.data() + at, count);
    return ssize_t(count);
}

ssize_t MemoryIO::WritePos(off_t at, const void* buffer, size_t size) {
    if (at < 0) {
        return -EINVAL;
    }
    if (size == 0) {
        return 0;
    }
    size_t end;
    // The sum may wrap, and the byte count must fit the signed return type.
    if (__builtin_add_overflow(size_t(at), size, &end) ||
        end > size_t(std::numeric_limits<ssize_t>::max())) {
        return -EFBIG;
    }
    try {
        if (end > data.size()) {
            data.resize(end); // like a file, a write past the end leaves a hole of zeros
        }
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    } catch (const std::length_error&) {
        return -EFBIG;
    }
    std::memcpy(data.data() + at, buffer, size);
    return ssize_t(size);
}

status_t MemoryIO::SetSize(off_t size) {
    if (size < 0) {
        return -EINVAL;
    }
    try {
        data.resize(size_t(size));
    } catch (const std::exception&) {
        return -ENOMEM;
    }
    return 0;
}

} // namespace os
