/*
 * Drives an in-memory stream through file-like calls and compares its bytes after each change.
 * Read, Write and Seek share one position, while WritePos takes its own offset and leaves that
 * position alone. Failures come back as negative error numbers, not through errno.
 */
#include "storage/MemoryIO.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Contents(const os::MemoryIO& io) {
    return std::string(io.GetData().begin(), io.GetData().end());
}

TEST(MemoryIO, ReadsAndWritesLikeAFile) {
    os::MemoryIO io("hello", 5);
    char buffer[8] = {};
    EXPECT_EQ(io.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "hel");
    EXPECT_EQ(io.Read(buffer, 8), 2) << "a short read at the end";
    EXPECT_EQ(io.Read(buffer, 8), 0);

    EXPECT_EQ(io.Seek(-2, SEEK_END), 3);
    // The write starts at 3: two bytes replace "lo" and the other five extend the data, so it ends
    // at 3 + 7 = 10.
    EXPECT_EQ(io.Write("LOWORLD", 7), 7);
    EXPECT_EQ(Contents(io), "helLOWORLD");
    EXPECT_EQ(io.Seek(0, SEEK_CUR), 10);

    EXPECT_EQ(io.WritePos(12, "!", 1), 1);
    // The explicit length 13 (10 + 2 + 1) keeps the embedded NULs; without it the string would end
    // after ten characters.
    EXPECT_EQ(Contents(io), std::string("helLOWORLD\0\0!", 13)) << "a hole reads as zeros";
    EXPECT_EQ(io.Seek(0, SEEK_CUR), 10) << "positional writes keep the position";
    EXPECT_EQ(io.ReadPos(100, buffer, 1), 0);
}

TEST(MemoryIO, RejectsBadPositions) {
    os::MemoryIO io;
    char byte = 0;
    EXPECT_EQ(io.Seek(-1, SEEK_SET), -EINVAL);
    EXPECT_EQ(io.Seek(0, 42), -EINVAL);
    EXPECT_EQ(io.ReadPos(-1, &byte, 1), -EINVAL);
    EXPECT_EQ(io.WritePos(-1, &byte, 1), -EINVAL);
    // Two bytes at INT64_MAX would end beyond the largest signed 64-bit offset, so the write must
    // be refused before the data grows.
    EXPECT_EQ(io.WritePos(INT64_MAX, &byte, 2), -EFBIG) << "an end past any size";
    EXPECT_EQ(io.GetSize(), 0);
}

TEST(MemoryIO, SetSizeCutsAndExtends) {
    os::MemoryIO io("abcdef", 6);
    EXPECT_EQ(io.SetSize(2), 0);
    EXPECT_EQ(Contents(io), "ab");
    EXPECT_EQ(io.SetSize(4), 0);
    EXPECT_EQ(Contents(io), std::string("ab\0\0", 4));
    EXPECT_EQ(io.SetSize(-1), -EINVAL);
}

} // namespace
