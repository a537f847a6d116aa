/*
 * Checks how launch lists are laid out on disk, and how loading and saving behave when the file,
 * its folder or HOME is unusual. Most tests save a list or write raw fields into a temporary home,
 * then load it back through ListFile or look at the raw fields, bytes and permission bits. Reading
 * and writing around the list code lets the tests build files that SaveList would not write and
 * see what Walk and Get leave out. Several tests change state of the whole process, such as HOME,
 * the umask or the file size limit, so they can't share a process with others running at the same
 * time.
 */
#include "launch/ListFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "TestSupport.h"
#include "storage/File.h"
#include "storage/Settings.h"

namespace {

// Entry i gets its number in the name and in the parameter, while the path is the same for all.
// Entries(11) ends with "entry10", "/bin/entry", "-n 10".
std::vector<LaunchEntry> Entries(int count, const std::string& prefix = "entry") {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(
            {prefix + std::to_string(i), "/bin/" + prefix, "-n " + std::to_string(i)});
    return entries;
}

// Writes fields as given, bypassing SaveList, to build lists the editors never write.
void WriteRawList(const std::string& path,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& fields) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    os::File(path, O_CREAT | O_RDWR);
    os::Settings settings(new os::File(path, O_RDONLY));
    for (const auto& [key, values] : fields) {
        // A value's place in the vector becomes its index under the key: 0 is the name, 1 the
        // path, 2 the parameter, and later ones are options. A shorter vector leaves the remaining
        // values missing, not empty.
        for (size_t i = 0; i < values.size(); ++i)
            settings.SetString(key.c_str(), values[i], int(i));
    }
    settings.Save();
}

// Goes through Settings and not ListFile, so the stored layout is checked independently of the
// code that interprets it.
os::Message LoadRaw(const std::string& path) {
    os::Settings settings(new os::File(path, O_RDONLY));
    settings.Load();
    return settings.GetMessage();
}

class ListFileTest : public testing::Test {
protected:
    TempHome home;
};

TEST_F(ListFileTest, PathsFollowHome) {
    EXPECT_EQ(SettingsFolder()->str(), home.Folder());
    EXPECT_EQ(ListFilePath(ListKind::Startup)->str(), home.Startup());
    EXPECT_EQ(ListFilePath(ListKind::QuickLaunch)->str(), home.Quick());
    // Keys are plain decimal positions without padding, so "10" would sort before "2" as text;
    // readers have to count through the positions.
    EXPECT_EQ(EntryKey(0), "0");
    EXPECT_EQ(EntryKey(10), "10");
    EXPECT_EQ(EntryKey(999), "999");
}

TEST_F(ListFileTest, SaveStoresEachEntryUnderItsPositionWithThreeStrings) {
    SaveList(ListKind::QuickLaunch, Entries(11));
    os::Message raw = LoadRaw(home.Quick());
    os::String value;
    EXPECT_EQ(raw.FindString("10", &value, 0), os::OK);
    EXPECT_EQ(value, "entry10");
    EXPECT_EQ(raw.FindString("10", &value, 1), os::OK);
    EXPECT_EQ(value, "/bin/entry");
    EXPECT_EQ(raw.FindString("10", &value, 2), os::OK);
    EXPECT_EQ(value, "-n 10");
    // Eleven names for eleven rows: the file holds no further field, such as a row count.
    EXPECT_EQ(raw.CountNames(), 11);
    os::type_code type;
    int count = 0;
    ASSERT_EQ(raw.GetNameInfo("0", &type, &count), os::OK);
    EXPECT_EQ(type, os::T_STRING);
    // The parameter is stored even when empty, and an entry without options adds no fourth value.
    EXPECT_EQ(count, 3);
}

TEST_F(ListFileTest, WalkStopsAtTheFirstMissingOrEmptyName) {
    WriteRawList(home.Startup(),
                 {{"0", {"A", "/a", ""}}, {"1", {"B", "/b", ""}}, {"3", {"D", "/d", ""}}});
    // Keys 0, 1 and 3 are present, so the walk ends at the missing 2 and returns two entries.
    ListFile list = ListFile::Load(ListKind::Startup);
    ASSERT_EQ(list.Walk().size(), 2u);
    EXPECT_EQ(list.Get(3).name, "D"); // still there for a reader of one key

    // The empty name under "0" ends the walk at once, although "1" holds a complete entry.
    WriteRawList(home.Quick(), {{"0", {"", "/a", "x"}}, {"1", {"B", "/b", ""}}});
    EXPECT_TRUE(ListFile::Load(ListKind::QuickLaunch).Walk().empty());
}

TEST_F(ListFileTest, MissingValuesReadAsEmpty) {
    WriteRawList(home.Startup(), {{"0", {"OnlyAName"}}});
    LaunchEntry entry = ListFile::Load(ListKind::Startup).Get("0");
    EXPECT_EQ(entry, (LaunchEntry{"OnlyAName", "", ""}));
    // A key that isn't there gives a default entry and no exception, so a caller of Get can't tell
    // it from an entry whose values are all empty.
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Get("7"), LaunchEntry{});
}

