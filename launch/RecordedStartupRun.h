// RecordedStartupRun: a start-up walk as the Dock and `dawnrun run` carry it out, with each
// start written to the record, its wait, its skip rules, its once mark and its restarts.
// Used on the walking thread; the outcomes are recorded from the reaper thread.
#pragma once

#include "launch/RunRecorder.h"
#include "launch/StartupRun.h"

class RecordedStartupRun : public StartupObserver {
public:
    // `restarts`: "restart on-failure" entries are restarted (the Dock's runs; a run that
    // ends with its process, as `dawnrun run` does, restarts nothing).
    RecordedStartupRun(const char* begunBy, bool restarts)
        : recorder("startup", begunBy), restarts(restarts) {}

    // Starts, waits, skips and once marks. `onExit` is called (on the reaper thread) for
    // each program that ends, after its outcome is recorded.
    RunHooks Hooks(ExitCallback onExit = {});

    void Skipped(const RunStep& step, const char* reason) override;
    void WaitEnded(const RunStep& step, pid_t pid, bool met, os::bigtime_t waited) override;
    void FirstSecondsOver() override { recorder.RecordStillRunning(); }

    const os::String& GetRunId() const { return recorder.GetRunId(); }
    // See RunRecorder::WaitForEndedPrograms.
    bool WaitForEndedPrograms(os::bigtime_t timeout) const {
        return recorder.WaitForEndedPrograms(timeout);
    }

    // What the hooks' start does: records, starts, marks a once entry as run.
    pid_t Start(const RunStep& step, const ExitCallback& onExit);

private:
    RunRecorder recorder;
    bool restarts;
};
