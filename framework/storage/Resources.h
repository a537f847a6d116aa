// os::Resources: the named resources carried inside a program or plug-in file.
//
// The resource archive sits at the end of the file (it is appended after linking, which the
// ELF loader ignores). Every offset and length is checked against the file's real size; a
// damaged archive throws DamagedData, a file without one is simply an archive with no
// resources. Reading is not thread-safe: one thread uses a Resources object at a time.
//
// Archive layout, all integers little-endian, offsets counted from the archive's first byte
// (so the bytes can be appended to any file unchanged):
//
//   data      the resources' bytes, one after another
//   index     per resource: u32 name length, the name's bytes (UTF-8, no NUL),
//             u64 offset of its bytes, u64 size; the entries fill the index exactly
//   trailer   32 bytes: u32 version (1), u32 resource count, u64 index offset,
//             u64 archive size (data + index + trailer), then the 8 magic bytes
//             "DRRSRC\x01\n" as the very last bytes of the file
//
// A resource's bytes lie wholly before the index. A file whose last 8 bytes are not the
// magic has no archive.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/String.h"
#include "storage/StreamableIO.h"

namespace os {

class Resources {
public:
    // Reads the archive index; does not own `file`, which must outlive this object.
    // Throws DamagedData for a damaged archive and FileError when the file cannot be read.
    explicit Resources(SeekableIO* file);
    ~Resources();

    // A new stream over one resource, owned by the caller; null when there is none.
    // The bytes are read at once, so the stream does not depend on `file` afterwards.
    StreamableIO* GetResourceStream(const String& name);
    std::vector<String> GetResourceNames() const;
    int64_t GetResourceSize(const String& name) const; // -1 when there is none

    // Where the archive begins: the size of the file without it (the whole size when
    // there is none).
    off_t GetArchiveOffset() const { return archiveOffset; }

private:
    struct Entry {
        String name;
        uint64_t offset; // from the start of the file
        uint64_t size;
    };
    void ReadIndex();
    const Entry* Find(const String& name) const;

    SeekableIO* file; // observer
    std::vector<Entry> entries;
    off_t archiveOffset = 0;
};

// Writes the archive bytes for a set of (name, content) pairs, to be appended to a file.
// Names must be unique; a repeated name throws std::invalid_argument.
std::vector<uint8_t>
build_resource_archive(const std::vector<std::pair<String, std::vector<uint8_t>>>& resources);

} // namespace os
