// The start-up walk: the start-up list's programs one after the other, one second after each
// start and as long as each pause entry asks.
//
// The walk is planned first (PlanStartupRun), then carried out against a Pacer, so the same
// code serves the plug-in, `dawnrun run` and tests with a fake clock. Pauses are kept against
// absolute due times (the start plus every earlier wait), so they do not drift.
//
// A walk runs on one thread; each walk has its own Pacer. Real walks end for good when the
// framework's os::ShutdownSignal is raised (the Dock does so when it is told to end).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "core/ShutdownSignal.h"
#include "core/Types.h"
#include "launch/ListFile.h"
#include "launch/ReadinessCondition.h"

constexpr int SECONDS_AFTER_START = 1;
// A pause longer than a day is taken as a day: no typo may hold a run (or the Dock's
// shutdown) for years.
constexpr int MAX_PAUSE_SECONDS = 24 * 60 * 60;
constexpr os::bigtime_t MICROSECONDS_PER_SECOND = 1000000;

// The clock of one walk. Times are walk time in microseconds.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual os::bigtime_t Now() = 0;
    // Sleeps until `due`; false when the walk is to stop (nothing more may be started).
    virtual bool WaitUntil(os::bigtime_t due) = 0;

    enum class WaitResult { Met, TimedOut, GivenUp, Stopped };
    // Sleeps until the condition holds or `deadline` comes. This one looks at the condition
    // only before and after sleeping until the deadline: enough for a clock of its own.
    virtual WaitResult WaitFor(ReadinessCondition& condition, os::bigtime_t deadline);
};

// The real clock, optionally sped up for tests (`scale` real seconds per walk second).
// Stop() (from any thread) or the shutdown signal ends its sleep at once, for good.
class RealPacer : public Pacer {
public:
    explicit RealPacer(double scale = 1.0);

    ~RealPacer() override;
    RealPacer(const RealPacer&) = delete;
    RealPacer& operator=(const RealPacer&) = delete;

    os::bigtime_t Now() override;
    bool WaitUntil(os::bigtime_t due) override;
    // Sleeps in poll() on the condition's descriptor and on one that a stop makes ready.
    WaitResult WaitFor(ReadinessCondition& condition, os::bigtime_t deadline) override;
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    bool IsStopped();
    double scale;
    Clock::time_point origin; // walk time 0
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false; // guarded by lock
    int stopFd = -1;      // eventfd, ready once this pacer is stopped
    // Last: it may call Stop() while it is built, once everything above is.
    os::ShutdownSignal::Listener shutdown{[this] { Stop(); }};
};

struct RunStep {
    enum class Kind { Start, Pause };
    Kind kind = Kind::Start;
    int position = 0; // in the list; also the step's index
    LaunchEntry entry;
    os::String commandLine; // what a Start step runs
    int seconds = 0;        // the wait after this step
};

// The seconds of a pause, read as atoi reads them (blanks, a sign, digits; anything else ends
// the number), except that a negative number gives no pause and huge ones MAX_PAUSE_SECONDS.
int PauseSeconds(const os::String& parameter);

// One step per walked entry: a name of exactly "Delay" is a pause, any other a program.
std::vector<RunStep> PlanStartupRun(std::vector<LaunchEntry> walked);

// What a walk reports as it goes; every hook runs on the walking thread.
class StartupObserver {
public:
    virtual ~StartupObserver() = default;
    virtual void Starting(const RunStep&, int /*stepCount*/) {}
    virtual void Started(const RunStep&, pid_t /*pid, -1 when the start failed*/) {}
    virtual void Pausing(const RunStep&, int /*stepCount*/) {}
    // Not started: `reason` is "only-on" or "once".
    virtual void Skipped(const RunStep&, const char* /*reason*/) {}
    // The step's wait ended `waited` microseconds after the start.
    virtual void WaitEnded(const RunStep&, pid_t, bool /*met*/, os::bigtime_t /*waited*/) {}
    // The step's wait ended unmet for the reason `why` (ReadinessCondition::WhyNotMet).
    virtual void WaitNotMet(const RunStep& step, pid_t pid, const char* /*why*/,
                            os::bigtime_t waited) {
        WaitEnded(step, pid, false, waited);
    }
    // Called as each step is due and at the end: every program started before has had at
    // least its first second.
    virtual void FirstSecondsOver() {}
};

// Starts one program; returns its pid or -1.
using ProgramStarter = std::function<pid_t(const RunStep&)>;
// Why a step is not to be started ("only-on", "once"), or nullptr to start it.
using SkipRule = std::function<const char*(const RunStep&)>;

struct RunHooks {
    ProgramStarter start;
    ConditionFactory watch; // null: no entry waits
    SkipRule skip;          // null: none is skipped
};

// Carries the steps out; false when the pacer stopped the walk before its end. After a
// start the walk goes on one second later, or, for an entry that waits, when its condition
// holds or its timeout runs out, whichever is later than that second.
bool ExecuteStartupRun(const std::vector<RunStep>& steps, Pacer& pacer, const ProgramStarter& start,
                       StartupObserver* observer = nullptr);
bool ExecuteStartupRun(const std::vector<RunStep>& steps, Pacer& pacer, const RunHooks& hooks,
                       StartupObserver* observer = nullptr);

// The plug-in's walk: reads the start-up list now and runs it with StartEntryProgram, its
// waits, skips and restarts, and writes it to the record as begun by `begunBy`. A missing
// or damaged list starts nothing and nothing is thrown; a list that other users can change
// (launch/ListTrust.h) starts nothing either, and stderr says why.
void RunStartupList(Pacer& pacer, const char* begunBy = "dock");
// The same walk with another way of starting programs.
void RunStartupList(Pacer& pacer, const ProgramStarter& start);
