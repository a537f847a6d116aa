// Changing a list under the writers' lock: what a change keeps, what it refuses, and that
// writers at once lose nothing.
#include "launch/ListChange.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/ListChangeLock.h"
#include "launch/ListTrust.h"
#include "launch/StartupRun.h"
#include "storage/AtomicFile.h"
#include "storage/File.h"

namespace {

// The two sets differ in what happens to a damaged list: with the first, ChangeList sets the file
// aside as a kept copy and goes on from an empty list; with the second, it throws ListRefused and
// leaves the file alone.
const ChangeRules EDITOR_RULES{true, false};
const ChangeRules STRICT_RULES{false, true};

// Adds an entry at the end, so "A" becomes the program "/bin/A". The true it returns tells
// ChangeList that there is something to save.
bool Append(std::vector<StoredEntry>& entries, const std::string& name) {
    entries.emplace_back(LaunchEntry{name, "/bin/" + name, ""});
    return true;
}

// Loads the list from disk on each call, so the tests compare what was saved and not what a writer
// held in memory.
std::vector<std::string> Names(ListKind kind) {
    std::vector<std::string> names;
    for (const LaunchEntry& entry : ListFile::Load(kind).Walk())
        names.push_back(entry.name.str());
    return names;
}

// Writes a message as the list file without going through ChangeList, so that a test can put in
// values and fields no LaunchEntry would produce. The folder must exist before the file can be
// written.
void WriteContent(const std::string& path, const os::Message& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint8_t> bytes = content.Flatten();
    os::WriteFileAtomically(path, bytes.data(), bytes.size());
}

class ListChangeTest : public testing::Test {
protected:
    TempHome home;
};

TEST_F(ListChangeTest, AMoveKeepsValuesAndFieldsTheWriterDoesNotKnow) {
    os::Message content;
    // The fourth value stands where options are stored, but is not one that is understood.
    for (const char* value : {"A", "/a", "", "after=network"})
        content.AddString("0", value);
    for (const char* value : {"B", "/b", "-b"})
        content.AddString("1", value);
    // A field beside the entries, which belongs to none of them and must survive the save as well.
    content.AddInt32("version", 3);
    WriteContent(home.Startup(), content);
    ChangeList(ListKind::Startup, STRICT_RULES, [](std::vector<StoredEntry>& entries) {
        // Swaps whole stored entries, so the values beyond the first three travel with them:
        // "after=network" moves from entry 0 to entry 1.
        std::swap(entries[0], entries[1]);
        return true;
    });
    ListFile after = ListFile::Load(ListKind::Startup);
    EXPECT_EQ(after.Get(1), (LaunchEntry{"A", "/a", "", ReadOptions({"after=network"})}));
    os::String option;
    // Index 3 is the first place after name, path and parameter.
    EXPECT_EQ(after.GetContent().FindString("1", &option, 3), os::OK);
    EXPECT_EQ(option, "after=network");
    int32_t version = 0;
    EXPECT_EQ(after.GetContent().FindInt32("version", &version), os::OK);
    EXPECT_EQ(version, 3);
}

// A change that returns false asks for no save, and `saved` must say so.
TEST_F(ListChangeTest, AChangeThatChangesNothingWritesNothing) {
    SaveList(ListKind::QuickLaunch, {{"A", "/a", ""}});
    struct stat before {
    }, after{};
    stat(home.Quick().c_str(), &before);
    ListChangeResult result = ChangeList(ListKind::QuickLaunch, STRICT_RULES,
                                         [](std::vector<StoredEntry>&) { return false; });
    stat(home.Quick().c_str(), &after);
    EXPECT_FALSE(result.saved);
    // Putting a new file in the list's place would give it another inode number, so an equal
    // number shows that the old file is still there.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ListChangeTest, ADamagedListIsRefusedOrSetAsideWholeAsTheRulesSay) {
    std::filesystem::create_directories(home.Folder());
    WriteFile(home.Startup(), "not a list");
    EXPECT_THROW(ChangeList(ListKind::Startup, STRICT_RULES,
                            [](std::vector<StoredEntry>& entries) { return Append(entries, "A"); }),
                 ListRefused);
    EXPECT_EQ(ReadFile(home.Startup()), "not a list");
    // The same change on the same damaged file now goes through, because the rules allow the old
    // content to be moved out of the way.
    ListChangeResult result =
        ChangeList(ListKind::Startup, EDITOR_RULES,
                   [](std::vector<StoredEntry>& entries) { return Append(entries, "A"); });
    // Must hold before the optional is dereferenced below.
    ASSERT_TRUE(result.keptCopy);
    EXPECT_EQ(ReadFile(result.keptCopy->str()), "not a list");
    // Nothing of the damaged file is taken over, so the new list holds only the added entry.
    EXPECT_EQ(Names(ListKind::Startup), std::vector<std::string>{"A"});
    EXPECT_EQ(KeptCopies(ListKind::Startup), std::vector<os::String>{*result.keptCopy});
}

// A writer's own reading happens under the lock, so no other writer changes the list between
// what it judged and what it saves; a refusal of its own leaves the file as it was.
TEST_F(ListChangeTest, AWritersOwnReadingRunsUnderTheLockAndItsRefusalSavesNothing) {
    SaveList(ListKind::Startup, {{"A", "/a", ""}, {"B", "/b", ""}});
    const std::string before = ReadFile(home.Startup());
    auto lockIsTaken = [&] {
        // Opened anew, because a flock lock belongs to the open file and not to the process; a
        // second opening conflicts even with a lock this same process holds.
        int other = open((home.Folder() + "/.lock").c_str(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes the attempt return at once; waiting would hang, since the holder is
        // further up this very call. Checking EWOULDBLOCK keeps other failures, such as a lock
        // file that could not be opened, from counting as taken.
        bool taken = flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(other);
        return taken;
    };
    int reads = 0;
    size_t walkedSeen = 0;
    ListReading reading;
    // Takes the place of the usual loading, and must run once, with the lock already held.
    reading.read = [&] {
        ++reads;
        EXPECT_TRUE(lockIsTaken());
        return ListFile::LoadPath(home.Startup());
    };
    // Sees the list as it was read, before the change: `walked` is 2 although the saved list will
    // have three entries.
    reading.inspect = [&](const ListFile& file, size_t walked) {
        EXPECT_TRUE(lockIsTaken());
        EXPECT_EQ(file.Get(1).name, "B");
        walkedSeen = walked;
    };
    ChangeList(
        ListKind::Startup, STRICT_RULES,
        [](std::vector<StoredEntry>& entries) { return Append(entries, "C"); }, reading);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(walkedSeen, 2u);
    EXPECT_EQ(Names(ListKind::Startup), (std::vector<std::string>{"A", "B", "C"}));

    const std::string saved = ReadFile(home.Startup());
    bool changed = false;
    // An exception thrown here must pass through ChangeList to the caller before the change
    // function runs, which `changed` shows.
    reading.inspect = [](const ListFile&, size_t) { throw std::runtime_error("refused"); };
    EXPECT_THROW(
        ChangeList(
            ListKind::Startup, STRICT_RULES,
            [&](std::vector<StoredEntry>& entries) { return changed = Append(entries, "D"); },
            reading),
        std::runtime_error);
    EXPECT_FALSE(changed);
    EXPECT_EQ(ReadFile(home.Startup()), saved);
    // Makes sure the first change really altered the file; otherwise the comparison above would
    // prove little.
    EXPECT_NE(saved, before);
}

// Readers take a file past MAX_LIST_FILE_BYTES for no list at all; the editors' changes, the
// Dock's drops and dawnrun all save through here, and none may leave one.
TEST_F(ListChangeTest, AChangeNoReaderCouldReadBackIsRefusedBeforeAnythingIsSetAside) {
    std::filesystem::create_directories(home.Folder());
    WriteFile(home.Startup(), "not a list");
    // The parameter alone fills the limit, so with the name, the path and the file's own structure
    // the list must be over it.
    const LaunchEntry huge{"Huge", "/bin/true", std::string(MAX_LIST_FILE_BYTES, 'p')};
    try {
        // These rules would set the damaged file aside, but the size must be judged first: a
        // refused save may not leave the user with the old list moved away and no new one.
        ChangeList(ListKind::Startup, EDITOR_RULES, [&](std::vector<StoredEntry>& entries) {
            entries.emplace_back(huge);
            return true;
        });
        // Reached only if ChangeList did not throw.
        ADD_FAILURE() << "a list no reader reads was saved";
    } catch (const ListRefused& error) {
        EXPECT_NE(std::string(error.what()).find("bytes a list may hold"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadFile(home.Startup()), "not a list");
    EXPECT_TRUE(KeptCopies(ListKind::Startup).empty());
    // A whole new list meets the same limit, and no file is made for it.
    EXPECT_THROW(SaveList(ListKind::QuickLaunch, {huge}), ListRefused);
    EXPECT_FALSE(std::filesystem::exists(home.Quick()));
}

// An editor's change waits on its window's thread; it gives up there with the file unchanged
// while another thread of the same process goes on.
TEST_F(ListChangeTest, AWriterOnAnotherThreadGivesUpWhenTheLockStaysTaken) {
    SaveList(ListKind::Startup, {{"A", "/a", ""}});
    const std::string before = ReadFile(home.Startup());
    // Opened without O_CREAT, so the lock file must exist by now. If it does not, the flock below
    // fails and stops the test.
    int holder = open((home.Folder() + "/.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // Shortens the wait to 300 ms. It is set before the thread starts and removed after the join,
    // so the environment does not change while the other thread may read it.
    setenv("DAWNRUN_LOCK_GIVE_UP_MS", "300", 1);
    std::string refusal;
    std::thread editor([&] {
        try {
            ChangeList(ListKind::Startup, EDITOR_RULES,
                       [](std::vector<StoredEntry>& entries) { return Append(entries, "B"); });
        } catch (const ListBusy& error) {
            refusal = error.what();
        }
    });
    editor.join();
    unsetenv("DAWNRUN_LOCK_GIVE_UP_MS");
    close(holder);
    // The message names the process that holds the lock, which is this one, as the lock was taken
    // a few lines above.
    EXPECT_NE(refusal.find("(process " + std::to_string(getpid())), std::string::npos) << refusal;
    EXPECT_EQ(ReadFile(home.Startup()), before);
}

// A failed read is not the same as a damaged list. Even the rules that set damaged files aside
// must not save here, as the real content is unknown.
TEST_F(ListChangeTest, AListThatCannotBeReadIsNeverSavedOver) {
    std::filesystem::create_directories(home.Folder());
    ASSERT_EQ(mkfifo(home.Startup().c_str(), 0600), 0);
    EXPECT_THROW(ChangeList(ListKind::Startup, EDITOR_RULES,
                            [](std::vector<StoredEntry>& entries) { return Append(entries, "A"); }),
                 os::FileError);
    // `lstat` looks at the path itself, to show that the FIFO was neither replaced nor moved.
    struct stat info {};
    ASSERT_EQ(lstat(home.Startup().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Out of descriptors: the read fails, and so must the change. Tried in a child, whose
    // descriptor limit can go without harm to this process.
    std::filesystem::remove(home.Startup());
    SaveList(ListKind::Startup, {{"A", "/a", ""}});
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Descriptor numbers must stay below 3, so with 0, 1 and 2 in use the next open fails.
        rlimit none{3, 3};
        setrlimit(RLIMIT_NOFILE, &none);
        try {
            // Would empty the list if the failed read were taken for an empty list and the save
            // went ahead.
            ChangeList(ListKind::Startup, EDITOR_RULES,
                       [](std::vector<StoredEntry>& entries) { return entries.clear(), true; });
        } catch (const os::FileError&) {
            // `_exit` leaves without running destructors, so the child does not remove the
            // temporary home the parent still uses.
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Names(ListKind::Startup), std::vector<std::string>{"A"});
}

TEST_F(ListChangeTest, WritersInThreadsAndProcessesLoseNothing) {
    constexpr int PROCESSES = 2, THREADS = 2, ROUNDS = 50;
    auto write = [](const std::string& tag) {
        // Each round reads, appends and saves the whole list. Without the lock, two writers could
        // start from the same list and the later save would drop the other's entry.
        for (int round = 0; round < ROUNDS; ++round)
            ChangeList(ListKind::Startup, STRICT_RULES, [&](std::vector<StoredEntry>& entries) {
                return Append(entries, tag + std::to_string(round));
            });
    };
    std::vector<pid_t> children;
    for (int process = 0; process < PROCESSES; ++process) {
        // The children are forked before any writer thread starts, so none is copied while a
        // thread holds a lock in memory.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            write("p" + std::to_string(process) + "-");
            _exit(0);
        }
        children.push_back(child);
    }
    std::vector<std::thread> threads;
    for (int thread = 0; thread < THREADS; ++thread)
        threads.emplace_back(write, "t" + std::to_string(thread) + "-");
    for (std::thread& thread : threads)
        thread.join();
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Two processes and two threads with 50 rounds each make (2 + 2) * 50 = 200 entries; one lost
    // save would leave fewer.
    EXPECT_EQ(Names(ListKind::Startup).size(), size_t((PROCESSES + THREADS) * ROUNDS));
}

TEST_F(ListChangeTest, AStartupListOthersCanWriteStartsNothing) {
    SaveList(ListKind::Startup, {{"A", "/bin/true", ""}});
    EXPECT_FALSE(UntrustedListReason(ListKind::Startup));
    // 0646 gives others the right to write, which is enough for the list to be refused.
    chmod(home.Startup().c_str(), 0646);
    ASSERT_TRUE(UntrustedListReason(ListKind::Startup));
    EXPECT_NE(UntrustedListReason(ListKind::Startup)->find(home.Startup()), std::string::npos);
    int started = 0;
    RealPacer pacer(0.001);
    testing::internal::CaptureStderr();
    // Counts the calls and starts nothing: -1 stands for a program that did not start.
    RunStartupList(pacer, [&](const RunStep&) { return ++started, pid_t(-1); });
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, 0);
    EXPECT_NE(said.find("can be written by other users"), std::string::npos) << said;
}

} // namespace
