/*
 * Turns what a start-up walk does into record events: the walk starts programs through the hooks
 * and reports skips and waits through the observer methods, and all of these go to one
 * RunRecorder. A process-wide count tells how many runs have yet to post their end. The
 * constructor raises it, and Ended(), or else the destructor, lowers it, so a shutdown can block
 * until it is zero.
 */
#include "launch/RecordedStartupRun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "launch/ApplicationActivation.h"
#include "launch/Restarter.h"
#include "launch/SkipRules.h"

namespace {

// The runs of this process whose end is not yet posted.
struct RunsUnderway {
    std::mutex lock;
    std::condition_variable ended;
    int count = 0; // guarded by lock
};

RunsUnderway& Underway() {
    // Never destroyed: a walk may end while the process's static objects are going.
    static RunsUnderway* runs = new RunsUnderway;
    return *runs;
}

} // namespace

bool WaitForStartupRunsToRecordTheirEnd(os::bigtime_t timeout) {
    RunsUnderway& runs = Underway();
    std::unique_lock guard(runs.lock);
    return runs.ended.wait_for(guard, std::chrono::microseconds(timeout),
                               [&] { return runs.count == 0; });
}

RecordedStartupRun::RecordedStartupRun(const char* begunBy, bool restarts,
                                       const std::vector<RunStep>& steps)
    : recorder("startup", begunBy), restarts(restarts) {
    {
        std::lock_guard guard(Underway().lock);
        ++Underway().count;
    }
    for (const RunStep& step : steps) {
        if (step.kind == RunStep::Kind::Start)
            recorder.RecordPlanned(EntryKey(step.position), step.entry.name);
    }
}

RecordedStartupRun::~RecordedStartupRun() {
    if (!ended) {
        // The end is posted before the count goes down. The other way round, a waiter could see
        // zero and go on before the end was posted.
        recorder.RecordEnd(false);
        EndRecorded();
    }
}

void RecordedStartupRun::Ended(bool finished) {
    // Keeps a repeated call from lowering the count again: it must go down once per run, or it
    // would reach zero while another run is still walking.
    const bool first = !ended;
    ended = true;
    recorder.RecordEnd(finished);
    if (first)
        EndRecorded();
}

void RecordedStartupRun::EndRecorded() {
    RunsUnderway& runs = Underway();
    std::lock_guard guard(runs.lock);
    --runs.count;
    runs.ended.notify_all();
}

RunHooks RecordedStartupRun::Hooks(ExitCallback onExit) {
    // The start hook holds `this`, so it must not be called once this object is gone.
    return RunHooks{
        [this, onExit](const RunStep& step) { return Start(step, onExit); },
        MakeReadinessCondition,
        StandardSkipRule,
    };
}

pid_t RecordedStartupRun::Start(const RunStep& step, const ExitCallback& onExit) {
    const os::String key = EntryKey(step.position);
    // With OnTheStarter the recorder does not hand an activation to a thread of its own, so its
    // answer is in before the walk goes on.
    ActivationWaitOnThisThread walkWaits(ActivationWait::OnTheStarter);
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
    // The reason makes the history show "wait not met after ... ms: ..." in place of "wait timed
    // out".
    recorder.RecordWait(EntryKey(step.position), step.entry.name, pid, false, waited, why);
}
