/*
 * Runs os::WriteFileAtomically against real files and checks what is left on disk: bytes,
 * permission bits, links and the names in the folder. Each test works in its own TempFolder and
 * mostly saves through Write, which keeps the default privacy and link handling. Failures arrive
 * as os::FileError, whose errno-like code the tests compare. Listing the folder at the end is how
 * a leftover temporary would be noticed.
 */
#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "storage/File.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
    os::WriteFileAtomically(path, bytes.data(), bytes.size());
}

TEST(AtomicFile, NewFileGetsTheUsualModeAndNoTemporaryStays) {
    TempFolder folder;
    // The umask belongs to the whole process, so the old one is put back before any expectation
    // runs. A new file starts from 0666: 0666 without 022 is 0644, and without 027 it is 0640.
    mode_t old = ::umask(022);
    Write(folder / "list", "first");
    ::umask(027);
    Write(folder / "other", "x");
    ::umask(old);
    EXPECT_EQ(ReadBytes(folder / "list"), "first");
    EXPECT_EQ(PermissionBits(folder / "list"), 0644u);
    EXPECT_EQ(PermissionBits(folder / "other"), 0640u);
    // List() returns dot names too, so a temporary such as ".list.Abc123" left behind would make
    // this fail.
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"list", "other"}));
}

TEST(AtomicFile, TemporariesAbandonedByAKilledSaveAreRemovedLater) {
    // One that a save being written right now holds must stay; one a minute old is nobody's.
    TempFolder folder;
    Write(folder / "list", "first");
    WriteBytes(folder / ".list.Abc123", "abandoned");
    WriteBytes(folder / ".list.Def456", "being written");
    WriteBytes(folder / ".other.Ghi789", "another file's");
    // Access and modification time, both an hour back. ".list.Def456" keeps its fresh time and so
    // counts as in use; ".other.Ghi789" is aged as well, so that only its name can be what spares
    // it.
    timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / ".list.Abc123").c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / ".other.Ghi789").c_str(), old, 0), 0);
    Write(folder / "list", "second");
    EXPECT_EQ(folder.List(), (std::vector<std::string>{".list.Def456", ".other.Ghi789", "list"}));
}

TEST(AtomicFile, ReplacingKeepsPermissionsAndOpenReadersKeepTheOldBytes) {
    TempFolder folder;
    std::string path = folder / "list";
    WriteBytes(path, "old content");
    ::chmod(path.c_str(), 0751);
    // Opened before the save: the descriptor stays on the old inode while the path moves on to the
    // new one. Writing in place would show the new bytes here.
    os::File reader(path);

    Write(path, "new");
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(PermissionBits(path), 0751u);
    char buffer[32];
    ssize_t moved = reader.ReadPos(0, buffer, sizeof(buffer));
    // A failed read returns a negative count; clamped to 0 it gives an empty string and a plain
    // mismatch instead of a huge size.
    EXPECT_EQ(std::string(buffer, size_t(std::max<ssize_t>(moved, 0))), "old content");

    // Zero bytes are valid content: the file stays, empty.
    Write(path, "");
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(folder.List(), std::vector<std::string>{"list"});
}

TEST(AtomicFile, ASymbolicLinkStaysAndItsTargetIsReplaced) {
    TempFolder folder;
    WriteBytes(folder / "real", "old");
    ASSERT_EQ(::symlink("real", (folder / "link").c_str()), 0);
    Write(folder / "link", "new");
    struct stat info {};
    // lstat describes the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(::lstat((folder / "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(folder / "real"), "new");
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"link", "real"}));
}

