// os::Resources: the named resources carried inside a program or plug-in file.
//
// The resource archive sits at the end of the file (it is appended after linking, which the
// ELF loader ignores): the entries, then a fixed trailer that tells where they start. Every
// offset and length is checked against the file's real size; a damaged archive throws
// DamagedData, a file without one is simply an archive with no resources.
#pragma once

#include <memory>
#include <vector>

#include "core/String.h"
#include "storage/StreamableIO.h"

namespace os {

class Resources {
public:
    // Reads the archive index; does not own `file`, which must outlive the streams.
    explicit Resources(SeekableIO* file);
    ~Resources();

    // A new stream over one resource, owned by the caller; null when there is none.
    StreamableIO* GetResourceStream(const String& name);
    std::vector<String> GetResourceNames() const;

private:
    struct Entry {
        String name;
        uint64_t offset;
        uint64_t size;
    };
    SeekableIO* file;  // observer
    std::vector<Entry> entries;
};

// Writes the archive bytes for a set of (name, content) pairs, to be appended to a file.
std::vector<uint8_t> build_resource_archive(
    const std::vector<std::pair<String, std::vector<uint8_t>>>& resources);

}  // namespace os
