// RecordedStartupRun: a start-up walk as the Dock and `dawnrun run` carry it out, with each
// start written to the record, its wait, its skip rules, its once mark and its restarts.
// Used on the walking thread; the outcomes are recorded from the reaper thread.
#pragma once

#include "launch/RunRecorder.h"
#include "launch/StartupRun.h"

class RecordedStartupRun : public StartupObserver {
public:
    explicit RecordedStartupRun(const char* begunBy) : recorder("startup", begunBy) {}

    // Starts, waits, skips and once marks. `onExit` is called (on the reaper thread) for
    // each program that ends, after its outcome is recorded.
    RunHooks Hooks(ExitCallback onExit = {});

    void Skipped(const RunStep& step, const char* reason) override;
    void WaitEnded(const RunStep& step, pid_t pid, bool met, os::bigtime_t waited) override;
    void FirstSecondsOver() override { recorder.RecordStillRunning(); }

    const os::String& GetRunId() const { return recorder.GetRunId(); }

    // What the hooks' start does: records, starts, marks a once entry as run.
    pid_t Start(const RunStep& step, const ExitCallback& onExit);

private:
    RunRecorder recorder;
};
