/*
 * Builds resource archives in memory, puts them behind some leading bytes and reads them back
 * through os::Resources. An archive is found from the end of the file: a 32-byte trailer describes
 * an index, which in turn describes the data. The tests keep three outcomes apart: a valid
 * archive, a file without one, which simply has no resources, and an archive with inconsistent
 * numbers, for which the constructor throws DamagedData. The damage cases patch or cut one small
 * file of known layout.
 */
#include "storage/Resources.h"

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Message.h"
#include "storage/MemoryIO.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A file with some leading bytes (the stand-in for the shared object) and an archive.
Bytes PackedFile(const Bytes& prefix, const std::vector<std::pair<os::String, Bytes>>& resources) {
    Bytes file = prefix;
    Bytes archive = os::build_resource_archive(resources);
    file.insert(file.end(), archive.begin(), archive.end());
    return file;
}

// The loop ends on zero and on a negative result alike, so a read error shows up as missing text
// in the caller's comparison.
std::string ReadAll(os::StreamableIO* stream) {
    std::string text;
    char buffer[7]; // small on purpose: the stream must serve several reads
    ssize_t moved;
    while ((moved = stream->Read(buffer, sizeof(buffer))) > 0) {
        text.append(buffer, size_t(moved));
    }
    return text;
}

TEST(Resources, RoundTripAfterAPrefix) {
    Bytes png(5000);
    for (size_t i = 0; i < png.size(); ++i) {
        // Mixing in the high byte makes neighbouring 256-byte blocks differ: byte 0 is 0 but byte
        // 256 is 1. A read from the wrong block is then noticed.
        png[i] = uint8_t(i ^ (i >> 8));
    }
    // The literal is split because E is a hex digit; written in one piece, the escape would run on
    // and take it in.
    Bytes prefix = ToBytes("\x7f"
                           "ELF the shared object");
    Bytes file =
        PackedFile(prefix, {{"icon24x24.png", png}, {"empty", {}}, {"text", ToBytes("hello")}});
    os::MemoryIO io(file);
    os::Resources resources(&io);

    EXPECT_EQ(resources.GetResourceNames(),
              (std::vector<os::String>{"icon24x24.png", "empty", "text"}));
    EXPECT_EQ(resources.GetArchiveOffset(), off_t(prefix.size()));
    EXPECT_EQ(resources.GetResourceSize("icon24x24.png"), 5000);
    EXPECT_EQ(resources.GetResourceSize("missing"), -1);

    // The caller owns the returned stream, so each one goes into a unique_ptr.
    std::unique_ptr<os::StreamableIO> icon(resources.GetResourceStream("icon24x24.png"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(ReadAll(icon.get()), std::string(png.begin(), png.end()));
    std::unique_ptr<os::StreamableIO> text(resources.GetResourceStream("text"));
    EXPECT_EQ(ReadAll(text.get()), "hello");
    std::unique_ptr<os::StreamableIO> empty(resources.GetResourceStream("empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ReadAll(empty.get()), "");
    EXPECT_EQ(resources.GetResourceStream("missing"), nullptr);
    // A stored name must match in full; this one only lacks the last letter.
    EXPECT_EQ(resources.GetResourceStream("icon24x24.pn"), nullptr);
}

TEST(Resources, FilesWithoutAnArchiveHaveNoResources) {
    for (const std::string& content :
         {std::string(), std::string("short"), std::string(4096, '\x7f')}) {
        os::MemoryIO io(content.data(), content.size());
        os::Resources resources(&io);
        EXPECT_TRUE(resources.GetResourceNames().empty());
        EXPECT_EQ(resources.GetResourceStream("icon24x24.png"), nullptr);
        // Without an archive the offset is the file's size, so the whole content counts as lying
        // before it.
        EXPECT_EQ(resources.GetArchiveOffset(), off_t(content.size()));
    }
    os::Resources none(nullptr);
    EXPECT_EQ(none.GetResourceStream("x"), nullptr);

    Bytes emptyArchive = PackedFile(ToBytes("obj"), {});
    os::MemoryIO io(emptyArchive);
    os::Resources resources(&io);
    EXPECT_TRUE(resources.GetResourceNames().empty());
    // An archive without entries still counts as one: it begins at 3, right after "obj", and not
    // at the end of the file.
    EXPECT_EQ(resources.GetArchiveOffset(), 3);
}

TEST(Resources, BuildRejectsARepeatedName) {
    EXPECT_THROW(os::build_resource_archive({{"a", {}}, {"a", {1}}}), std::invalid_argument);
}

// The field positions of the archive built by ValidArchive(): two resources "ab" (3 bytes)
// and "c" (2 bytes) after a 10-byte prefix. Offsets below count from the end of the file.
constexpr size_t kPrefix = 10;
// From its start the trailer holds the version (4 bytes), the count (4), the index offset (8), the
// archive size (8) and the magic (8), 32 in all.
constexpr size_t kTrailer = 32;
constexpr size_t kVersionAt = kTrailer;          // u32
constexpr size_t kCountAt = kTrailer - 4;        // u32
constexpr size_t kIndexOffsetAt = kTrailer - 8;  // u64
constexpr size_t kArchiveSizeAt = kTrailer - 16; // u64
// The index: entry "ab" = 4 + 2 + 8 + 8 bytes, entry "c" = 4 + 1 + 8 + 8 bytes.
constexpr size_t kIndexSize = 22 + 21;
// The index ends where the trailer begins, so its first byte is 32 + 43 = 75 from the end. Past
// the 4-byte length and the 2-byte name, the first offset field is at 69. The second entry ends
// with its offset at 48 and its size at 40.
constexpr size_t kFirstNameLengthAt = kTrailer + kIndexSize;
constexpr size_t kFirstOffsetAt = kFirstNameLengthAt - 6;
constexpr size_t kSecondSizeAt = kTrailer + 8;
constexpr size_t kSecondOffsetAt = kTrailer + 16;

// The archive is 5 data bytes, 43 index bytes and 32 trailer bytes, 80 in all, and the file is 90.
// Counted from the archive's start, "c" begins at 3, the index at 5 and the trailer at 48.
Bytes ValidArchive() {
    return PackedFile(Bytes(kPrefix, 'P'), {{"ab", ToBytes("123")}, {"c", ToBytes("45")}});
}

// Overwrites a field in place, lowest byte first. Put(f, 32, 2, 4) on the 90-byte file writes 2,
// 0, 0, 0 from position 58. fromEnd must be at least width, or the write would run past the end.
void Put(Bytes& file, size_t fromEnd, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        file[file.size() - fromEnd + size_t(i)] = uint8_t(value >> (8 * i));
    }
}

struct DamageCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    std::function<void(Bytes&)> damage;
    friend void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.label; }
};

class DamagedArchive : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedArchive, Throws) {
    Bytes file = ValidArchive();
    GetParam().damage(file);
    os::MemoryIO io(file);
    EXPECT_THROW(os::Resources resources(&io), os::DamagedData);
}

