// The record read back as runs: for each run, its entries in the order they were first
// recorded, each with its latest pid and outcome. This is what `dawnrun status` shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "launch/StartRecord.h"

struct EntryOutcome {
    os::String key, name, commandLine;
    pid_t pid = 0;
    os::bigtime_t startedAt = 0; // when the record says `pid` was started
    std::string outcome;         // "running", "exited with status 3", "skipped (once)", ...
    std::string wait;            // "wait met after 812 ms", "wait timed out after 30000 ms", ""
    int restarts = 0;
    bool restartGivenUp = false;
    bool failed = false;
    bool waitTimedOut = false;
    bool endKnown = false; // an exit, a kill or a skip is recorded: "running" says less
    bool reached = false;  // the walk got to it: more than its plan is recorded
};

enum class RunState {
    Finished, // its walk got to its end
    Running,  // the process that walks it is still at it
    CutShort, // stopped before its end, or its process ended before the walk did
    Unknown,  // recorded before runs recorded their end, or its beginning has rotated away
};

struct RecordedRun {
    os::String id, list, begunBy;
    os::bigtime_t time = 0;
    pid_t recorder = 0;           // the process that walked it
    std::string recorderIdentity; // see ProcessIdentity; "" in older records
    RunState state = RunState::Unknown;
    bool stopped = false;     // its end says it was stopped (cut short while its process lived)
    long long lostEvents = 0; // events that could not be written to the record
    std::vector<EntryOutcome> entries;

    // An entry failed, the run was cut short or its record is incomplete.
    bool Failed() const;
    // Events of it are missing: noted as lost, or a run that got to its end has entries
    // that it never reached.
    bool Incomplete() const;
    // The entries the run was to start and never got to (when it was cut short).
    std::vector<const EntryOutcome*> NeverStarted() const;
};

// Whether the process `pid` that began a run is still the one of `identity`, and so still
// at the run when the record has no end of it.
using RecorderCheck = std::function<bool(pid_t pid, const std::string& identity)>;
bool RecorderIsAlive(pid_t pid, const std::string& identity);

// Every run in the record, oldest first. Events of a run whose beginning has rotated away
// are gathered under a run of their own with an empty `begunBy`.
std::vector<RecordedRun> GatherRuns(const std::vector<RecordEvent>& events,
                                    const RecorderCheck& alive = RecorderIsAlive);
// The outcome and wait texts together: "running; wait met after 812 ms; restarted 2 times".
std::string DescribeOutcome(const EntryOutcome& entry);
