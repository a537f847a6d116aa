// A save killed at any moment leaves the list file whole: it loads, and it holds one of the
// lists that were saved, never a mix or a torn file.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "FaultSupport.h"
#include "launch/ListFile.h"

namespace faults {
namespace {

std::vector<LaunchEntry> MakeList(int count, const char* tag) {
    std::vector<LaunchEntry> list;
    for (int i = 0; i < count; ++i)
        list.push_back({os::String::Format("%s %i", tag, i),
                        os::String::Format("/usr/bin/%s-%i", tag, i),
                        std::string(size_t(40 + i % 200), char('a' + i % 26))});
    return list;
}

// Lists of different lengths, so a file that mixed two of them would show.
const std::vector<std::vector<LaunchEntry>>& KnownLists() {
    static const std::vector<std::vector<LaunchEntry>> lists = {
        MakeList(1, "one"), MakeList(3, "three"), {}, MakeList(400, "many")};
    return lists;
}

// Saves the known lists in turn, for ever, writing one byte to `progress` after each save.
[[noreturn]] void SaveForEver(int progress) {
    try {
        for (size_t round = 0;; ++round) {
            SaveList(ListKind::Startup, KnownLists()[round % KnownLists().size()]);
            if (write(progress, "s", 1) != 1)
                _exit(3);
        }
    } catch (...) {
        _exit(2);
    }
}

void Pause(std::chrono::microseconds length) {
    timespec span{0, long(length.count()) * 1000};
    while (nanosleep(&span, &span) != 0) {
    }
}

TEST(CrashSafety, AListKilledMidSaveLoadsAsOneOfTheSavedLists) {
    // The saver is forked without exec; that is only sound in a process of one thread.
    ASSERT_EQ(ThreadCount(), 1);
    ScratchFolder home;
    HomeScope homeScope(home.Path());
    SaveList(ListKind::Startup, KnownLists()[0]);

    // Kills land anywhere from before the first save to the end of the third, so the delay
    // spans a few saves of the longest list.
    auto started = std::chrono::steady_clock::now();
    SaveList(ListKind::Startup, KnownLists()[3]);
    auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::mt19937 chance(20261222);
    std::uniform_int_distribution<long> delay(0, std::max<long>(1, 2 * saveTime.count()));

    for (int kill = 0; kill < 200; ++kill) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            close(progress[0]);
            SaveForEver(progress[1]);
        }
        close(progress[1]);
        int savesFirst = int(chance() % 3);
        for (int i = 0; i < savesFirst; ++i) {
            char byte;
            ASSERT_TRUE(WaitReadable(progress[0], 10s)) << "the saver stopped saving";
            ASSERT_EQ(read(progress[0], &byte, 1), 1);
        }
        Pause(std::chrono::microseconds(delay(chance)));
        ::kill(saver, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself: " << status;
        close(progress[0]);

        ListFile loaded;
        ASSERT_NO_THROW(loaded = ListFile::Load(ListKind::Startup)) << "after kill " << kill;
        std::vector<LaunchEntry> walked = loaded.Walk();
        const auto& known = KnownLists();
        auto match = std::find(known.begin(), known.end(), walked);
        ASSERT_NE(match, known.end()) << "kill " << kill << " left a list of " << walked.size()
                                      << " entries that was never saved";
        EXPECT_EQ(loaded.GetKeys().size(), match->size()) << "fields of another list remain";
    }
    // How many kills left a temporary behind tells how many hit the middle of a write.
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path() + "/Settings/Dawnrun"))
        temporaries += entry.path().filename().string().rfind(".Dawnrun.", 0) == 0;
    RecordProperty("stale_temporaries", temporaries);
}

} // namespace
} // namespace faults
