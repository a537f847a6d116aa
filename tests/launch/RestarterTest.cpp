// Restarts of "restart on-failure" programs: a failing one is restarted three times within
// the window and then given up; one that ends well is not restarted.
#include "launch/Restarter.h"

#include <gtest/gtest.h>

#include "RecordWatch.h"
#include "TestSupport.h"
#include "launch/RunRecorder.h"

namespace {

// Failures are handed straight to a Restarter, and what it does is then read from the record of
// starts. ProgramFailed stands for the first failure, so no start comes before the first restart
// in the record. The tests that expect restarts wait on the record with WaitForRecord before they
// count its events. The short delay keeps those waits brief.
constexpr auto FAST = std::chrono::milliseconds(10);

// The shell line is given to /bin/sh; it holds no single quote.
RecordedProgram Program(const char* commandLine) {
    RecordedProgram program;
    program.path = "/bin/sh";
    program.parameter = std::string("-c '") + commandLine + "'";
    program.run = "r1";
    program.list = "startup";
    program.key = "0";
    program.name = "Flaky";
    program.commandLine = commandLine;
    return program;
}

class Restarts : public testing::Test {
protected:
    // The folder must be there before WaitForRecord adds its inotify watch; without the watch no
    // change would wake it, and it would sit out its deadline.
    void SetUp() override { MakePrivateFolders(home.State()); }
    TempHome home;
};

TEST_F(Restarts, AFailingProgramIsRestartedThreeTimesThenGivenUp) {
    Restarter restarter(FAST);
    RecordedProgram program = Program("exit 1");
    restarter.ProgramFailed(program);
    // A Restarted event with value 0 is the giving up, and values 1 to 3 number the restarts.
    // Waiting for the 0 means the whole sequence is there to compare.
    ASSERT_TRUE(WaitForRecord(home.State(), [](const std::vector<RecordEvent>& events) {
        for (const RecordEvent& event : events) {
            if (event.kind == RecordEventKind::Restarted && event.value == 0)
                return true;
        }
        return false;
    }));
    std::vector<RecordEvent> events = ReadRecord();
    std::vector<std::string> kinds;
    for (const RecordEvent& event : events) {
        std::string kind = RecordEventWord(event.kind);
        if (event.kind == RecordEventKind::Restarted)
            kind.append(" ").append(std::to_string(event.value));
        kinds.push_back(kind);
    }
    // Three rounds of restarted, start and exited, then the giving up: ten events.
    EXPECT_EQ(kinds, (std::vector<std::string>{"restarted 1", "start", "exited", "restarted 2",
                                               "start", "exited", "restarted 3", "start", "exited",
                                               "restarted 0"}));
    EXPECT_EQ(events.back().text, "given up: 3 restarts within 60 s");
}

TEST_F(Restarts, TheDelayDoublesWithEachRestartInTheWindow) {
    Restarter restarter(std::chrono::seconds(1));
    // The argument counts the restarts already made: 1 s, doubled once for 1 and twice for 2.
    EXPECT_EQ(restarter.DelayAfter(0), std::chrono::seconds(1));
    EXPECT_EQ(restarter.DelayAfter(1), std::chrono::seconds(2));
    EXPECT_EQ(restarter.DelayAfter(2), std::chrono::seconds(4));
}

TEST_F(Restarts, ARestartThatEndsWellIsTheLast) {
    Restarter restarter(FAST);
    std::string flag = home.path + "/failed-once";
    // Fails the first time only.
    std::string line = "test -e " + flag + " || { touch " + flag + "; exit 1; }";
    RecordedProgram program = Program(line.c_str());
    restarter.ProgramFailed(program);
    ASSERT_TRUE(WaitForRecord(home.State(), [](const std::vector<RecordEvent>& events) {
        return CountEvents(events, RecordEventKind::Exited) == 2;
    }));
    restarter.Stop();
    std::vector<RecordEvent> events = ReadRecord();
    // Two restarts, not one: the reported failure ran nothing, so the first restart makes the flag
    // file and exits with 1, and the second finds it and exits with 0.
    EXPECT_EQ(CountEvents(events, RecordEventKind::Restarted), 2);
    EXPECT_EQ(events.back().kind, RecordEventKind::Exited);
    EXPECT_EQ(events.back().value, 0);
}

TEST_F(Restarts, AStoppedRestarterStartsNothing) {
    Restarter restarter(FAST);
    restarter.Stop();
    restarter.ProgramFailed(Program("exit 1"));
    // Not even a giving up is recorded for a failure reported after Stop.
    EXPECT_TRUE(ReadRecord().empty());
}

} // namespace
