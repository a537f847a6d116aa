// os::FileWatch: which changes reach the target, for files whose folders come and go.
#include "storage/FileWatch.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "core/Looper.h"
#include "storage/AtomicFile.h"

namespace {

constexpr int32_t CHANGED = 77;

// Collects the paths the watch posts, on a looper of its own.
class Recorder : public os::Handler {
public:
    Recorder() : os::Handler("recorder") {}
    void HandleMessage(os::Message* message) override {
        os::String path;
        message->FindString("path", &path);
        std::lock_guard hold(lock);
        paths.push_back(path.str());
        arrived.notify_all();
    }
    // True once `path` was posted `times` times in all; false after the deadline.
    bool WaitFor(const std::string& path, int times = 1) {
        std::unique_lock hold(lock);
        return arrived.wait_for(hold, std::chrono::seconds(20), [&] {
            return std::count(paths.begin(), paths.end(), path) >= times;
        });
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> paths; // guarded by lock
};

class FileWatchTest : public testing::Test {
protected:
    void SetUp() override {
        looper = new os::Looper("watch test");
        looper->AddHandler(&recorder);
        looper->Run();
    }
    void TearDown() override {
        watch.reset();
        looper->Lock();
        looper->RemoveHandler(&recorder);
        looper->Unlock();
        looper->Quit();
    }
    void Watch(const std::vector<std::string>& paths) {
        std::vector<os::String> watched(paths.begin(), paths.end());
        watch = std::make_unique<os::FileWatch>(watched, os::Messenger(&recorder),
                                                os::Message(CHANGED));
    }

    TempFolder folder;
    Recorder recorder;
    os::Looper* looper = nullptr;
    std::unique_ptr<os::FileWatch> watch;
};

TEST_F(FileWatchTest, AFileReplacedByRenameInFoldersMadeLaterIsSeen) {
    const std::string list = folder / "Settings/Dawnrun/List";
    Watch({list, folder / "Settings/Dawnrun/Other"});
    std::filesystem::create_directories(folder / "Settings/Dawnrun");
    ASSERT_TRUE(recorder.WaitFor(list)) << "the folders' coming was not told";
    // A change told and not yet taken is not told again; once taken, the next one is.
    watch->TakeChanges();
    os::WriteFileAtomically(list, "x", 1);
    ASSERT_TRUE(recorder.WaitFor(list, 2));
    EXPECT_EQ(watch->TakeChanges(), std::vector<os::String>{list});
    EXPECT_TRUE(watch->TakeChanges().empty()) << "taken once";
}

TEST_F(FileWatchTest, AFolderMovedAwayAndBackIsFollowed) {
    const std::string list = folder / "lists/List";
    std::filesystem::create_directories(folder / "lists");
    Watch({list});
    std::filesystem::rename(folder / "lists", folder / "elsewhere");
    ASSERT_TRUE(recorder.WaitFor(list));
    watch->TakeChanges();
    std::filesystem::create_directories(folder / "lists");
    os::WriteFileAtomically(list, "y", 1);
    // Taken right after the save: the kernel queued the event before the rename returned.
    EXPECT_EQ(watch->TakeChanges(), std::vector<os::String>{list});
}

TEST_F(FileWatchTest, FoldersMadeOneRightAfterTheOtherAreFollowedDown) {
    // As the first save makes them: the watch's thread may look for the lower folder while
    // it is still missing and watch the upper one just after the lower one was made. Many
    // rounds, so that the watch's thread wakes between the two in some of them.
    constexpr int ROUNDS = 300;
    const std::string list = folder / "Settings/Dawnrun/List";
    Watch({list});
    int unseen = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        ASSERT_EQ(::mkdir((folder / "Settings").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((folder / "Settings/Dawnrun").c_str(), 0700), 0);
        watch->TakeChanges(); // the folders' coming
        os::WriteFileAtomically(list, "w", 1);
        unseen += watch->TakeChanges() == std::vector<os::String>{list} ? 0 : 1;
        std::filesystem::remove_all(folder / "Settings");
        watch->TakeChanges(); // the watch is back on the top folder, waiting again
    }
    EXPECT_EQ(unseen, 0) << "saves not seen, of " << ROUNDS;
}

TEST_F(FileWatchTest, OtherFilesInTheFolderAreNotTold) {
    const std::string list = folder / "List";
    Watch({list});
    os::WriteFileAtomically(folder / "Unrelated", "z", 1);
    EXPECT_TRUE(watch->TakeChanges().empty());
    std::filesystem::remove(folder / "Unrelated");
    os::WriteFileAtomically(list, "z", 1);
    EXPECT_EQ(watch->TakeChanges(), std::vector<os::String>{list});
}

} // namespace
