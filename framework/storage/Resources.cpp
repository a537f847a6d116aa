/*
 * Reads and builds the archive of named resources at the end of a file. The constructor works
 * backwards from the file's end: magic, then trailer, then index, which becomes a list of entries
 * with offsets already turned into file positions. Lookups search that list, and a resource's
 * bytes are read only when its stream is requested. The builder lays out the same format in one
 * forward pass, so a change to either side must be matched in the other.
 */
#include "storage/Resources.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

#include "core/Message.h"
#include "storage/File.h"
#include "storage/MemoryIO.h"

namespace os {

namespace {

constexpr uint8_t kMagic[8] = {'D', 'R', 'R', 'S', 'R', 'C', 0x01, '\n'};
constexpr uint32_t kVersion = 1;
constexpr size_t kTrailerSize = 32;
constexpr size_t kEntryFixedSize = 4 + 8 + 8; // name length, offset, size

void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

uint64_t GetLE(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // The byte is widened before the shift, because a plain int could not be shifted by 32
        // bits or more.
        value |= uint64_t(in[i]) << (8 * i);
    }
    return value;
}

[[noreturn]] void Damaged(const char* what) {
    throw DamagedData(std::string("damaged resource archive: ") + what);
}

// Reads exactly `size` bytes at `position`; a short read means the file is not what its
// index says.
void ReadExactly(SeekableIO* file, off_t position, void* buffer, size_t size) {
    if (size == 0) {
        return; // an empty resource or index has no buffer to read into
    }
    ssize_t moved = file->ReadPos(position, buffer, size);
    if (moved < 0) {
        throw FileError(std::string("reading resources: ") + std::strerror(int(-moved)),
                        int(-moved));
    }
    if (size_t(moved) != size) {
        Damaged("the file ends early");
    }
}

// Walks the index bytes, each read checked against what is left.
class IndexReader {
public:
    IndexReader(const std::vector<uint8_t>& bytes) : bytes(bytes) {}

    // Both Take methods check before they advance, which keeps `at` within the bytes and Left()
    // from wrapping.
    uint64_t Take(int size) {
        if (Left() < size_t(size)) {
            Damaged("truncated index");
        }
        uint64_t value = GetLE(bytes.data() + at, size);
        at += size_t(size);
        return value;
    }
    String TakeText(uint64_t length) {
        if (Left() < length) {
            Damaged("name past the end of the index");
        }
        String text(reinterpret_cast<const char*>(bytes.data() + at), size_t(length));
        at += size_t(length);
        return text;
    }
    size_t Left() const { return bytes.size() - at; }

private:
    // Held by reference, so the vector must outlive the reader and keep its contents.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
};

} // namespace

Resources::Resources(SeekableIO* file) : file(file) {
    if (file != nullptr) {
        ReadIndex();
    }
}

Resources::~Resources() = default;