TEST_F(ListFileTest, WalkReadsAtMostAThousandOfMoreSavedRows) {
    // 1001 rows take the keys 0 to 1000. Saving has no limit at this size, but Walk returns the
    // first 1000, ending with key 999.
    SaveList(ListKind::Startup, Entries(1001));
    ListFile list = ListFile::Load(ListKind::Startup);
    EXPECT_EQ(list.Get(1000).name, "entry1000"); // every row was written
    std::vector<LaunchEntry> walked = list.Walk();
    ASSERT_EQ(walked.size(), size_t(MAX_LIST_ENTRIES));
    EXPECT_EQ(walked.back().name, "entry999");
}

TEST_F(ListFileTest, SavingReplacesTheWholeFile) {
    SaveList(ListKind::Startup,
             {{"Alpha", "/a", ""}, {"RemovedBeta", "/b", "p"}, {"Gamma", "/c", ""}});
    SaveList(ListKind::Startup, {{"Alpha", "/a", ""}, {"Gamma", "/c", ""}});
    ListFile list = ListFile::Load(ListKind::Startup);
    // Gamma moves up from key "2" to "1". The key count below shows that its old key is gone too
    // and not merely hidden from Walk.
    EXPECT_EQ(list.Walk(), (std::vector<LaunchEntry>{{"Alpha", "/a", ""}, {"Gamma", "/c", ""}}));
    EXPECT_EQ(list.GetKeys().size(), 2u);
    // Searching the raw bytes proves that the removed name isn't left anywhere in the file, not
    // even outside the fields.
    EXPECT_EQ(ReadFile(home.Startup()).find("RemovedBeta"), std::string::npos);
}

TEST_F(ListFileTest, SavingNoRowsLeavesAnEmptyContainer) {
    SaveList(ListKind::QuickLaunch, Entries(3));
    SaveList(ListKind::QuickLaunch, {});
    ListFile list = ListFile::Load(ListKind::QuickLaunch); // loads: a container, not nothing
    EXPECT_TRUE(list.Walk().empty());
    EXPECT_TRUE(list.GetKeys().empty());
}

TEST_F(ListFileTest, SaveCreatesTheLevelsBelowHomeForItsOwnerAloneWhateverTheUmask) {
    // With 0, modes that leaned on the umask would be too open. With 0277, a folder asked for as
    // 0700 would come out as 0500, and its owner could make nothing in it. Hence the modes must be
    // set apart from the umask.
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        std::filesystem::remove_all(home.path + "/Settings");
        mode_t oldMask = umask(mask);
        SaveList(ListKind::Startup, Entries(1));
        // The umask belongs to the whole process, so it is put back before the checks can create
        // or report anything.
        umask(oldMask);
        for (const std::string& folder : {home.path + "/Settings", home.Folder()})
            EXPECT_EQ(PermissionBits(folder), 0700u) << folder << " umask " << mask;
        EXPECT_EQ(PermissionBits(home.Startup()), 0600u) << "umask " << mask;
        EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk().size(), 1u);
    }
}

TEST_F(ListFileTest, AnExistingListKeepsItsModeButNotWriteAccessForOthers) {
    struct Case {
        mode_t before, after;
    };
    // Saving clears the write bits of group and others (022) and keeps the rest: 0666 becomes 0644
    // and 0620 becomes 0600, while 0644 and 0640 have nothing to lose.
    for (const Case& c : {Case{0644, 0644}, Case{0640, 0640}, Case{0666, 0644}, Case{0620, 0600}}) {
        SaveList(ListKind::Startup, Entries(1));
        chmod(home.Startup().c_str(), c.before);
        SaveList(ListKind::Startup, Entries(2));
        EXPECT_EQ(PermissionBits(home.Startup()), c.after) << std::oct << c.before;
    }
}

TEST_F(ListFileTest, AHomeThatIsMissingOrEmptyGetsNoFoldersMade) {
    // Two levels are missing here, and neither may be made: SaveList creates folders below HOME,
    // not HOME itself or its parents.
    const std::string missing = home.path + "/fresh/account";
    setenv("HOME", missing.c_str(), 1);
    EXPECT_THROW(SaveList(ListKind::Startup, Entries(1)), os::FileError);
    EXPECT_FALSE(std::filesystem::exists(home.path + "/fresh"));
    // An empty HOME names no folder: taken as it is, the lists would land in /Settings.
    setenv("HOME", "", 1);
    EXPECT_FALSE(SettingsFolder());
    EXPECT_THROW(SaveList(ListKind::Startup, Entries(1)), os::FileError);
    EXPECT_THROW(ListFile::Load(ListKind::Startup), os::FileError);
}

TEST_F(ListFileTest, FailedSaveThrowsAndChangesNothing) {
    // A regular file where the settings folder should go: no level can be made below it.
    WriteFile(home.path + "/Settings", "not a folder");
    EXPECT_THROW(SaveList(ListKind::Startup, Entries(2)), os::FileError);
    EXPECT_EQ(ReadFile(home.path + "/Settings"), "not a folder");
}

