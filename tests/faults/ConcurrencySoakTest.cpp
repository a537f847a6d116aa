// Twenty seconds of what a busy desktop does to the two list files at once: editor windows
// saving, start-up walks reading, the quick-launch menu being rebuilt and quick launches
// reading one key. Nothing is locked, so every reader must still see a whole list, one of
// those that were saved, and the thread sanitizer must find no race.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "FaultSupport.h"
#include "core/Message.h"
#include "gui/View.h"
#include "launch/ListFile.h"

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<LaunchEntry> MakeList(int count, const char* tag) {
    std::vector<LaunchEntry> list;
    for (int i = 0; i < count; ++i)
        list.push_back({os::String::Format("%s %i", tag, i),
                        os::String::Format("/opt/%s/%i", tag, i), os::String::Format("-n %i", i)});
    return list;
}

const std::vector<std::vector<LaunchEntry>>& SavedLists() {
    static const std::vector<std::vector<LaunchEntry>> lists = {
        MakeList(2, "pair"), MakeList(10, "ten"), {}, MakeList(120, "long")};
    return lists;
}

bool IsSaved(const std::vector<LaunchEntry>& list) {
    const auto& saved = SavedLists();
    return std::find(saved.begin(), saved.end(), list) != saved.end();
}

// What went wrong, kept from any thread; the first report is enough to start looking.
class Problems {
public:
    void Report(const std::string& what) {
        std::lock_guard hold(lock);
        if (count++ == 0)
            first = what;
    }
    int Count() {
        std::lock_guard hold(lock);
        return count;
    }
    std::string First() {
        std::lock_guard hold(lock);
        return first;
    }

private:
    std::mutex lock;
    int count = 0;
    std::string first;
};

class ConcurrencySoak : public testing::Test {
protected:
    // Runs `work` over and over on its own thread until the soak ends.
    void Spawn(const std::function<void(std::mt19937&)>& work) {
        unsigned seed = unsigned(threads.size()) + 1;
        threads.emplace_back([this, work, seed] {
            std::mt19937 random(seed);
            while (Clock::now() < end) {
                try {
                    work(random);
                } catch (const std::exception& error) {
                    problems.Report(error.what());
                }
            }
        });
    }

    ScratchFolder home;
    HomeScope homeScope{home.Path()};
    Clock::time_point end;
    std::vector<std::thread> threads;
    std::atomic<long> saves = 0, reads = 0;
    Problems problems;
};

TEST_F(ConcurrencySoak, ReadersSeeWholeSavedListsWhileEditorsSave) {
    SaveList(ListKind::Startup, SavedLists()[0]);
    SaveList(ListKind::QuickLaunch, SavedLists()[1]);
    // The views are made before the soak: loading the plug-in is not what is measured.
    std::vector<os::View*> views;
    if (HavePlugin())
        views = {NewDawnrunView(), NewDawnrunView()};
    end = Clock::now() + 20s;

    for (int editor = 0; editor < 3; ++editor)
        Spawn([this](std::mt19937& random) {
            ListKind kind = random() % 2 ? ListKind::Startup : ListKind::QuickLaunch;
            SaveList(kind, SavedLists()[random() % SavedLists().size()]);
            saves.fetch_add(1, std::memory_order_relaxed);
        });
    for (int walk = 0; walk < 3; ++walk)
        Spawn([this](std::mt19937&) {
            std::vector<LaunchEntry> walked = ListFile::Load(ListKind::Startup).Walk();
            reads.fetch_add(1, std::memory_order_relaxed);
            if (!IsSaved(walked))
                problems.Report("a walk read " + std::to_string(walked.size()) +
                                " entries that were never saved together");
        });
    // Each rebuilding thread has a view of its own: one view is only ever used by the one
    // thread of its window.
    for (os::View* view : views)
        Spawn([view](std::mt19937&) {
            os::Message reload(6); // "Force reload...": rebuilds the quick-launch menu
            view->HandleMessage(&reload);
        });
    // The keys the menu and a quick launch read, checked against the whole list they came
    // from.
    Spawn([this](std::mt19937& random) {
        ListFile list = ListFile::Load(ListKind::QuickLaunch);
        reads.fetch_add(1, std::memory_order_relaxed);
        std::vector<LaunchEntry> walked = list.Walk();
        if (!IsSaved(walked))
            problems.Report("the quick-launch list read as a list never saved");
        int key = int(random() % QUICK_MENU_KEYS);
        LaunchEntry entry = list.Get(key);
        if (size_t(key) < walked.size() ? !(entry == walked[size_t(key)]) : !entry.name.empty())
            problems.Report("key " + std::to_string(key) + " disagrees with its list");
    });

    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(problems.Count(), 0) << problems.First();
    EXPECT_GT(saves.load(), 0);
    EXPECT_GT(reads.load(), 0);
    RecordProperty("saves", int(saves.load()));
    RecordProperty("reads", int(reads.load()));
    // Whatever the last save was, the files end whole.
    EXPECT_TRUE(IsSaved(ListFile::Load(ListKind::Startup).Walk()));
    EXPECT_TRUE(IsSaved(ListFile::Load(ListKind::QuickLaunch).Walk()));
}

} // namespace
} // namespace faults
