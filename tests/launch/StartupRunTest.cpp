/*
 * Checks how a startup list becomes a plan of steps and how that plan is walked through time.
 * PlanStartupRun makes the steps; ExecuteStartupRun has a pacer wait for each due time and hands
 * the programs to a starter. Most tests use a fake pacer that jumps straight to the due time and a
 * recorder that notes names and times instead of starting anything; both share one clock, so a
 * day's pause costs nothing. Other tests send a saved list file through RunStartupList, and the
 * last ones use the real clock and a second thread.
 */
#include "launch/StartupRun.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "storage/File.h"

namespace {

constexpr os::bigtime_t SECOND = MICROSECONDS_PER_SECOND;

// Fake time: every wait ends exactly at its due time, or `lateBy` after it.
class FakePacer : public Pacer {
public:
    os::bigtime_t Now() override { return now; }
    // The due time is noted before anything else, so dues.size() is the 1-based number of this
    // wait. A due time already reached leaves the clock alone, so it never runs backwards. A false
    // result tells the walk to stop.
    bool WaitUntil(os::bigtime_t due) override {
        dues.push_back(due);
        if (due > now)
            now = due + lateBy;
        return int(dues.size()) != stopAtWait;
    }

    os::bigtime_t now = 0;
    os::bigtime_t lateBy = 0;
    // The default of -1 matches no wait, so the walk is never stopped.
    int stopAtWait = -1; // the 1-based wait that reports a stop
    std::vector<os::bigtime_t> dues;
};

struct Started {
    std::string name;
    os::bigtime_t at;
    bool operator==(const Started&) const = default;
};

// Lets a failed comparison print "B@6000000" and not raw bytes.
std::ostream& operator<<(std::ostream& out, const Started& s) {
    return out << s.name << "@" << s.at;
}

// Runs `entries` on a fake clock and records what started when.
class Recorder {
public:
    explicit Recorder(FakePacer& pacer) : pacer(pacer) {}
    // The starter keeps a pointer to this Recorder, which must therefore outlive the walk. Each
    // start reports `result`; -1 stands for a failed one.
    ProgramStarter Starter(pid_t result = 4242) {
        return [this, result](const RunStep& step) {
            started.push_back({step.entry.name, pacer.Now()});
            lines.push_back(step.commandLine);
            return result;
        };
    }
    FakePacer& pacer;
    std::vector<Started> started;
    std::vector<os::String> lines;
};

struct WalkCase {
    const char* what;
    std::vector<LaunchEntry> entries;
    std::vector<Started> started;
    // The clock when the walk returns, with the second after the last program included.
    os::bigtime_t end;
};

TEST(StartupWalk, StartsEachProgramOneSecondApartWithItsPauses) {
    // In the first case A starts at 0 and takes its second, the pause runs from 1 to 6, B starts
    // at 6 and its second ends the walk at 7. Only the exact name "Delay" is a pause; "delay" and
    // "DELAY" are started as programs.
    const WalkCase cases[] = {
        {"a pause between",
         {{"A", "/a", ""}, {"Delay", "", "5"}, {"B", "/b", ""}},
         {{"A", 0}, {"B", 6 * SECOND}},
         7 * SECOND},
        {"letters pause nothing",
         {{"A", "/a", ""}, {"Delay", "", "abc"}, {"B", "/b", ""}},
         {{"A", 0}, {"B", 1 * SECOND}},
         2 * SECOND},
        {"leading blank, trailing letters",
         {{"A", "/a", ""}, {"Delay", "", " 3s"}, {"B", "/b", ""}},
         {{"A", 0}, {"B", 4 * SECOND}},
         5 * SECOND},
        {"negative pauses nothing",
         {{"A", "/a", ""}, {"Delay", "", "-5"}, {"B", "/b", ""}},
         {{"A", 0}, {"B", 1 * SECOND}},
         2 * SECOND},
        {"huge is a day",
         {{"Delay", "", "99999999999999999999999"}, {"B", "/b", ""}},
         {{"B", MAX_PAUSE_SECONDS * SECOND}},
         (MAX_PAUSE_SECONDS + 1) * SECOND},
        {"a last pause is waited", {{"A", "/a", ""}, {"Delay", "", "2"}}, {{"A", 0}}, 3 * SECOND},
        {"lower-case delay is a program",
         {{"delay", "/d", "9"}, {"DELAY", "/d", ""}},
         {{"delay", 0}, {"DELAY", 1 * SECOND}},
         2 * SECOND},
        {"nothing", {}, {}, 0},
    };
    for (const WalkCase& c : cases) {
        // A new pacer for each case sets the clock back to 0.
        FakePacer pacer;
        Recorder recorder(pacer);
        EXPECT_TRUE(ExecuteStartupRun(PlanStartupRun(c.entries), pacer, recorder.Starter()))
            << c.what;
        EXPECT_EQ(recorder.started, c.started) << c.what;
        EXPECT_EQ(pacer.now, c.end) << c.what;
    }
}

TEST(StartupWalk, PauseSecondsReadsLikeAtoiButNeverNegativeOrHuge) {
    // Blanks before the number are skipped and reading stops at the first character that does not
    // fit, so "2 5" gives 2 and "- 3" gives 0. 2147483648 is one more than a 32-bit int holds and
    // must be capped, not wrap to a negative number.
    const std::pair<const char*, int> cases[] = {
        {"5", 5},
        {"0", 0},
        {"", 0},
        {"abc", 0},
        {" 3s", 3},
        {"\t\n7", 7},
        {"+4", 4},
        {"-3", 0},
        {"- 3", 0},
        {"2 5", 2},
        {"86400", 86400},
        {"86401", MAX_PAUSE_SECONDS},
        {"2147483648", MAX_PAUSE_SECONDS},
        {"-99999999999999999999", 0},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(PauseSeconds(text), seconds) << '"' << text << '"';
}

TEST(StartupWalk, FailedStartStillWaitsItsSecond) {
    FakePacer pacer;
    Recorder recorder(pacer);
    ExecuteStartupRun(PlanStartupRun({{"A", "/a", ""}, {"B", "/b", ""}}), pacer,
                      recorder.Starter(-1));
    // The failed start of A changes nothing in the timing: B is still tried one second later.
    EXPECT_EQ(recorder.started, (std::vector<Started>{{"A", 0}, {"B", SECOND}}));
    EXPECT_EQ(pacer.now, 2 * SECOND);
}

TEST(StartupWalk, DueTimesAreAbsoluteSoLateWakeUpsDoNotAddUp) {
    FakePacer pacer;
    pacer.lateBy = SECOND / 10;
    Recorder recorder(pacer);
    ExecuteStartupRun(
        PlanStartupRun({{"A", "", ""}, {"Delay", "", "2"}, {"B", "", ""}, {"C", "", ""}}), pacer,
        recorder.Starter());
    // The waits end at 1.1, 3.1 and 4.1 s, yet the due times stay whole. Counted from the late
    // clock instead, they would drift to 3.1, 4.2 and 5.3 s.
    EXPECT_EQ(pacer.dues,
              (std::vector<os::bigtime_t>{0, SECOND, 3 * SECOND, 4 * SECOND, 5 * SECOND}));
}

TEST(StartupWalk, StoppedWalkStartsNothingMore) {
    FakePacer pacer;
    pacer.stopAtWait = 2; // the second after A
    Recorder recorder(pacer);
    EXPECT_FALSE(ExecuteStartupRun(PlanStartupRun({{"A", "", ""}, {"B", "", ""}}), pacer,
                                   recorder.Starter()));
    // The first wait comes before A and the second after it, so A has started and B has not.
    EXPECT_EQ(recorder.started, (std::vector<Started>{{"A", 0}}));

    FakePacer stoppedAlready;
    // Even the wait for the first program, due at 0, can report a stop, and then nothing starts.
    stoppedAlready.stopAtWait = 1;
    Recorder none(stoppedAlready);
    EXPECT_FALSE(
        ExecuteStartupRun(PlanStartupRun({{"A", "", ""}}), stoppedAlready, none.Starter()));
    EXPECT_TRUE(none.started.empty());
}

TEST(StartupWalk, PlanBuildsTheLaunchCommandLines) {
    std::vector<RunStep> steps =
        PlanStartupRun({{"Term", "/usr/bin/x term", "-e top"}, {"Delay", "", "3"}});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, RunStep::Kind::Start);
    // The path is quoted because it may hold blanks; the parameter follows as it stands, so it can
    // carry several arguments.
    EXPECT_EQ(steps[0].commandLine, "\"/usr/bin/x term\" -e top");
    EXPECT_EQ(steps[0].seconds, SECONDS_AFTER_START);
    EXPECT_EQ(steps[1].kind, RunStep::Kind::Pause);
    EXPECT_EQ(steps[1].seconds, 3);
    // The position is the 0-based place in the list, with pauses counted.
    EXPECT_EQ(steps[1].position, 1);
}

class StartupListRun : public testing::Test {
protected:
    TempHome home;
    FakePacer pacer;
    // The recorder keeps a reference to `pacer`, which is declared first and so is destroyed after
    // it.
    Recorder recorder{pacer};
};

TEST_F(StartupListRun, ThousandAndOneEntriesStartTheFirstThousand) {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < 1001; ++i)
        entries.push_back({os::String::Format("P%d", i), "/bin/true", ""});
    // RunStartupList reads the list from disk, so it has to be saved below the temporary HOME
    // first.
    SaveList(ListKind::Startup, entries);
    RunStartupList(pacer, recorder.Starter());
    ASSERT_EQ(recorder.started.size(), 1000u);
    // P0 to P999 make a thousand; P1000 is dropped.
    EXPECT_EQ(recorder.started.back().name, "P999");
    EXPECT_GE(pacer.now, 1000 * SECOND);
}