TEST_F(ListFileTest, SaveThatCannotBeWrittenOutKeepsTheOldList) {
    SaveList(ListKind::Startup, Entries(2, "old"));
    std::string before = ReadFile(home.Startup());
    {
        // 500 entries can't fit in 64 bytes, so writing fails partway through. The limit is
        // confined to this block so that it doesn't affect the checks after it.
        FileSizeLimit limit(64);
        EXPECT_ANY_THROW(SaveList(ListKind::Startup, Entries(500, "new")));
    }

    EXPECT_EQ(ReadFile(home.Startup()), before);
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk(), Entries(2, "old"));
    std::vector<std::string> left;
    for (const auto& file : std::filesystem::directory_iterator(home.Folder()))
        left.push_back(file.path().filename());
    // A directory is listed in no fixed order. What may remain is the lock file and the list
    // itself.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".lock", "Dawnrun"}))
        << "a temporary file was left behind";
}

TEST_F(ListFileTest, LoadReportsMissingAndDamagedFiles) {
    try {
        ListFile::Load(ListKind::Startup);
        ADD_FAILURE() << "a missing list loaded";
    } catch (const os::FileError& error) {
        // ENOENT lets a caller tell a list that was never saved from one that can't be read.
        // Damage has a type of its own, DamagedData, because ChangeList may set such a file aside
        // but must not touch one it failed to read.
        EXPECT_EQ(error.GetError(), ENOENT);
    }
    std::filesystem::create_directories(home.Folder());
    WriteFile(home.Startup(), "this is not a settings file at all");
    EXPECT_THROW(ListFile::Load(ListKind::Startup), os::DamagedData);
}

TEST_F(ListFileTest, WhatIsNoRegularFileReadsAsUnreadableWithoutBlocking) {
    std::filesystem::create_directories(home.Folder());
    ASSERT_EQ(mkfifo(home.Startup().c_str(), 0600), 0);
    // A reader stuck in open() on the FIFO would be let go by a writer opening it.
    auto load = std::async(std::launch::async, [] {
        try {
            ListFile::Load(ListKind::Startup);
            return 0;
        } catch (const os::FileError& error) {
            return error.GetError();
        }
    });
    // Loading takes place in another thread because opening a FIFO for reading normally waits
    // until a writer comes, which would hang the whole test run.
    if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the reader blocked on a FIFO";
        // Without this, get() below would wait for the stuck thread for good.
        os::File(home.Startup(), O_WRONLY);
    }
    EXPECT_EQ(load.get(), os::E_NOT_REGULAR_FILE);
    std::filesystem::remove(home.Startup());
    std::filesystem::create_directory(home.Startup());
    EXPECT_THROW(ListFile::Load(ListKind::Startup), os::FileError);
}

TEST_F(ListFileTest, AFileLargerThanAnyListIsDamagedAndNotRead) {
    std::filesystem::create_directories(home.Folder());
    SaveList(ListKind::Startup, Entries(1));
    // One byte past the limit is enough. The file grows by zero bytes after a valid list, so its
    // beginning alone doesn't give the damage away.
    std::filesystem::resize_file(home.Startup(), MAX_LIST_FILE_BYTES + 1);
    EXPECT_THROW(ListFile::Load(ListKind::Startup), os::DamagedData);
}

TEST_F(ListFileTest, StoredEntriesKeepTheValuesAfterTheParameter) {
    WriteRawList(home.Startup(), {{"0", {"A", "/a", "", "wait=net"}}, {"1", {"B", "/b", "-x"}}});
    std::vector<StoredEntry> stored = ListFile::Load(ListKind::Startup).WalkStored();
    ASSERT_EQ(stored.size(), 2u);
    // A value this version does not know reads as an option it keeps as it is.
    const EntryOptions kept = ReadOptions({"wait=net"});
    EXPECT_EQ(stored[0].Launch(), (LaunchEntry{"A", "/a", "", kept}));
    // The new launch data names no options, yet "wait=net" must survive: SetLaunch replaces name,
    // path and parameter and leaves the later values alone.
    stored[0].SetLaunch({"A2", "/a2", "-y"});
    os::Message content;
    // The key is given at the time of writing, so an entry read from "0" can be stored under "5";
    // this is what lets entries change places.
    stored[0].Write(&content, "5");
    os::String extra;
    EXPECT_EQ(content.FindString("5", &extra, 3), os::OK);
    EXPECT_EQ(extra, "wait=net");
    EXPECT_EQ(ListFile(content).Get("5"), (LaunchEntry{"A2", "/a2", "-y", kept}));
}

TEST_F(ListFileTest, WithoutHomeNothingIsReadOrWritten) {
    unsetenv("HOME");
    EXPECT_FALSE(SettingsFolder());
    EXPECT_FALSE(ListFilePath(ListKind::QuickLaunch));
    EXPECT_THROW(ListFile::Load(ListKind::Startup), os::FileError);
    EXPECT_THROW(SaveList(ListKind::Startup, Entries(1)), os::FileError);
}

} // namespace
