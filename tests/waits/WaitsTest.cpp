// Path and exit waits, met and timed out, and what the walk does around them.
#include <gtest/gtest.h>

#include "WaitHarness.h"
#include "launch/TestSupport.h"

namespace {

using Log = std::vector<std::string>;

// Runs start-up walks with path and exit waits and checks when the walk goes on. The tests on this
// fixture start real programs through WaitWalk on the sped-up clock and compare its log. The
// pacing test at the end starts none: StepClock supplies the time and ConditionAt reads it, so
// start times can be compared exactly and without sleeping.
class PathAndExitWaits : public testing::Test {
protected:
    TempHome home;
};

TEST_F(PathAndExitWaits, APathWaitEndsWhenTheProgramMakesThePath) {
    // Two levels below a folder that exists: the watch moves down as each appears.
    std::string path = home.path + "/run/sub/ready";
    WaitWalk walk;
    // The shell's sleep is not scaled: 0.2 real seconds are 4 walk seconds, well inside the 600 of
    // the timeout, which last 30 real seconds.
    walk.Run({
        WaitWalk::Entry("Maker", "/bin/sh",
                        "-c 'sleep 0.2; mkdir -p " + home.path + "/run/sub && touch " + path + "'",
                        {"--wait", "path", path, "--timeout", "600"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log, (Log{"start Maker", "met Maker", "start Next"}));
}

TEST_F(PathAndExitWaits, APathThatIsAlreadyThereIsMetAtOnce) {
    WaitWalk walk;
    walk.Run({WaitWalk::Entry("Here", "/bin/true", "", {"--wait", "path", home.path})});
    EXPECT_EQ(walk.log, (Log{"start Here", "met Here"}));
}

TEST_F(PathAndExitWaits, APathThatNeverComesTimesOut) {
    WaitWalk walk;
    // One walk second is 50 ms. A wait that times out does not stop the walk, so "Next" is still
    // started.
    walk.Run({
        WaitWalk::Entry("Never", "/bin/true", "",
                        {"--wait", "path", home.path + "/never", "--timeout", "1"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log, (Log{"start Never", "timed out Never", "start Next"}));
}

TEST_F(PathAndExitWaits, AnExitWaitEndsWhenTheProgramEnds) {
    WaitWalk walk;
    // The status 3 shows that any end of the program meets the wait, not just success. "Quick" may
    // be gone before its wait first looks, and must be met all the same.
    walk.Run({
        WaitWalk::Entry("Setup", "/bin/sh", "-c 'sleep 0.2; exit 3'",
                        {"--wait", "exit", "--timeout", "600"}),
        WaitWalk::Entry("Quick", "/bin/true", "", {"--wait", "exit", "--timeout", "600"}),
        WaitWalk::Entry("Next", "/bin/true", "", {}),
    });
    EXPECT_EQ(walk.log,
              (Log{"start Setup", "met Setup", "start Quick", "met Quick", "start Next"}));
}

TEST_F(PathAndExitWaits, AProgramThatKeepsRunningTimesItsExitWaitOut) {
    WaitWalk walk;
    // The program sleeps 60 real seconds against a timeout of 50 ms. WaitWalk's destructor kills
    // its process group, so it does not outlive the test.
    walk.Run({WaitWalk::Entry("Daemon", "/bin/sleep", "60", {"--wait", "exit", "--timeout", "1"})});
    EXPECT_EQ(walk.log, (Log{"start Daemon", "timed out Daemon"}));
}

// The walk's clock around a wait: never on sooner than one second after the start, and on
// at once when the wait ends later.
class ConditionAt : public ReadinessCondition {
public:
    ConditionAt(Pacer& pacer, os::bigtime_t at) : pacer(pacer), at(at) {}
    // There is no descriptor to poll; StepClock asks Holds() at each step instead.
    int GetFd() const override { return -1; }
    bool Holds() override { return pacer.Now() >= at; }

private:
    // A reference, so that Holds() sees the time that WaitFor moves on. The clock must outlive the
    // condition.
    Pacer& pacer;
    os::bigtime_t at;
};

class StepClock : public Pacer {
public:
    os::bigtime_t Now() override { return now; }
    bool WaitUntil(os::bigtime_t due) override {
        // Time never goes back: with `now` at 2500000 and `due` at 1000000 it stays 2500000.
        now = std::max(now, due);
        return true;
    }
    WaitResult WaitFor(ReadinessCondition& condition, os::bigtime_t deadline) override {
        // Time moves to the moment the condition holds, if it does before the deadline.
        for (os::bigtime_t t = now; t <= deadline; t += 1000) {
            now = t;
            if (condition.Holds())
                return WaitResult::Met;
        }
        return WaitResult::TimedOut;
    }
    os::bigtime_t now = 0;
};

TEST(WaitPacing, TheNextStartFollowsTheConditionButNeverWithinTheFirstSecond) {
    constexpr os::bigtime_t SECOND = MICROSECONDS_PER_SECOND;
    struct Case {
        const char* what;
        // In microseconds, as is nextStart, while `timeout` is in seconds as the option takes it.
        // In the last case 1000 s lies beyond the 4 s timeout, so the next start is due at
        // 4000000.
        os::bigtime_t holdsAt;
        int timeout;
        os::bigtime_t nextStart;
    } cases[] = {
        {"met at once: still a second", 0, 30, SECOND},
        {"met after 2.5 s", 2500000, 30, 2500000},
        {"never met: the timeout", 1000 * SECOND, 4, 4 * SECOND},
    };
    for (const Case& c : cases) {
        StepClock clock;
        std::vector<os::bigtime_t> starts;
        LaunchEntry waiting = WaitWalk::Entry(
            "A", "/a", "", {"--wait", "exit", "--timeout", std::to_string(c.timeout)});
        RunHooks hooks{[&](const RunStep&) {
                           starts.push_back(clock.Now());
                           // A made-up pid. WaitWalk is used here only for its static Entry(), so
                           // no destructor signals this number.
                           return pid_t(4242);
                       },
                       [&](const RunStep& step) -> std::unique_ptr<ReadinessCondition> {
                           // "B" has no wait option and gets no condition; only "A" is waited for.
                           if (step.entry.options.wait == WaitKind::None)
                               return nullptr;
                           return std::make_unique<ConditionAt>(clock, c.holdsAt);
                       },
                       nullptr};
        ExecuteStartupRun(PlanStartupRun({waiting, {"B", "/b", ""}}), clock, hooks);
        // "A" starts at 0, where the clock begins, so the second value is also the time between
        // the two starts.
        EXPECT_EQ(starts, (std::vector<os::bigtime_t>{0, c.nextStart})) << c.what;
    }
}

} // namespace
