// The record of starts: its lines, its bound, and that it never stands in a start's way.
#include "launch/StartRecord.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/RunHistory.h"

namespace {

// Time, run, list and pid are the same in each event, so tests can tell events apart only by the
// arguments and by their order.
RecordEvent Event(const char* key, RecordEventKind kind, long long value = 0,
                  const char* text = "") {
    RecordEvent event;
    event.time = 1766390400000000;
    event.run = "r1";
    event.list = "startup";
    event.key = key;
    event.name = std::string("Name ") + key;
    event.kind = kind;
    event.pid = 4242;
    event.value = value;
    event.text = text;
    return event;
}

TEST(StartRecordLines, EveryEventReadsBackAsWritten) {
    // Tab separates the fields and newline ends a line, so both must be escaped to survive the
    // round trip; the quotes and the backslash must come back unchanged too.
    RecordEvent odd = Event("0", RecordEventKind::Start, 0, "\"/a b\" -c 'x\ty'\nz\\");
    odd.name = "tab\there";
    for (RecordEvent event :
         {odd, Event("1", RecordEventKind::Killed, 9, "Killed"),
          Event("2", RecordEventKind::NotStarted, -1), Event("3", RecordEventKind::WaitMet, 812)}) {
        std::string line = FormatRecordLine(event);
        // The one newline is the line's own end; the one inside the text must not appear as a raw
        // byte.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        // The parser takes a line without its newline, so the last byte is cut off first.
        EXPECT_EQ(ParseRecordLine(line.substr(0, line.size() - 1)), event);
    }
}

TEST(StartRecordLines, AHugeCommandLineIsCutToOneWriteAndStillParses) {
    RecordEvent event = Event("0", RecordEventKind::Start, 0, "");
    event.text = std::string(10000, '\\');
    std::string line = FormatRecordLine(event);
    // The limit covers the whole line, with the other fields and the newline, and not just the
    // text.
    EXPECT_LE(line.size(), MAX_RECORD_LINE_BYTES);
    std::optional<RecordEvent> read = ParseRecordLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(read);
    // The text may come back shorter, so it is compared at its own length. A cut through the
    // middle of an escaped character would fail to parse or leave something other than
    // backslashes.
    EXPECT_EQ(read->text.str(), std::string(read->text.size(), '\\'));
}

TEST(StartRecordLines, DamagedLinesAreNotEvents) {
    // A line needs exactly nine fields, a numeric time and a known kind. In turn these are: empty,
    // no tabs, eight fields because the tab before the empty text is missing, "x" as the time, the
    // unknown kind "jump", and ten fields.
    for (const char* line :
         {"", "garbage", "1\tr\tstartup\t0\tA\tstart\t1\t0", "x\tr\tstartup\t0\tA\tstart\t1\t0\t",
          "1\tr\tstartup\t0\tA\tjump\t1\t0\t", "1\tr\tstartup\t0\tA\tstart\t1\t0\t\textra"})
        EXPECT_FALSE(ParseRecordLine(line)) << line;
}

class StartRecordFile : public testing::Test {
protected:
    // Each test gets a fresh HOME, so its record starts out missing.
    TempHome home;
};

TEST_F(StartRecordFile, StaysBoundedKeepingTheLatestEvents) {
    RecordEvent event = Event("0", RecordEventKind::Start, 0, "");
    event.text = std::string(1000, 'c');
    const int written = 1000; // about 1 MiB of lines
    for (int i = 0; i < written; ++i) {
        // The value serves as a serial number, which lets the checks below find gaps and wrong
        // order.
        event.value = i;
        AppendRecord(event);
    }
    struct stat current, old;
    ASSERT_EQ(stat(home.Record().c_str(), &current), 0);
    // The .old file exists only if the record passed its bound and was set aside at least once, so
    // this shows that the bound was really reached.
    ASSERT_EQ(stat((home.Record() + ".old").c_str(), &old), 0);
    // A file may pass the bound by one line at most, hence the extra line allowed for both files.
    EXPECT_LE(current.st_size, MAX_RECORD_FILE_BYTES + off_t(MAX_RECORD_LINE_BYTES));
    EXPECT_LE(old.st_size, MAX_RECORD_FILE_BYTES + off_t(MAX_RECORD_LINE_BYTES));
    // The record holds command lines, so only its owner may read it.
    EXPECT_EQ(current.st_mode & 0777, 0600u);
    std::vector<RecordEvent> events = ReadRecord();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().value, written - 1);
    // Neighbours must differ by exactly 1. The oldest events may be gone, so the first value is
    // not checked.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(events[i].value, events[i - 1].value + 1) << "in order, none lost between";
}

