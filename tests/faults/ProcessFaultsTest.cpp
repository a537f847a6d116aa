// Programs started by the real plug-in, as its quick-launch menu starts them: every child is
// reaped, none inherits more than the standard descriptors, and a start never depends on
// what the Dock's other threads are doing with their locks.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "FaultSupport.h"
#include "launch/ListFile.h"

namespace faults {
namespace {

class QuickLaunchProcesses : public testing::Test {
protected:
    void SetUp() override {
        if (!HavePlugin())
            GTEST_SKIP() << "Dawnrun.so is not built";
        view = NewDawnrunView();
    }

    // Makes the entry under key "0" run `script` through a second shell, as a user's entry
    // with the path /bin/sh and a -c parameter would.
    void SetQuickEntry(const std::string& script) {
        SaveList(ListKind::QuickLaunch, {{"Probe", "/bin/sh", "-c " + ShellQuote(script)}});
    }

    ScratchFolder home;
    HomeScope homeScope{home.Path()};
    StartSignal started{home.Path()};
    os::View* view = nullptr;
};

TEST_F(QuickLaunchProcesses, TwoHundredLaunchesLeaveNoZombie) {
    SetQuickEntry(started.ReportCommand());
    const size_t launches = 200;
    for (size_t i = 0; i < launches; ++i)
        QuickLaunch(view, 0);
    ASSERT_EQ(started.WaitLines(launches).size(), launches) << "not every launch started";
    // Each program ends right after its report; once all of them are reaped, nothing of
    // them may be left behind.
    ASSERT_TRUE(WaitUntilReaped(ChildrenOfThisProcess())) << "a child was never reaped";
    EXPECT_TRUE(ZombieChildrenOfThisProcess().empty());
}

TEST_F(QuickLaunchProcesses, AStartedProgramHasOnlyTheStandardDescriptors) {
    // The Dock's own descriptors are close-on-exec; a library's may not be.
    int inheritable = open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);
    std::string listing = home.Path() + "/descriptors";
    // The shell makes the file its output for good before listing its own descriptors.
    SetQuickEntry("exec > " + ShellQuote(listing) + "; ls /proc/$$/fd; " + started.ReportCommand());
    QuickLaunch(view, 0);
    std::vector<std::string> report = started.WaitLines(1);
    close(inheritable);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(ReadBytes(listing), "0\n1\n2\n");
}

// A program started by fork() and library code in the child could hang forever on a lock
// that another thread held at the fork; the allocator's locks are the likeliest.
TEST_F(QuickLaunchProcesses, EveryLaunchStartsWhileAnotherThreadAllocates) {
    // The entry's path is the reporting script itself: one shell fewer per launch.
    std::string script = home.Path() + "/report";
    WriteScript(script, started.ReportCommand());
    SaveList(ListKind::QuickLaunch, {{"Probe", script, ""}});
    std::atomic<bool> stop = false;
    std::thread allocator([&] {
        unsigned seed = 1;
        std::vector<std::unique_ptr<char[]>> held(64);
        while (!stop.load(std::memory_order_relaxed)) {
            seed = seed * 1103515245u + 12345u;
            held[seed % held.size()] = std::make_unique<char[]>(16 + (seed >> 8) % 8192);
        }
    });
    // Launches go out in batches, so the test does not wait out each program in turn; every
    // batch must report in full before its deadline.
    const int tries = 1000, batch = 20;
    int reported = 0;
    for (int round = 0; round < tries / batch && reported == round * batch; ++round) {
        for (int i = 0; i < batch; ++i)
            QuickLaunch(view, 0);
        reported += int(started.WaitLines(batch, 10s).size());
    }
    stop = true;
    allocator.join();
    EXPECT_EQ(reported, tries) << "a launch did not start within 10 s";
    EXPECT_TRUE(WaitUntilReaped(ChildrenOfThisProcess()));
}

} // namespace
} // namespace faults