// Asked to, the link itself gives way, even one that leads nowhere; what it led to stays.
TEST(AtomicFile, ALinkThatIsToGiveWayIsReplacedAndItsTargetKept) {
    TempFolder folder;
    WriteBytes(folder / "real", "old");
    // Set explicitly so that the target's bits differ from the expected 0600 whatever the umask
    // is.
    ASSERT_EQ(::chmod((folder / "real").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("real", (folder / "link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (folder / "dangling").c_str()), 0);
    for (const char* name : {"link", "dangling"}) {
        SCOPED_TRACE(name);
        os::WriteFileAtomically(folder / name, "new", 3, os::FilePrivacy::OwnerOnly,
                                os::LinkHandling::Replace);
        struct stat info {};
        ASSERT_EQ(::lstat((folder / name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u); // a new file: nothing of the old target's bits
        EXPECT_EQ(ReadBytes(folder / name), "new");
    }
    EXPECT_EQ(ReadBytes(folder / "real"), "old");
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    std::string path = folder / "list";
    WriteBytes(path, "precious");
    // The file size limit makes the write fail even for root. It is set in a child so this
    // process keeps its limits.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips destructors and exit handlers, so it neither
    // cleans up the parent's folder nor runs on into the other tests.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes cannot fit under a limit of 16, so the write fails part way with EFBIG. That
        // needs SIGXFSZ ignored, as its default action kills the process.
        struct rlimit limit = {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(4096, 'n');
        try {
            os::WriteFileAtomically(path, big.data(), big.size());
        } catch (const os::FileError& error) {
            ::_exit(error.GetError() == EFBIG ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit; a child ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error reported, 2: another errno";
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_EQ(folder.List(), std::vector<std::string>{"list"});
}

TEST(AtomicFile, UnwritablePlacesThrowWithErrno) {
    TempFolder folder;
    WriteBytes(folder / "plain", "x");
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0777), 0);
    WriteBytes(folder / "dir/inside", "x");
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{folder / "missing/list", ENOENT},
                          Case{folder / "plain/list", ENOTDIR}, Case{folder / "dir", EISDIR}}) {
        try {
            Write(c.path, "data");
            ADD_FAILURE() << "wrote " << c.path;
        } catch (const os::FileError& error) {
            EXPECT_EQ(error.GetError(), c.error) << c.path << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos);
        }
    }
    // List() names only the top level, so the file inside "dir" is checked separately.
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"dir", "plain"}));
    EXPECT_EQ(ReadBytes(folder / "dir/inside"), "x");
}

TEST(AtomicFile, WhatIsNoRegularFileIsNeverReplaced) {
    TempFolder folder;
    // A plain open of a fifo for writing waits for a reader, so code that opened the target would
    // hang here.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "to-device").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (folder / "dangling").c_str()), 0);
    struct Case {
        std::string leaf;
        int error;
    };
    // By default a link is followed, so the dangling one fails with ENOENT for its absent target
    // and stays a link.
    for (const Case& c : {Case{"fifo", os::E_NOT_REGULAR_FILE},
                          Case{"to-device", os::E_NOT_REGULAR_FILE}, Case{"dangling", ENOENT}}) {
        try {
            Write(folder / c.leaf, "data");
            ADD_FAILURE() << "wrote " << c.leaf;
        } catch (const os::FileError& error) {
            EXPECT_EQ(error.GetError(), c.error) << c.leaf << ": " << error.what();
        }
    }
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"dangling", "fifo", "to-device"}));
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(AtomicFile, APrivateFileIsTheOwnersAloneWhateverTheUmask) {
    TempFolder folder;
    // With no umask to help, the 0600 must come from the requested privacy.
    mode_t old = ::umask(0);
    os::WriteFileAtomically(folder / "new", "x", 1, os::FilePrivacy::Private);
    ::umask(old);
    EXPECT_EQ(PermissionBits(folder / "new"), 0600u);
    WriteBytes(folder / "shared", "x");
    ::chmod((folder / "shared").c_str(), 0666);
    os::WriteFileAtomically(folder / "shared", "y", 1, os::FilePrivacy::Private);
    // An existing file is not narrowed to 0600: 0666 loses only the write bits of group and
    // others, 022, which leaves 0644.
    EXPECT_EQ(PermissionBits(folder / "shared"), 0644u) << "others may read it still, not write";
}

} // namespace
