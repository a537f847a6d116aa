/*
 * Tests a settings container that is filled in memory, saved to a stream and loaded from it again.
 * Save on a file replaces it by its path, so readers see the old or the new content whole, and a
 * failed save keeps the old one. Load accepts an empty stream as an empty container and throws
 * DamagedData for bytes that are not one complete container. The tests give each Settings a newly
 * created stream and do not delete it themselves.
 */
#include "storage/Settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "storage/File.h"
#include "storage/MemoryIO.h"

namespace {

// A list as the launch lists store it: fields "0", "1", ... of name, path, parameter.
void FillList(os::Settings& settings, int entries) {
    // The indexes go up from 0 because SetString can replace a value or append the next one, but
    // cannot leave a gap.
    for (int i = 0; i < entries; ++i) {
        std::string key = std::to_string(i);
        settings.SetString(key.c_str(), "Name " + key, 0);
        settings.SetString(key.c_str(), "/usr/bin/prog" + key, 1);
        settings.SetString(key.c_str(), "--flag " + key, 2);
    }
}

// Returns the saved bytes and also leaves the file "list" in the folder; several tests use it as
// their starting file.
std::string SavedList(const TempFolder& folder, int entries) {
    std::string path = folder / "list";
    os::Settings settings(new os::File(path, O_RDWR | O_CREAT));
    FillList(settings, entries);
    settings.Save();
    return ReadBytes(path);
}

TEST(Settings, RoundTripThroughAFile) {
    TempFolder folder;
    std::string path = folder / "Dawnrun";
    {
        os::Settings settings(new os::File(path, O_RDWR | O_CREAT));
        FillList(settings, 12);
        settings.GetMessage().AddInt32("other", 7);
        settings.Save();
    }
    os::Settings loaded(new os::File(path));
    loaded.Load();
    EXPECT_EQ(loaded.GetString("10", "", 0), "Name 10");
    EXPECT_EQ(loaded.GetString("11", "", 2), "--flag 11");
    int32_t other = 0;
    EXPECT_EQ(loaded.GetMessage().FindInt32("other", &other), os::OK);
    EXPECT_EQ(other, 7);
    // Twelve list entries plus "other" make 13 names. The three strings of an entry are values of
    // one name and do not count separately.
    EXPECT_EQ(loaded.GetMessage().CountNames(), 13);
}

TEST(Settings, GetStringFallsBackToTheDefault) {
    os::Settings settings(new os::MemoryIO());
    settings.SetString("0", "name");
    settings.GetMessage().AddInt32("number", 1);
    EXPECT_EQ(settings.GetString("0", "dflt", 0), "name");
    EXPECT_EQ(settings.GetString("0", "dflt", 1), "dflt") << "index past the values";
    EXPECT_EQ(settings.GetString("0", "dflt", -1), "dflt");
    EXPECT_EQ(settings.GetString("1", "dflt", 0), "dflt") << "no such field";
    EXPECT_EQ(settings.GetString("number", "dflt", 0), "dflt") << "another type";
    EXPECT_EQ(settings.GetString("1"), "");
}

TEST(Settings, SetStringReplacesOrAppendsOnly) {
    os::Settings settings(new os::MemoryIO());
    EXPECT_EQ(settings.SetString("0", "a", 0), os::OK);
    EXPECT_EQ(settings.SetString("0", "b", 1), os::OK);
    EXPECT_EQ(settings.SetString("0", "A", 0), os::OK);
    // The field has two values here, so index 2 would append and 3 would leave a gap.
    EXPECT_EQ(settings.SetString("0", "x", 3), os::E_BAD_INDEX);
    settings.GetMessage().AddInt32("number", 1);
    EXPECT_EQ(settings.SetString("number", "x", 0), os::E_BAD_TYPE);
    EXPECT_EQ(settings.GetString("0", "", 0), "A");
    EXPECT_EQ(settings.GetString("0", "", 1), "b");
}

TEST(Settings, EveryTruncationOfAValidFileIsDamage) {
    TempFolder folder;
    std::string bytes = SavedList(folder, 3);
    ASSERT_GT(bytes.size(), 20u);
    // Starts at 1 because length 0 is an empty stream, which is valid and loads as an empty
    // container.
    for (size_t length = 1; length < bytes.size(); ++length) {
        os::Settings settings(new os::MemoryIO(bytes.data(), length));
        settings.SetString("kept", "yes");
        EXPECT_THROW(settings.Load(), os::DamagedData) << "length " << length;
        EXPECT_EQ(settings.GetString("kept"), "yes") << "a failed load keeps the content";
    }
}

TEST(Settings, ForeignBytesAreDamage) {
    TempFolder folder;
    std::string valid = SavedList(folder, 1);
    // The last input is a complete container with one extra byte, so trailing data must be refused
    // too.
    for (const std::string& bytes :
         {std::string("not a settings file at all"), std::string(4096, '\xff'), valid + "x"}) {
        os::Settings settings(new os::MemoryIO(bytes.data(), bytes.size()));
        EXPECT_THROW(settings.Load(), os::DamagedData);
    }
}

TEST(Settings, AnEmptyFileLoadsAsAnEmptyContainer) {
    TempFolder folder;
    WriteBytes(folder / "empty", "");
    os::Settings settings(new os::File(folder / "empty"));
    // Load must drop this value, since it replaces the content and does not merge into it.
    settings.SetString("0", "stale");
    settings.Load();
    EXPECT_TRUE(settings.GetMessage().IsEmpty());
    EXPECT_EQ(settings.GetString("0", "none"), "none");
}

TEST(Settings, LoadingUnreadableStreamsThrowsFileError) {
    TempFolder folder;
    // Saving works without read access. The stream then refers to the new file but is still
    // write-only, so loading through it fails.
    os::Settings writeOnly(new os::File(folder / "w", O_WRONLY | O_CREAT));
    writeOnly.Save();
    EXPECT_THROW(writeOnly.Load(), os::FileError) << "the stream follows the same flags";
    os::Settings none(nullptr);
    EXPECT_THROW(none.Load(), os::FileError);
    EXPECT_THROW(none.Save(), os::FileError);
}

// The list writer: a read-write handle keeps the old file open while the container, built
// over a second, read-only handle, saves.
TEST(Settings, SaveReplacesTheFileByItsPathAndFollowsIt) {
    TempFolder folder;
    std::string path = folder / "Dawnrun";
    std::string old = SavedList(folder, 5);
    ::rename((folder / "list").c_str(), path.c_str());
    ::chmod(path.c_str(), 0640);

    os::File keepOpen(path, O_CREAT | O_RDWR);
    // Saving through a read-only handle can work because the file is replaced by its path, not
    // written through this descriptor. The pointer stays usable below because settings is still
    // alive.
    os::File* stream = new os::File(path, O_RDONLY);
    os::Settings settings(stream);
    FillList(settings, 2);
    settings.Save();

    EXPECT_EQ(folder.List(), std::vector<std::string>{"Dawnrun"}) << "no temporary stays";
    EXPECT_EQ(PermissionBits(path), 0640u);
    EXPECT_TRUE(IsCloseOnExec(stream->GetFileDescriptor()));
    // The same stream object now reads the new file, although it was opened on the old one.
    settings.Load();
    EXPECT_EQ(settings.GetMessage().CountNames(), 2) << "Load sees what was saved";

    os::Settings reader(new os::File(path));
    reader.Load();
    EXPECT_EQ(reader.GetMessage().CountNames(), 2) << "removed entries are gone";
    EXPECT_EQ(reader.GetString("1", "", 1), "/usr/bin/prog1");
    // The old file has lost its name but lives on while this handle is open, with its five entries
    // and its old size.
    EXPECT_EQ(keepOpen.GetSize(), off_t(old.size())) << "the writer's handle keeps the old file";
}

TEST(Settings, AnEmptyContainerSavesAndLoadsEmpty) {
    TempFolder folder;
    SavedList(folder, 3);
    os::Settings settings(new os::File(folder / "list"));
    settings.Save();
    os::Settings reader(new os::File(folder / "list"));
    reader.Load();
    EXPECT_TRUE(reader.GetMessage().IsEmpty());
    EXPECT_GT(ReadBytes(folder / "list").size(), 0u) << "an existing, empty container";
}

TEST(Settings, AFailedSaveLeavesTheOldBytes) {
    TempFolder folder;
    std::string old = SavedList(folder, 1);
    // The limit applies to a whole process, so a child takes it and reports the result through its
    // exit status. It leaves by _exit, so neither destructors nor gtest's own ending run a second
    // time there.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit fails the write even for root; set in a child only.
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is the size of the one-entry file, which 100 entries must exceed. With SIGXFSZ
        // ignored, the write fails with EFBIG instead of the signal ending the child.
        struct rlimit limit = {rlim_t(old.size()), rlim_t(old.size())};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        os::Settings settings(new os::File(folder / "list"));
        FillList(settings, 100);
        try {
            settings.Save();
        } catch (const os::FileError& error) {
            ::_exit(error.GetError() == EFBIG ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error reported, 2: another errno";
    EXPECT_EQ(ReadBytes(folder / "list"), old);
    // The failed save must also remove whatever it had begun to write beside the list.
    EXPECT_EQ(folder.List(), std::vector<std::string>{"list"});
}

TEST(Settings, ReadersOverlappingSavesSeeAWholeList) {
    TempFolder folder;
    std::string path = folder / "list";
    SavedList(folder, 1);
    constexpr int kRounds = 25;
    // Each round uses a new Settings and a new handle, so the two threads share only the path. The
    // lambda captures by reference, so both threads must be joined before the test returns.
    auto writer = [&](int entries) {
        for (int round = 0; round < kRounds; ++round) {
            os::Settings settings(new os::File(path));
            FillList(settings, entries);
            settings.Save();
        }
    };
    std::thread small(writer, 2);
    std::thread large(writer, 300);
    int damaged = 0;
    for (int round = 0; round < kRounds; ++round) {
        os::Settings reader(new os::File(path));
        try {
            reader.Load();
            int count = reader.GetMessage().CountNames();
            // One entry comes from the initial file, 2 and 300 from the two writers. Any other
            // count would be a mixture.
            EXPECT_TRUE(count == 1 || count == 2 || count == 300) << count;
        } catch (const os::DamagedData&) {
            ++damaged;
        }
    }
    // The folder is listed only after both joins, because a save still running could have a
    // temporary file there.
    small.join();
    large.join();
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(folder.List(), std::vector<std::string>{"list"});
}

TEST(Settings, SaveToMemoryRewritesFromTheStart) {
    TempFolder folder;
    std::string longer = SavedList(folder, 4);
    auto* memory = new os::MemoryIO(std::vector<uint8_t>(longer.begin(), longer.end()));
    os::Settings settings(memory);
    settings.Load();
    // Needed because FillList with one entry would only replace "0" and leave "1" to "3" in place.
    settings.GetMessage().MakeEmpty();
    FillList(settings, 1);
    // Moves the position to the end on purpose: Save must go back to the start by itself and cut
    // the data to the new length.
    memory->Seek(0, SEEK_END);
    settings.Save();
    std::string expected = SavedList(folder, 1);
    EXPECT_EQ(std::string(memory->GetData().begin(), memory->GetData().end()), expected)
        << "the longer old bytes must not trail the new ones";
}

} // namespace
