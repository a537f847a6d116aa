/*
 * Checks two links between numbers and files: an image id that is registered for a path and opened
 * later, and an open descriptor that is turned back into its path. Both run on real files in a
 * TempFolder. The two calls report failure differently: open_image_file returns -1 and sets errno,
 * while get_directory_path returns the negative error number itself.
 */
#include "storage/ImageFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

TEST(ImageFile, RegisteredImagesOpenReadOnlyAndCloseOnExec) {
    TempFolder folder;
    WriteBytes(folder / "lib.so", "ELF");
    os::image_id first = os::register_image(folder / "lib.so");
    // other.so is never written, yet it gets an id: registering does not need the file to exist,
    // and only the open further down fails.
    os::image_id second = os::register_image(folder / "other.so");
    EXPECT_GE(first, 1);
    EXPECT_GT(second, first);

    int fd = os::open_image_file(first);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(IsCloseOnExec(fd));
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    char bytes[4] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof(bytes)), 3);
    ::close(fd);

    // errno is cleared before each failing call, so that a value left by an earlier call cannot
    // satisfy the check.
    errno = 0;
    EXPECT_EQ(os::open_image_file(second), -1) << "the file does not exist";
    EXPECT_EQ(errno, ENOENT);

    os::unregister_image(first);
    errno = 0;
    EXPECT_EQ(os::open_image_file(first), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(os::open_image_file(0), -1);
    EXPECT_EQ(errno, EINVAL);
    os::unregister_image(second);
}

TEST(ImageFile, DirectoryPathNamesTheOpenFile) {
    TempFolder folder;
    std::string path = folder / "plugin.so";
    WriteBytes(path, "x");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    char buffer[4096];
    ASSERT_EQ(os::get_directory_path(fd, buffer, sizeof(buffer)), 0);
    // The folder may sit below a symbolic link (a TMPDIR); the kernel names the real path.
    char* real = ::realpath(path.c_str(), nullptr);
    EXPECT_EQ(std::string(buffer), real);

    // Exactly the path plus its NUL fits; one byte less does not.
    size_t length = std::strlen(real);
    std::vector<char> exact(length + 1, '#');
    EXPECT_EQ(os::get_directory_path(fd, exact.data(), exact.size()), 0);
    EXPECT_EQ(std::string(exact.data()), real);
    std::vector<char> tight(length, '#');
    EXPECT_EQ(os::get_directory_path(fd, tight.data(), tight.size()), -ERANGE);
    EXPECT_EQ(os::get_directory_path(fd, buffer, 0), -ERANGE);
    ::free(real);

    ::close(fd);
    // fd still holds the old number, but nothing has opened a file since the close, so it names no
    // descriptor.
    EXPECT_EQ(os::get_directory_path(fd, buffer, sizeof(buffer)), -EBADF);
    EXPECT_EQ(os::get_directory_path(-1, buffer, sizeof(buffer)), -EBADF);
}

} // namespace