// Most values sit just past a limit. The index offset 5 + 43 + 1 = 49 is one beyond the trailer's
// start at 48, and size 3 for "c" ends at 6 when the data ends at 5. In SizeWrapsAround, 3 + (2^64
// - 2) wraps to 1, which a check of the plain sum would accept.
INSTANTIATE_TEST_SUITE_P(
    Storage, DamagedArchive,
    testing::Values(
        DamageCase{"UnknownVersion", [](Bytes& f) { Put(f, kVersionAt, 2, 4); }},
        DamageCase{"ArchiveLargerThanFile",
                   [](Bytes& f) { Put(f, kArchiveSizeAt, f.size() + 1, 8); }},
        DamageCase{"ArchiveSizeHuge", [](Bytes& f) { Put(f, kArchiveSizeAt, ~0ull, 8); }},
        DamageCase{"ArchiveSmallerThanTrailer", [](Bytes& f) { Put(f, kArchiveSizeAt, 31, 8); }},
        DamageCase{"IndexOffsetPastTrailer",
                   [](Bytes& f) { Put(f, kIndexOffsetAt, 5 + kIndexSize + 1, 8); }},
        DamageCase{"IndexOffsetHuge", [](Bytes& f) { Put(f, kIndexOffsetAt, ~0ull, 8); }},
        DamageCase{"TooManyEntries", [](Bytes& f) { Put(f, kCountAt, 3, 4); }},
        DamageCase{"CountHuge", [](Bytes& f) { Put(f, kCountAt, 0xffffffff, 4); }},
        DamageCase{"FewerEntriesThanIndex", [](Bytes& f) { Put(f, kCountAt, 1, 4); }},
        DamageCase{"NameLengthPastIndex", [](Bytes& f) { Put(f, kFirstNameLengthAt, 200, 4); }},
        DamageCase{"NameLengthHuge", [](Bytes& f) { Put(f, kFirstNameLengthAt, 0xffffffff, 4); }},
        DamageCase{"OffsetIntoIndex", [](Bytes& f) { Put(f, kFirstOffsetAt, 6, 8); }},
        DamageCase{"OffsetHuge", [](Bytes& f) { Put(f, kSecondOffsetAt, ~0ull, 8); }},
        DamageCase{"SizePastData", [](Bytes& f) { Put(f, kSecondSizeAt, 3, 8); }},
        DamageCase{"SizeWrapsAround", [](Bytes& f) { Put(f, kSecondSizeAt, ~0ull - 1, 8); }},
        DamageCase{"TruncatedIndex",
                   // The index loses its last byte but the trailer still claims it all.
                   [](Bytes& f) {
                       // Removes the byte just before the trailer. The archive size is then set to
                       // 89 - 10 = 79, so that it agrees with the file and only the index is
                       // short.
                       f.erase(f.end() - kTrailer - 1);
                       Put(f, kArchiveSizeAt, f.size() - kPrefix, 8);
                   }},
        DamageCase{"OnlyTheMagic", [](Bytes& f) { f.erase(f.begin(), f.end() - 8); }},
        DamageCase{"TrailerCutShort",
                   [](Bytes& f) { f.erase(f.begin(), f.end() - (kTrailer - 1)); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Resources, EveryCutOfTheFrontIsDamagedOrEmpty) {
    // Dropping leading bytes leaves the trailer claiming more than is there; no cut may
    // crash or read outside the file.
    Bytes file = ValidArchive();
    // Starts at 11, because cutting just the 10 prefix bytes leaves an intact archive. It stops
    // while the last 8 bytes, the magic, are still there; without them the file would count as
    // having no archive, and nothing would be thrown.
    for (size_t cut = kPrefix + 1; cut + 8 <= file.size(); ++cut) {
        Bytes shorter(file.begin() + long(cut), file.end());
        os::MemoryIO io(shorter);
        EXPECT_THROW(os::Resources resources(&io), os::DamagedData) << "cut " << cut;
    }
}

} // namespace
