// The record read back as runs: for each run, its entries in the order they were first
// recorded, each with its latest pid and outcome. This is what `dawnrun status` shows.
#pragma once

#include <string>
#include <vector>

#include "launch/StartRecord.h"

struct EntryOutcome {
    os::String key, name, commandLine;
    pid_t pid = 0;
    std::string outcome; // "running", "exited with status 3", "skipped (once)", ...
    std::string wait;    // "wait met after 812 ms", "wait timed out after 30000 ms", ""
    int restarts = 0;
    bool restartGivenUp = false;
    bool failed = false;
    bool waitTimedOut = false;
    bool endKnown = false; // an exit, a kill or a skip is recorded: "running" says less
};

struct RecordedRun {
    os::String id, list, begunBy;
    os::bigtime_t time = 0;
    std::vector<EntryOutcome> entries;
    bool Failed() const;
};

// Every run in the record, oldest first. Events of a run whose beginning has rotated away
// are gathered under a run of their own with an empty `begunBy`.
std::vector<RecordedRun> GatherRuns(const std::vector<RecordEvent>& events);
// The outcome and wait texts together: "running; wait met after 812 ms; restarted 2 times".
std::string DescribeOutcome(const EntryOutcome& entry);
