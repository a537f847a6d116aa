#include "launch/RecordedStartupRun.h"

#include "launch/Restarter.h"
#include "launch/SkipRules.h"

RecordedStartupRun::RecordedStartupRun(const char* begunBy, bool restarts,
                                       const std::vector<RunStep>& steps)
    : recorder("startup", begunBy), restarts(restarts) {
    for (const RunStep& step : steps) {
        if (step.kind == RunStep::Kind::Start)
            recorder.RecordPlanned(EntryKey(step.position), step.entry.name);
    }
}

RecordedStartupRun::~RecordedStartupRun() {
    if (!ended)
        recorder.RecordEnd(false);
}

void RecordedStartupRun::Ended(bool finished) {
    ended = true;
    recorder.RecordEnd(finished);
}

RunHooks RecordedStartupRun::Hooks(ExitCallback onExit) {
    return RunHooks{
        [this, onExit](const RunStep& step) { return Start(step, onExit); },
        MakeReadinessCondition,
        StandardSkipRule,
    };
}

pid_t RecordedStartupRun::Start(const RunStep& step, const ExitCallback& onExit) {
    const os::String key = EntryKey(step.position);
    pid_t pid =
        recorder.Start(key, step.entry, onExit, restarts && step.entry.options.restartOnFailure);
    // Marked once started: a once entry that cannot be started has still had its run.
    if (!step.entry.options.onceId.empty())
        MarkRunOnce(step.entry.options.onceId);
    return pid;
}

void RecordedStartupRun::Skipped(const RunStep& step, const char* reason) {
    recorder.RecordSkip(EntryKey(step.position), step.entry.name, reason);
}

void RecordedStartupRun::WaitEnded(const RunStep& step, pid_t pid, bool met, os::bigtime_t waited) {
    recorder.RecordWait(EntryKey(step.position), step.entry.name, pid, met, waited);
}

void RecordedStartupRun::WaitNotMet(const RunStep& step, pid_t pid, const char* why,
                                    os::bigtime_t waited) {
    recorder.RecordWait(EntryKey(step.position), step.entry.name, pid, false, waited, why);
}