TEST_F(StartRecordFile, DamagedAndTornLinesAreSkipped) {
    AppendRecord(Event("0", RecordEventKind::Start));
    { std::ofstream(home.Record(), std::ios::app) << "\x01\x02 not a line\n1\t2\n"; }
    // The damage above ends with a newline, so this event starts on a line of its own and must
    // still be found after it.
    AppendRecord(Event("0", RecordEventKind::Exited, 3));
    {
        // Four of the nine fields and no newline, as a write that was cut short would leave them.
        std::ofstream(home.Record(), std::ios::app) << "1766390400000000\tr1\tstartup\t1"; // torn
    }
    std::vector<RecordEvent> events = ReadRecord();
    // Five lines are in the file: two events, two lines of garbage and the torn one. Only the
    // events count.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, RecordEventKind::Exited);
}

TEST_F(StartRecordFile, AnUnwritableStateFolderLosesTheRecordOnly) {
    // A file where the folder should be: nothing can be created below it.
    WriteFile(home.path + "/state", "not a folder");
    // The state folder would lie below a regular file, so creating it has to fail. AppendRecord
    // must still return normally.
    setenv("XDG_STATE_HOME", (home.path + "/state").c_str(), 1);
    AppendRecord(Event("0", RecordEventKind::Start));
    EXPECT_TRUE(ReadRecord().empty());
    // TempHome puts back an earlier value but does not clear the variable when there was none, so
    // the test has to remove its own.
    unsetenv("XDG_STATE_HOME");
}

TEST_F(StartRecordFile, XdgStateHomeIsUsedWhenAbsolute) {
    setenv("XDG_STATE_HOME", (home.path + "/xdg").c_str(), 1);
    EXPECT_EQ(StateFolder(), os::String(home.path + "/xdg/dawnrun"));
    // A relative path is ignored, and the folder falls back to .local/state below HOME.
    setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(StateFolder(), os::String(home.State()));
    unsetenv("XDG_STATE_HOME");
}

TEST(RunHistory, EachEntryShowsItsLatestOutcome) {
    RecordEvent run = Event("", RecordEventKind::Run, 0, "dock");
    // Events of different entries are interleaved, as in a real run, so they have to be gathered
    // by key. Entry 4 fails, is restarted and runs again: its latest state wins, and it does not
    // count as failed.
    std::vector<RecordEvent> events = {
        run,
        Event("0", RecordEventKind::Start, 0, "\"/bin/a\" "),
        Event("1", RecordEventKind::Start),
        Event("0", RecordEventKind::WaitMet, 812),
        Event("2", RecordEventKind::Skipped, 0, "only-on"),
        Event("0", RecordEventKind::Running),
        Event("1", RecordEventKind::NotStarted, 127, "/bin/b: No such file or directory"),
        Event("3", RecordEventKind::Start),
        Event("3", RecordEventKind::Killed, 9, "Killed"),
        Event("4", RecordEventKind::Start),
        Event("4", RecordEventKind::Exited, 1),
        Event("4", RecordEventKind::Restarted, 1),
        Event("4", RecordEventKind::Start),
        Event("4", RecordEventKind::Running),
    };
    std::vector<RecordedRun> runs = GatherRuns(events);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].begunBy, "dock");
    std::vector<std::string> outcomes;
    for (const EntryOutcome& entry : runs[0].entries)
        outcomes.push_back(entry.key.str() + ": " + DescribeOutcome(entry) +
                           (entry.failed ? " (failed)" : ""));
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{
                  "0: running; wait met after 812 ms",
                  "1: could not be started (status 127): /bin/b: No such file or directory "
                  "(failed)",
                  "2: skipped (only-on)",
                  "3: killed by signal 9 (Killed) (failed)",
                  "4: running; restarted 1 time",
              }));
    // Entries 1 and 3 are enough to make the whole run a failed one.
    EXPECT_TRUE(runs[0].Failed());
    runs = GatherRuns({run, Event("0", RecordEventKind::Start),
                       Event("0", RecordEventKind::WaitTimedOut, 30000)});
    EXPECT_TRUE(runs[0].Failed()) << "a wait that timed out is a failure of the run";
    // An exit with status 0 is a good end, even for a program that is no longer running.
    runs = GatherRuns(
        {run, Event("0", RecordEventKind::Start), Event("0", RecordEventKind::Exited, 0)});
    EXPECT_FALSE(runs[0].Failed());
}

} // namespace
