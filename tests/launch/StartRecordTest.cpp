// The record of starts: its lines, its bound, and that it never stands in a start's way.
#include "launch/StartRecord.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/RunHistory.h"

namespace {

// The record of starts is checked at three levels: single lines through FormatRecordLine and
// ParseRecordLine, the file through AppendRecord and ReadRecord, and the runs that GatherRuns
// makes of a list of events. Event supplies the same time, run and pid each time, so tests vary
// just the key, kind, value and text. The file tests work in a temporary home and put back the
// limits and environment variables they change, since these belong to the whole process. The
// history tests mostly build their events in memory, and one uses a real child process to tell a
// living recorder from an ended one.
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
    // The text holds a tab, a newline and a final backslash, and the name a tab: unescaped, these
    // would split a field or a line.
    RecordEvent odd = Event("0", RecordEventKind::Start, 0, "\"/a b\" -c 'x\ty'\nz\\");
    odd.name = "tab\there";
    for (RecordEvent event :
         {odd, Event("1", RecordEventKind::Killed, 9, "Killed"),
          Event("2", RecordEventKind::NotStarted, -1), Event("3", RecordEventKind::WaitMet, 812)}) {
        std::string line = FormatRecordLine(event);
        // The one newline is the line's own end. It is taken off before parsing, as std::getline
        // would do.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        EXPECT_EQ(ParseRecordLine(line.substr(0, line.size() - 1)), event);
    }
}

TEST(StartRecordLines, AHugeCommandLineIsCutToOneWriteAndStillParses) {
    RecordEvent event = Event("0", RecordEventKind::Start, 0, "");
    // Backslashes make the cut hard: one that fell inside an escape would leave a line that does
    // not parse, or a text ending in something else. How much survives is left open; what does
    // must be backslashes alone.
    event.text = std::string(10000, '\\');
    std::string line = FormatRecordLine(event);
    EXPECT_LE(line.size(), MAX_RECORD_LINE_BYTES);
    std::optional<RecordEvent> read = ParseRecordLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text.str(), std::string(read->text.size(), '\\'));
}

TEST(StartRecordLines, DamagedLinesAreNotEvents) {
    // A whole line has nine fields parted by tabs, the last of which may be empty. After the empty
    // line and the one without tabs come a line of eight fields, a time that is no number, an
    // unknown kind and a line of ten fields.
    for (const char* line :
         {"", "garbage", "1\tr\tstartup\t0\tA\tstart\t1\t0", "x\tr\tstartup\t0\tA\tstart\t1\t0\t",
          "1\tr\tstartup\t0\tA\tjump\t1\t0\t", "1\tr\tstartup\t0\tA\tstart\t1\t0\t\textra"})
        EXPECT_FALSE(ParseRecordLine(line)) << line;
}

class StartRecordFile : public testing::Test {
protected:
    TempHome home;
};

TEST_F(StartRecordFile, StaysBoundedKeepingTheLatestEvents) {
    RecordEvent event = Event("0", RecordEventKind::Start, 0, "");
    event.text = std::string(1000, 'c');
    const int written = 1000; // about 1 MiB of lines
    for (int i = 0; i < written; ++i) {
        // The value serves as a serial number, so that a gap or a swap shows when the events are
        // read back.
        event.value = i;
        AppendRecord(event);
    }
    struct stat current, old;
    ASSERT_EQ(stat(home.Record().c_str(), &current), 0);
    ASSERT_EQ(stat((home.Record() + ".old").c_str(), &old), 0);
    // One line beyond the bound is allowed, which leaves room for a size that is checked before
    // the line is added.
    EXPECT_LE(current.st_size, MAX_RECORD_FILE_BYTES + off_t(MAX_RECORD_LINE_BYTES));
    EXPECT_LE(old.st_size, MAX_RECORD_FILE_BYTES + off_t(MAX_RECORD_LINE_BYTES));
    EXPECT_EQ(current.st_mode & 0777, 0600u);
    std::vector<RecordEvent> events = ReadRecord();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().value, written - 1);
    // The first value is left open, as the oldest events may be dropped. From there on each value
    // must be one higher, also where the reading passes from the old file to the current one.
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(events[i].value, events[i - 1].value + 1) << "in order, none lost between";
}

