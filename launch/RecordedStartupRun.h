// RecordedStartupRun: a start-up walk as the Dock and `dawnrun run` carry it out, with each
// start written to the record, its wait, its skip rules, its once mark and its restarts.
// Used on the walking thread; the outcomes are recorded from the reaper thread.
#pragma once

#include "launch/RunRecorder.h"
#include "launch/StartupRun.h"

class RecordedStartupRun : public StartupObserver {
public:
    // Records the run's beginning and the program entries of `steps`, which it is to walk.
    // `restarts`: "restart on-failure" entries are restarted (the Dock's runs; a run that
    // ends with its process, as `dawnrun run` does, restarts nothing).
    RecordedStartupRun(const char* begunBy, bool restarts, const std::vector<RunStep>& steps);
    // A run that has not recorded its end (a failure ended its walk) records it as stopped.
    ~RecordedStartupRun() override;
    RecordedStartupRun(const RecordedStartupRun&) = delete;
    RecordedStartupRun& operator=(const RecordedStartupRun&) = delete;

    // The walk is over; `finished` is what ExecuteStartupRun returned.
    void Ended(bool finished);

    // Starts, waits, skips and once marks. `onExit` is called (on the reaper thread) for
    // each program that ends, after its outcome is recorded.
    RunHooks Hooks(ExitCallback onExit = {});

    void Skipped(const RunStep& step, const char* reason) override;
    void WaitEnded(const RunStep& step, pid_t pid, bool met, os::bigtime_t waited) override;
    void WaitNotMet(const RunStep& step, pid_t pid, const char* why, os::bigtime_t waited) override;
    void FirstSecondsOver() override { recorder.RecordStillRunning(); }

    const os::String& GetRunId() const { return recorder.GetRunId(); }
    // See RunRecorder::WaitForEndedPrograms.
    bool WaitForEndedPrograms(os::bigtime_t timeout) const {
        return recorder.WaitForEndedPrograms(timeout);
    }

    // What the hooks' start does: records, starts, marks a once entry as run.
    pid_t Start(const RunStep& step, const ExitCallback& onExit);

private:
    void EndRecorded(); // once, after the run's end has been posted

    RunRecorder recorder;
    bool restarts;
    bool ended = false;
};

// Waits, `timeout` microseconds at most, until every start-up run of this process has
// posted its end to the record: a Dock that is going down has told its runs to stop (each
// records that on its own walking thread), and must not end before they have said so. False
// when the time ran out first.
bool WaitForStartupRunsToRecordTheirEnd(os::bigtime_t timeout);