void Resources::ReadIndex() {
    off_t fileSize = file->GetSize();
    if (fileSize < 0) {
        throw FileError(std::string("reading resources: ") + std::strerror(int(-fileSize)),
                        int(-fileSize));
    }
    // Stands for "no archive" on the early returns below; it moves to the archive's start only
    // after the whole index has been accepted.
    archiveOffset = fileSize;
    if (uint64_t(fileSize) < sizeof(kMagic)) {
        return;
    }
    uint8_t magic[sizeof(kMagic)];
    ReadExactly(file, fileSize - off_t(sizeof(kMagic)), magic, sizeof(magic));
    if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
        return;
    }
    // Tested after the magic, so a short file without the magic counts as having no archive, while
    // a short one with it is damaged.
    if (uint64_t(fileSize) < kTrailerSize) {
        Damaged("truncated trailer");
    }
    uint8_t trailer[kTrailerSize];
    ReadExactly(file, fileSize - off_t(kTrailerSize), trailer, sizeof(trailer));
    uint32_t version = uint32_t(GetLE(trailer, 4));
    uint64_t count = GetLE(trailer + 4, 4);
    uint64_t indexOffset = GetLE(trailer + 8, 8);
    uint64_t archiveSize = GetLE(trailer + 16, 8);
    if (version != kVersion) {
        Damaged("unknown version");
    }
    // These checks build on each other: this one keeps both the subtraction of the trailer size
    // and the later computation of `start` from going below zero.
    if (archiveSize < kTrailerSize || archiveSize > uint64_t(fileSize)) {
        Damaged("archive size past the start of the file");
    }
    if (indexOffset > archiveSize - kTrailerSize) {
        Damaged("index offset past the trailer");
    }
    uint64_t indexSize = archiveSize - kTrailerSize - indexOffset;
    // The count also sizes the reserve() below, so it is capped by what the index bytes could
    // hold. One resource named "a" has a 21-byte index, and 21 / 20 allows one entry.
    if (count > indexSize / kEntryFixedSize) {
        Damaged("more entries than the index can hold");
    }
    off_t start = fileSize - off_t(archiveSize);
    std::vector<uint8_t> index(indexSize);
    ReadExactly(file, start + off_t(indexOffset), index.data(), index.size());

    IndexReader reader(index);
    std::vector<Entry> found;
    found.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        String name = reader.TakeText(reader.Take(4));
        uint64_t offset = reader.Take(8);
        uint64_t size = reader.Take(8);
        // Compared by subtraction because offset + size could wrap. With the index at 3, offset 2
        // and size 2 are refused, since only 1 byte is left.
        if (offset > indexOffset || size > indexOffset - offset) {
            Damaged("resource bytes outside the data area");
        }
        found.push_back(Entry{std::move(name), uint64_t(start) + offset, size});
    }
    if (reader.Left() != 0) {
        Damaged("unexpected bytes after the index entries");
    }
    // Published together at the end, once the entries have been checked and the index is used up.
    entries = std::move(found);
    archiveOffset = start;
}

// A linear search in index order, so the first entry wins if an archive repeats a name. The
// pointer stays valid only while `entries` is unchanged.
const Resources::Entry* Resources::Find(const String& name) const {
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

StreamableIO* Resources::GetResourceStream(const String& name) {
    const Entry* entry = Find(name);
    if (entry == nullptr) {
        return nullptr;
    }
    // ReadIndex has bounded this size by the file's size, so a damaged index cannot ask for a
    // larger buffer.
    std::vector<uint8_t> bytes(entry->size);
    ReadExactly(file, off_t(entry->offset), bytes.data(), bytes.size());
    return new MemoryIO(std::move(bytes));
}

std::vector<String> Resources::GetResourceNames() const {
    std::vector<String> names;
    names.reserve(entries.size());
    for (const Entry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

int64_t Resources::GetResourceSize(const String& name) const {
    const Entry* entry = Find(name);
    return entry == nullptr ? -1 : int64_t(entry->size);
}

std::vector<uint8_t>
build_resource_archive(const std::vector<std::pair<String, std::vector<uint8_t>>>& resources) {
    if (resources.size() > UINT32_MAX) {
        throw std::invalid_argument("too many resources");
    }
    std::set<std::string> seen;
    std::vector<uint8_t> out;
    std::vector<uint8_t> index;
    for (const auto& [name, content] : resources) {
        if (!seen.insert(name.str()).second) {
            throw std::invalid_argument("resource named twice: " + name.str());
        }
        // The length is stored in four bytes, and PutLE would silently drop the higher ones.
        if (name.size() > UINT32_MAX) {
            throw std::invalid_argument("resource name too long");
        }
        PutLE(index, name.size(), 4);
        index.insert(index.end(), name.str().begin(), name.str().end());
        // `out` holds only data so far, so its size is this resource's offset; it must be taken
        // before the content is appended.
        PutLE(index, out.size(), 8);
        PutLE(index, content.size(), 8);
        out.insert(out.end(), content.begin(), content.end());
    }
    uint64_t indexOffset = out.size();
    out.insert(out.end(), index.begin(), index.end());
    PutLE(out, kVersion, 4);
    PutLE(out, resources.size(), 4);
    PutLE(out, indexOffset, 8);
    // The size is computed before PutLE appends anything. For a resource "a" of 3 bytes, `out`
    // holds 3 + 21 + 16 = 40 bytes here, and adding 8 + 8 gives the final 56.
    PutLE(out, out.size() + 8 + sizeof(kMagic), 8); // counts this field and the magic
    out.insert(out.end(), kMagic, kMagic + sizeof(kMagic));
    return out;
}

} // namespace os