TEST_F(StartRecordFile, DamagedAndTornLinesAreSkipped) {
    AppendRecord(Event("0", RecordEventKind::Start));
    { std::ofstream(home.Record(), std::ios::app) << "\x01\x02 not a line\n1\t2\n"; }
    // This good line comes after the damaged ones, so finding it shows that the reading goes on
    // past them.
    AppendRecord(Event("0", RecordEventKind::Exited, 3));
    {
        std::ofstream(home.Record(), std::ios::app) << "1766390400000000\tr1\tstartup\t1"; // torn
    }
    std::vector<RecordEvent> events = ReadRecord();
    // Five lines are in the file: two events, two damaged lines and a torn one that stops after
    // its fourth field without a newline.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, RecordEventKind::Exited);
}

TEST_F(StartRecordFile, AnUnwritableStateFolderLosesTheRecordOnly) {
    // A file where the folder should be: nothing can be created below it.
    WriteFile(home.path + "/state", "not a folder");
    // An absolute XDG_STATE_HOME takes the place of the default state folder, so the record would
    // have to go below a plain file.
    setenv("XDG_STATE_HOME", (home.path + "/state").c_str(), 1);
    AppendRecord(Event("0", RecordEventKind::Start));
    EXPECT_TRUE(ReadRecord().empty());
    unsetenv("XDG_STATE_HOME");
}

TEST_F(StartRecordFile, AKeptDescriptorRecordsWhenNoneIsLeftToOpen) {
    // This append has to come before the limit is lowered: it leaves the open descriptor that the
    // later one relies on.
    ASSERT_TRUE(AppendRecord(Event("0", RecordEventKind::Start)));
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    // dup gives the lowest free number, and closing it frees that number again. With 0 to 4 open
    // it gives 5, and a limit of 5 then leaves no number for a new descriptor, while those already
    // open go on working.
    int lowestFree = dup(0);
    close(lowestFree);
    // Just the soft limit is lowered. The hard one stays as it was, so an unprivileged process may
    // raise the soft one again.
    rlimit none = old;
    none.rlim_cur = rlim_t(lowestFree); // every open from here on fails with EMFILE
    setrlimit(RLIMIT_NOFILE, &none);
    bool written = AppendRecord(Event("0", RecordEventKind::Exited, 3));
    // The limit is put back before anything is checked, because ReadRecord has to open the file.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(written);
    std::vector<RecordEvent> events = ReadRecord();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, RecordEventKind::Exited);
}

TEST_F(StartRecordFile, ALossIsSaidOnceAndNotedByTheNextEventWritten) {
    // Long enough that what standard error says (captured to a file, which the limit below
    // binds too) fits below it.
    ASSERT_TRUE(AppendRecord(Event("", RecordEventKind::Run, 0, std::string(1000, 'd').c_str())));
    testing::internal::CaptureStderr();
    {
        // The limit equals the file's present size, so not one more byte can be added to it. It
        // holds to the end of this block, and both events inside are lost.
        FileSizeLimit full(rlim_t(std::filesystem::file_size(home.Record())));
        EXPECT_FALSE(AppendRecord(Event("0", RecordEventKind::Start)));
        EXPECT_FALSE(AppendRecord(Event("0", RecordEventKind::Exited)));
    }
    std::string said = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match at the very start alone, so this asks whether the message
    // begins with these words.
    EXPECT_EQ(said.rfind("Dawnrun: could not write to the record of starts " + home.Record(), 0),
              0u)
        << said;
    // Two appends failed, but one line was said.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    ASSERT_TRUE(AppendRecord(Event("1", RecordEventKind::Start)));
    std::vector<RecordEvent> events = ReadRecord();
    ASSERT_EQ(events.size(), 3u);
    // The note comes after the event that got through: the run, the start of entry 1, then Lost
    // with a value of 2 for the two events that failed.
    EXPECT_EQ(events[2].kind, RecordEventKind::Lost);
    EXPECT_EQ(events[2].run, "r1");
    EXPECT_EQ(events[2].value, 2);
    std::vector<RecordedRun> runs = GatherRuns(events);
    ASSERT_EQ(runs.size(), 1u);
    // The Lost event carries the run's id, so GatherRuns can count the loss against that run,
    // although no entry in it failed.
    EXPECT_TRUE(runs[0].Incomplete());
    EXPECT_TRUE(runs[0].Failed());
}