TEST_F(StartupListRun, ReadsTheListWhenItRunsAndStopsAtAnEmptyName) {
    SaveList(ListKind::Startup, {{"A", "/a", "x y"}, {"", "/hidden", ""}, {"C", "/c", ""}});
    RunStartupList(pacer, recorder.Starter());
    // The empty name ends the list, so C is not started although its entry is complete.
    EXPECT_EQ(recorder.started, (std::vector<Started>{{"A", 0}}));
    EXPECT_EQ(recorder.lines, (std::vector<os::String>{"\"/a\" x y"}));
}

TEST_F(StartupListRun, MissingOrDamagedListStartsNothing) {
    RunStartupList(pacer, recorder.Starter());
    // WriteFile creates no folders, and the first run above was made without any.
    std::filesystem::create_directories(home.Folder());
    WriteFile(home.Startup(), std::string("\x01\x02garbage", 9));
    RunStartupList(pacer, recorder.Starter());
    EXPECT_TRUE(recorder.started.empty());
    EXPECT_EQ(pacer.now, 0);
}

// The one test on the real clock, sped up twenty times: the order and the spacing hold.
TEST(RealPacerTest, KeepsTheSpacingOnTheRealClock) {
    auto begin = std::chrono::steady_clock::now(); // before the pacer's own start
    // At a scale of 0.05 one second of the plan lasts 50 ms.
    RealPacer pacer(0.05);
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> started;
    EXPECT_TRUE(ExecuteStartupRun(
        PlanStartupRun({{"A", "", ""}, {"Delay", "", "2"}, {"B", "", ""}}), pacer,
        [&](const RunStep& step) {
            started.emplace_back(step.entry.name, std::chrono::steady_clock::now());
            return 1;
        }));
    auto end = std::chrono::steady_clock::now();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].first, "A");
    // B is due at 1 + 2 = 3 s, which is 150 ms here, and the walk ends at 4 s, or 200 ms. Only
    // lower bounds are checked, because a busy machine may wake the walk late.
    EXPECT_GE(started[1].second - begin, std::chrono::milliseconds(150));
    EXPECT_GE(end - begin, std::chrono::milliseconds(200));
    // Now() counts in the plan's time, so it has reached 4 s after about 200 ms.
    EXPECT_GE(pacer.Now(), 4 * SECOND);
}

TEST(RealPacerTest, StopWakesASleepingWalk) {
    RealPacer pacer;
    std::promise<bool> woke;
    std::future<bool> result = woke.get_future();
    std::thread sleeper([&] { woke.set_value(pacer.WaitUntil(MAX_PAUSE_SECONDS * SECOND)); });
    // The thread may not be waiting yet at this point. The stop must hold in either order, so it
    // has to be remembered and not just wake a sleeper.
    pacer.Stop();
    // The wait is for a whole day, so a result within ten seconds can only come from Stop.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    sleeper.join();
    // Time 0 has already passed, yet the answer is false: a stop counts for more than a due time
    // that was reached.
    EXPECT_FALSE(pacer.WaitUntil(0)); // and it stays stopped
}

} // namespace
