// Starts the programs of one run and writes each start and its outcome to the record
// (StartRecord.h): its beginning and end, the entries it is to start, each start, "running"
// after the first second, the exit status or signal, a start that failed (the shell's 126 or
// 127 within its first second), the end of a wait, a skip.
//
// The outcome of a program arrives on the reaper thread, possibly after the run (and this
// object) are gone; what it records is copied into its callback. Start and the other calls
// are made from the walking thread.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "launch/EntryStart.h"
#include "launch/ListFile.h"
#include "launch/Process.h"
#include "launch/StartRecord.h"

// What a recorded start is: enough to write its events and to start it again.
struct RecordedProgram {
    os::String run{}, list{}, key{}, name{};
    os::String path{}, parameter{}; // what is started
    os::String commandLine{};       // the same as the shell line the record shows
    os::String journalIdentifier{}; // "" when the program's output goes where the Dock's goes
    os::String desktopId{};         // started from this desktop entry while it is installed
    // Where its events go: the record folder as it was when its run began, also for its
    // restarts and for its end, which the reaper's thread writes (no thread but the one that
    // began the run reads the environment, which a test's teardown may be changing).
    std::optional<os::String> recordFolder = StateFolder();
    // PlanLaunch(path, parameter) made before the start; null: planned at the start.
    std::shared_ptr<const LaunchPlan> plan{};
};

// An event about the program, of that kind, with no pid, value or text yet.
RecordEvent ProgramEvent(const RecordedProgram& program, RecordEventKind kind, pid_t pid = 0);

// How a child's end reads in the record: a shell's 126 or 127 within the first second means
// the program could not be started at all.
RecordEvent OutcomeEvent(const RecordedProgram& program, pid_t pid, const ChildExit& exit);
// True when that outcome is a failure ("restart on-failure" restarts it; status reports it).
bool IsFailure(const ChildExit& exit);

// The microseconds within which a shell's 126/127 means "could not be started".
constexpr os::bigtime_t FIRST_SECOND_MICROSECONDS = 1000000;

// How far the record of a started program has got: its start is written by the starting
// thread, its end on the reaper thread, which waits for the start.
struct EndMark {
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id starter;    // the thread that starts it, set before the start
    bool startRecorded = false; // its start is in the record (guarded by lock)
    bool recorded = false;      // its outcome is in the record (guarded by lock)
    bool handled = false;       // and its exit callback has returned (guarded by lock)
};

class RunRecorder {
public:
    // Records the beginning of a run of `list` ("startup" or "quick"), begun by `begunBy`,
    // walked by this process: a run with no end in the record whose process is gone was
    // cut short.
    // When its events are posted to the record's writer (RecordWriter.h): each as it
    // happens, or all at RecordEnd (or the destructor), one wake of the writer for a run
    // that is over at once.
    enum class Posting { EachEvent, AtTheEnd };
    RunRecorder(const char* list, const char* begunBy, Posting posting = Posting::EachEvent);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    const os::String& GetRunId() const { return runId; }

    // Starts the entry's program with its output to the journal under the entry's identifier
    // when there is a journal, records the start and, later, the outcome. `onExit` is called
    // after the outcome is recorded (on the reaper thread). Returns the pid, -1 when nothing
    // was started, or 0 for an application activated on the session bus, which is no child
    // of ours (no outcome, no exit callback, nothing to wait for). A program started with
    // `restartOnFailure` that fails is handed to the Restarter.
    // `settings` go into this start's environment only, never into a restart's. `prepared`,
    // where given, was made from this same entry (PrepareEntryStart).
    pid_t Start(const os::String& key, const LaunchEntry& entry, ExitCallback onExit = {},
                bool restartOnFailure = false, const EnvironmentSettings& settings = {},
                const EntryStart* prepared = nullptr);
    // Why the last Start returned -1, as the record says it.
    const std::string& GetLastStartProblem() const { return lastStartProblem; }
    // Records "running" for every program started here that has not ended yet.
    void RecordStillRunning();
    // `why`: what an unmet wait is recorded with beside its time (nullptr: it timed out).
    void RecordWait(const os::String& key, const os::String& name, pid_t pid, bool met,
                    os::bigtime_t waitedMicroseconds, const char* why = nullptr);
    void RecordSkip(const os::String& key, const os::String& name, const char* reason);
    // An entry the run is to start, recorded before the first start: a run cut short can
    // then say which entries it never got to.
    void RecordPlanned(const os::String& key, const os::String& name);
    // The walk is over: `finished` false when it was stopped before its end.
    void RecordEnd(bool finished);
    // Waits, `timeout` microseconds at most, until every program started here that has
    // already ended has its outcome recorded and its exit callback run: the reaper does that
    // on its own thread, so a run's process could otherwise end before the record says how
    // its last program ended. Programs still running are not waited for. False when the
    // time ran out first.
    bool WaitForEndedPrograms(os::bigtime_t timeout) const;

private:
    struct Started {
        RecordedProgram program; // without its parameter: what its "running" event needs
        pid_t pid;
        std::shared_ptr<EndMark> end;
        bool reported = false;
    };
    RecordEvent Event(const os::String& key, const os::String& name, RecordEventKind kind) const;
    void Record(RecordEvent event);
    void PostHeld();

    os::String runId;
    os::String list;
    std::optional<os::String> folder = StateFolder(); // the record this run writes to
    std::vector<Started> started;                     // on the walking thread only
    // Activated starts, whose answer is recorded after their start's event is posted.
    std::vector<std::shared_ptr<EndMark>> activated; // on the walking thread only
    std::string lastStartProblem;
    bool holding = false;          // Posting::AtTheEnd, until then
    std::vector<RecordEvent> held; // while holding
};

// Starts a recorded program again (its command line, its journal identifier) and records
// the start and its outcome under the same run; `onExit` as for RunRecorder::Start.
pid_t StartRecordedProgram(const RecordedProgram& program, ExitCallback onExit);

// A quick launch: a run of one program of the quick-launch list, recorded as begun by
// `begunBy`, with `settings` in its environment (a click's launch feedback). Returns the pid
// or -1. `prepared` as for RunRecorder::Start.
pid_t StartQuickLaunch(const os::String& key, const LaunchEntry& entry, const char* begunBy,
                       ExitCallback onExit = {}, const EnvironmentSettings& settings = {},
                       std::string* whyNotStarted = nullptr, const EntryStart* prepared = nullptr);