TEST_F(StartRecordFile, OnlyARegularFileIsWrittenTo) {
    // The folder is made by hand so that the FIFO can take the record's name before any append
    // creates a regular file there.
    MakePrivateFolders(home.State());
    ASSERT_EQ(mkfifo(home.Record().c_str(), 0600), 0);
    // With a reader there, a FIFO would take the lines.
    int reader = open(home.Record().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The refusal may be reported on standard error; capturing it keeps it out of the test's
    // output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(AppendRecord(Event("0", RecordEventKind::Start)));
    testing::internal::GetCapturedStderr();
    char byte;
    // read gives 0 when no writer has the FIFO open and -1 when one has but wrote nothing. Either
    // will do; a 1 would mean that a line went in.
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing went into the FIFO";
    close(reader);
}

TEST_F(StartRecordFile, XdgStateHomeIsUsedWhenAbsolute) {
    setenv("XDG_STATE_HOME", (home.path + "/xdg").c_str(), 1);
    EXPECT_EQ(StateFolder(), os::String(home.path + "/xdg/dawnrun"));
    setenv("XDG_STATE_HOME", "relative/state", 1);
    // A relative path is ignored, and the folder is the default one again.
    EXPECT_EQ(StateFolder(), os::String(home.State()));
    unsetenv("XDG_STATE_HOME");
}

TEST(RunHistory, EachEntryShowsItsLatestOutcome) {
    RecordEvent run = Event("", RecordEventKind::Run, 0, "dock");
    // The entries' events are interleaved, as in a real run, and must be sorted by key. A later
    // event replaces the outcome: entry 4 exits with 1 but is running after its restart, so it
    // does not count as failed. The wait of entry 0 is kept beside its outcome instead of being
    // replaced by Running.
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
    EXPECT_TRUE(runs[0].Failed());
    runs = GatherRuns({run, Event("0", RecordEventKind::Start),
                       Event("0", RecordEventKind::WaitTimedOut, 30000)});
    EXPECT_TRUE(runs[0].Failed()) << "a wait that timed out is a failure of the run";
    runs = GatherRuns(
        {run, Event("0", RecordEventKind::Start), Event("0", RecordEventKind::Exited, 0)});
    EXPECT_FALSE(runs[0].Failed());
}

// A run's beginning as the recorder writes it; `identity` "" as in older records.
RecordEvent Beginning(const std::string& identity) {
    RecordEvent run = Event("", RecordEventKind::Run, 0, "dock");
    // A Run event belongs to no entry, so its key is free to carry the identity of the process
    // that recorded it.
    run.key = identity;
    return run;
}

TEST(RunHistory, ARunWithoutItsEndIsRunningWhileItsProcessLivesAndCutShortAfter) {
    // The value tells the two ends apart: 0 for a run that was stopped, 1 for one that got to its
    // end.
    RecordEvent stopped = Event("", RecordEventKind::RunEnded, 0);
    RecordEvent finished = Event("", RecordEventKind::RunEnded, 1);
    RecordEvent lost = Event("", RecordEventKind::Lost, 2);
    // Entry 0 runs to a good end, while entry 1 is planned and not heard of again. What is said of
    // entry 1 therefore depends on the state of the run alone.
    const std::vector<RecordEvent> walked = {
        Event("0", RecordEventKind::Planned), Event("1", RecordEventKind::Planned),
        Event("0", RecordEventKind::Start), Event("0", RecordEventKind::Exited, 0)};
    struct Case {
        const char* what;
        std::string identity;
        bool alive;
        std::vector<RecordEvent> after; // after the walked events
        RunState state;
        std::string second; // the outcome of entry 1
        bool failed, incomplete;
    };
    // A recorded end outweighs the process: the stopped run is cut short although its process is
    // alive, and the finished one is finished although it is gone. Without an end, the process
    // decides between running and cut short. A loss makes the run failed and incomplete even while
    // it is still running.
    const Case cases[] = {
        {"an older record says nothing of it", "", false, {}, RunState::Unknown, "", false, false},
        {"its process is at it",
         "boot/42",
         true,
         {},
         RunState::Running,
         "not started yet",
         false,
         false},
        {"its process is gone",
         "boot/42",
         false,
         {},
         RunState::CutShort,
         "never started",
         true,
         false},
        {"it was stopped",
         "boot/42",
         true,
         {stopped},
         RunState::CutShort,
         "never started",
         true,
         false},
        {"it got to its end with one unrecorded",
         "boot/42",
         false,
         {finished},
         RunState::Finished,
         "not recorded",
         true,
         true},
        {"events were lost",
         "boot/42",
         true,
         {lost},
         RunState::Running,
         "not started yet",
         true,
         true},
    };
    for (const Case& c : cases) {
        std::vector<RecordEvent> events = {Beginning(c.identity)};
        for (const std::vector<RecordEvent>* part : {&walked, &c.after})
            events.insert(events.end(), part->begin(), part->end());
        // Index 0 is the run's beginning, and 1 and 2 are the two planned events. Without them
        // entry 1 is unknown, so one entry is left, and the checks below look at entry 0.
        if (c.identity.empty())
            events.erase(events.begin() + 1, events.begin() + 3); // no plan in older records
        std::string asked;
        std::vector<RecordedRun> runs =
            GatherRuns(events, [&](pid_t pid, const std::string& identity) {
                // Keeps what GatherRuns asked about, to show that the pid and the identity both
                // come from the Run event.
                asked = std::to_string(pid) + " " + identity;
                return c.alive;
            });
        ASSERT_EQ(runs.size(), 1u) << c.what;
        const RecordedRun& run = runs[0];
        EXPECT_EQ(run.state, c.state) << c.what;
        EXPECT_EQ(run.entries.size(), c.identity.empty() ? 1u : 2u) << c.what;
        EXPECT_EQ(run.entries.back().outcome,
                  c.identity.empty() ? "exited with status 0" : c.second)
            << c.what;
        EXPECT_EQ(run.Failed(), c.failed) << c.what;
        EXPECT_EQ(run.Incomplete(), c.incomplete) << c.what;
        // Entry 1 is listed as never started just when the run was cut short; in a running or
        // finished run it has another outcome.
        EXPECT_EQ(run.NeverStarted().size(), c.state == RunState::CutShort ? 1u : 0u) << c.what;
        if (c.state == RunState::Running) {
            EXPECT_EQ(asked, "4242 boot/42") << c.what;
        }
    }
}

TEST(RunHistory, ARecorderIsAliveOnlyAsTheProcessItWas) {
    std::string identity = ProcessIdentity(getpid());
    ASSERT_FALSE(identity.empty());
    EXPECT_TRUE(RecorderIsAlive(getpid(), identity));
    // The same pid started at another time is another process.
    EXPECT_FALSE(RecorderIsAlive(getpid(), identity + "0"));
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
        // The child must close its own copy of the writing end, or its read would not see the end
        // of the pipe when the parent closes the other copy. Until then it blocks there, alive for
        // the checks below.
        close(ready[1]);
        char byte;
        _exit(int(read(ready[0], &byte, 1)));
    }
    std::string childIdentity = ProcessIdentity(child);
    EXPECT_FALSE(childIdentity.empty());
    EXPECT_TRUE(RecorderIsAlive(child, childIdentity));
    close(ready[1]); // the child ends, unreaped: a zombie has ended all the same
    siginfo_t ended{};
    // Waits until the child has ended, but WNOWAIT leaves it unreaped. Without this wait the next
    // check could still find it alive, and without WNOWAIT it would already be gone.
    waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT);
    EXPECT_FALSE(RecorderIsAlive(child, childIdentity)) << "a zombie";
    // Now the child is reaped and its pid is no longer in use by it.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(RecorderIsAlive(child, childIdentity)) << "gone";
    close(ready[0]);
    EXPECT_FALSE(RecorderIsAlive(getpid(), "")) << "older records tell no identity";
}

} // namespace
