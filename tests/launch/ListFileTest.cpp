#include "launch/ListFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "storage/File.h"
#include "storage/Settings.h"

namespace {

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
        for (size_t i = 0; i < values.size(); ++i)
            settings.SetString(key.c_str(), values[i], int(i));
    }
    settings.Save();
}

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
    EXPECT_EQ(raw.CountNames(), 11);
    os::type_code type;
    int count = 0;
    ASSERT_EQ(raw.GetNameInfo("0", &type, &count), os::OK);
    EXPECT_EQ(type, os::T_STRING);
    EXPECT_EQ(count, 3);
}

TEST_F(ListFileTest, WalkStopsAtTheFirstMissingOrEmptyName) {
    WriteRawList(home.Startup(),
                 {{"0", {"A", "/a", ""}}, {"1", {"B", "/b", ""}}, {"3", {"D", "/d", ""}}});
    ListFile list = ListFile::Load(ListKind::Startup);
    ASSERT_EQ(list.Walk().size(), 2u);
    EXPECT_EQ(list.Get(3).name, "D"); // still there for a reader of one key

    WriteRawList(home.Quick(), {{"0", {"", "/a", "x"}}, {"1", {"B", "/b", ""}}});
    EXPECT_TRUE(ListFile::Load(ListKind::QuickLaunch).Walk().empty());
}

TEST_F(ListFileTest, MissingValuesReadAsEmpty) {
    WriteRawList(home.Startup(), {{"0", {"OnlyAName"}}});
    LaunchEntry entry = ListFile::Load(ListKind::Startup).Get("0");
    EXPECT_EQ(entry, (LaunchEntry{"OnlyAName", "", ""}));
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Get("7"), LaunchEntry{});
}

TEST_F(ListFileTest, WalkReadsAtMostAThousandOfMoreSavedRows) {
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
    EXPECT_EQ(list.Walk(), (std::vector<LaunchEntry>{{"Alpha", "/a", ""}, {"Gamma", "/c", ""}}));
    EXPECT_EQ(list.GetKeys().size(), 2u);
    EXPECT_EQ(ReadFile(home.Startup()).find("RemovedBeta"), std::string::npos);
}

TEST_F(ListFileTest, SavingNoRowsLeavesAnEmptyContainer) {
    SaveList(ListKind::QuickLaunch, Entries(3));
    SaveList(ListKind::QuickLaunch, {});
    ListFile list = ListFile::Load(ListKind::QuickLaunch); // loads: a container, not nothing
    EXPECT_TRUE(list.Walk().empty());
    EXPECT_TRUE(list.GetKeys().empty());
}

TEST_F(ListFileTest, SaveCreatesEveryMissingFolderLevel) {
    std::string homeBelow = home.path + "/fresh/account"; // not even HOME exists yet
    setenv("HOME", homeBelow.c_str(), 1);
    mode_t oldMask = umask(022);
    SaveList(ListKind::Startup, Entries(1));
    umask(oldMask);
    struct stat info;
    ASSERT_EQ(stat((homeBelow + "/Settings").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_EQ(stat((homeBelow + "/Settings/Dawnrun/Dawnrun").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk().size(), 1u);
}

TEST_F(ListFileTest, OnlyADamagedListIsSetAside) {
    EXPECT_FALSE(SetAsideDamagedList(ListKind::Startup)) << "no file";
    SaveList(ListKind::Startup, Entries(1));
    EXPECT_FALSE(SetAsideDamagedList(ListKind::Startup)) << "a whole list";
    WriteFile(home.Startup(), "not a settings file");
    std::optional<os::String> aside = SetAsideDamagedList(ListKind::Startup);
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->str().rfind(home.Startup() + ".damaged-", 0), 0u) << aside->str();
    EXPECT_EQ(ReadFile(aside->str()), "not a settings file");
    EXPECT_EQ(access(home.Startup().c_str(), F_OK), -1);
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
    // A file size limit makes every write past it fail, as a full disk would.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit oldLimit;
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_ANY_THROW(SaveList(ListKind::Startup, Entries(500, "new")));
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_EQ(ReadFile(home.Startup()), before);
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk(), Entries(2, "old"));
    std::vector<std::string> left;
    for (const auto& file : std::filesystem::directory_iterator(home.Folder()))
        left.push_back(file.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Dawnrun"}) << "a temporary file was left behind";
}

TEST_F(ListFileTest, LoadReportsMissingAndDamagedFiles) {
    try {
        ListFile::Load(ListKind::Startup);
        ADD_FAILURE() << "a missing list loaded";
    } catch (const os::FileError& error) {
        EXPECT_EQ(error.GetError(), ENOENT);
    }
    std::filesystem::create_directories(home.Folder());
    WriteFile(home.Startup(), "this is not a settings file at all");
    EXPECT_THROW(ListFile::Load(ListKind::Startup), os::DamagedData);
}

TEST_F(ListFileTest, WithoutHomeNothingIsReadOrWritten) {
    unsetenv("HOME");
    EXPECT_FALSE(SettingsFolder());
    EXPECT_FALSE(ListFilePath(ListKind::QuickLaunch));
    EXPECT_THROW(ListFile::Load(ListKind::Startup), os::FileError);
    EXPECT_THROW(SaveList(ListKind::Startup, Entries(1)), os::FileError);
}

} // namespace
