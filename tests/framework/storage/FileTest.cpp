/*
 * Checks os::File, an owner of one file descriptor, against real files in a temporary folder. Its
 * two ways of reporting errors are kept apart: a failed open throws os::FileError with errno and
 * path, while a failed transfer or seek on an open file returns minus errno. The other tests cover
 * the descriptor's life from close-on-exec to the destructor, transfers that must be complete, and
 * the mode of new files.
 */
#include "storage/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

// One open that must fail. The label becomes the test's name, so it has to be unique and made of
// letters and digits.
struct OpenFailure {
    const char* label;
    std::string leaf; // below the test folder
    int flags;
    int expectedErrno;
    // GoogleTest finds this friend by argument-dependent lookup and prints the label in place of
    // the struct's raw bytes.
    friend void PrintTo(const OpenFailure& c, std::ostream* out) { *out << c.label; }
};

class FileOpenErrors : public testing::TestWithParam<OpenFailure> {};

TEST_P(FileOpenErrors, ThrowsFileErrorWithErrnoAndPath) {
    TempFolder folder;
    WriteBytes(folder / "plain", "x");
    std::string path = folder / GetParam().leaf;
    try {
        os::File file(path, GetParam().flags);
        FAIL() << "opened " << path;
    } catch (const os::FileError& error) {
        EXPECT_EQ(error.GetError(), GetParam().expectedErrno);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        // The text for the errno must be in the message too, so that a log line can be understood
        // without looking up the number.
        EXPECT_NE(std::string(error.what()).find(std::strerror(GetParam().expectedErrno)),
                  std::string::npos)
            << error.what();
    }
}

// Running as root defeats permission bits, so every failure comes from the shape of the tree.
INSTANTIATE_TEST_SUITE_P(
    Storage, FileOpenErrors,
    testing::Values(OpenFailure{"Missing", "missing", O_RDONLY, ENOENT},
                    OpenFailure{"MissingFolder", "nothere/file", O_RDWR | O_CREAT, ENOENT},
                    OpenFailure{"ParentIsFile", "plain/child", O_RDONLY, ENOTDIR},
                    OpenFailure{"CreateUnderFile", "plain/child", O_RDWR | O_CREAT, ENOTDIR},
                    OpenFailure{"Exclusive", "plain", O_RDWR | O_CREAT | O_EXCL, EEXIST},
                    OpenFailure{"FolderForWriting", "", O_WRONLY, EISDIR}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(File, EveryDescriptorIsCloseOnExec) {
    TempFolder folder;
    WriteBytes(folder / "existing", "abc");
    // The truncating flags come last because they empty the file; the opens before them find its
    // three bytes.
    for (int flags : {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR | O_CREAT, O_WRONLY | O_TRUNC}) {
        os::File file(folder / "existing", flags);
        EXPECT_TRUE(IsCloseOnExec(file.GetFileDescriptor())) << "flags " << flags;
        // GetOpenFlags gives back just what the caller passed: a close-on-exec flag added on the
        // way would break this equality.
        EXPECT_EQ(file.GetOpenFlags(), flags);
    }
    os::File created(folder / "new", O_RDWR | O_CREAT);
    EXPECT_TRUE(IsCloseOnExec(created.GetFileDescriptor()));
}

TEST(File, DestructorClosesTheDescriptor) {
    TempFolder folder;
    int fd;
    {
        os::File file(folder / "f", O_RDWR | O_CREAT);
        // The bare number outlives the object. Nothing may be opened between the end of the block
        // and the fcntl below, as the kernel would hand out the same number again.
        fd = file.GetFileDescriptor();
    }
    // Cleared so that the EBADF checked below comes from this fcntl and not from an earlier call.
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(File, StreamAndPositionalTransfersMoveEverything) {
    TempFolder folder;
    os::File file(folder / "data", O_RDWR | O_CREAT);
    // Larger than a pipe buffer or a page so the loops run more than once where they can.
    std::vector<uint8_t> big(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < big.size(); ++i) {
        // The byte pattern repeats after 256 positions, so a block that lands at a wrong offset
        // shows up unless the shift is a multiple of 256.
        big[i] = uint8_t(i * 31);
    }
    ASSERT_EQ(file.Write(big.data(), big.size()), ssize_t(big.size()));
    EXPECT_EQ(file.GetSize(), off_t(big.size()));
    EXPECT_EQ(file.Seek(0, SEEK_CUR), off_t(big.size()));

    ASSERT_EQ(file.WritePos(5, "XYZ", 3), 3);
    // The position still stands at the end of the file, although the three bytes went to offset 5.
    EXPECT_EQ(file.Seek(0, SEEK_CUR), off_t(big.size())) << "WritePos moved the position";
    char three[3];
    ASSERT_EQ(file.ReadPos(5, three, 3), 3);
    EXPECT_EQ(std::string(three, 3), "XYZ");

    ASSERT_EQ(file.Seek(0, SEEK_SET), 0);
    // A hundred bytes more than the file holds: Read must stop at the end and return the shorter
    // count, not an error.
    std::vector<uint8_t> back(big.size() + 100);
    ASSERT_EQ(file.Read(back.data(), back.size()), ssize_t(big.size()));
    back.resize(big.size());
    // Brings the expected bytes in line with the positional write made above.
    big[5] = 'X', big[6] = 'Y', big[7] = 'Z';
    EXPECT_EQ(back, big);
    EXPECT_EQ(file.Read(back.data(), 1), 0) << "at the end";
    // Reading from beyond the end is no error either; it gives 0 like reading at the end.
    EXPECT_EQ(file.ReadPos(off_t(big.size()) + 10, back.data(), 1), 0);
    EXPECT_EQ(file.Flush(), 0);
}

TEST(File, FailedTransfersReturnMinusErrno) {
    TempFolder folder;
    WriteBytes(folder / "ro", "abc");
    // Opened without flags, which means read only, as the refused writes below show.
    os::File readOnly(folder / "ro");
    EXPECT_EQ(readOnly.Write("x", 1), -EBADF);
    EXPECT_EQ(readOnly.WritePos(0, "x", 1), -EBADF);
    // A position before the start is refused with the same negative convention, even though the
    // result is an offset and not a count.
    EXPECT_EQ(readOnly.Seek(-1, SEEK_SET), -EINVAL);
    EXPECT_EQ(ReadBytes(folder / "ro"), "abc");

    os::File writeOnly(folder / "ro", O_WRONLY);
    char byte;
    EXPECT_EQ(writeOnly.Read(&byte, 1), -EBADF);
    EXPECT_EQ(writeOnly.ReadPos(0, &byte, 1), -EBADF);
}

TEST(File, NewFilesGetTheModeLessTheUmask) {
    TempFolder folder;
    mode_t old = ::umask(027);
    { os::File file(folder / "masked", O_WRONLY | O_CREAT, 0666); }
    { os::File file(folder / "private", O_WRONLY | O_CREAT, 0600); }
    ::umask(old);
    // 0666 less 027 leaves 0640. The 0600 of the second file has no bits in common with the mask
    // and stays as it is.
    EXPECT_EQ(PermissionBits(folder / "masked"), 0640u);
    EXPECT_EQ(PermissionBits(folder / "private"), 0600u);
}

} // namespace
