// A SeekableIO over bytes in memory: resource streams and tests use it. Like a file, it
// grows when written past its end. Not thread-safe: one owner uses it at a time.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Types.h"
#include "storage/StreamableIO.h"

namespace os {

class MemoryIO : public SeekableIO {
public:
    MemoryIO() = default;
    explicit MemoryIO(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    MemoryIO(const void* bytes, size_t size);

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    off_t Seek(off_t position, int mode) override;
    off_t GetSize() const override { return off_t(data.size()); }
    ssize_t ReadPos(off_t position, void* buffer, size_t size) override;
    ssize_t WritePos(off_t position, const void* buffer, size_t size) override;

    // Cuts or extends (with zeros) the bytes; the position is left where it is. 0 or -errno.
    status_t SetSize(off_t size);

    const std::vector<uint8_t>& GetData() const { return data; }

private:
    std::vector<uint8_t> data;
    off_t position = 0;
};

} // namespace os
