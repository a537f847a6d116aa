// The start-up walk: the start-up list's programs one after the other, one second after each
// start and as long as each pause entry asks.
//
// The walk is planned first (PlanStartupRun), then carried out against a Pacer, so the same
// code serves the plug-in, `dawnrun run` and tests with a fake clock. Pauses are kept against
// absolute due times (the start plus every earlier wait), so they do not drift.
//
// A walk runs on one thread; each walk has its own Pacer. StopAllStartupRuns() may be called
// from any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

#include "core/Types.h"
#include "launch/ListFile.h"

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
};

// The real clock, optionally sped up for tests (`scale` real seconds per walk second).
// Every RealPacer can be woken at once by Stop() or by StopAllStartupRuns().
class RealPacer : public Pacer {
public:
    explicit RealPacer(double scale = 1.0);

    os::bigtime_t Now() override;
    bool WaitUntil(os::bigtime_t due) override;
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    double scale;
    Clock::time_point origin; // walk time 0
    bool stopped = false;     // guarded by the process-wide pacer lock
};

// Stops every walk for good, now and later: their sleeps end at once and they start nothing
// more. The Dock calls it on SIGINT/SIGTERM (from a thread, not from a signal handler).
// It reaches the walks of every copy of this library in the process: a plug-in that links
// its own copy must export STOP_STARTUP_RUNS_SYMBOL (C linkage) from its shared object.
void StopAllStartupRuns();
inline constexpr const char* STOP_STARTUP_RUNS_SYMBOL = "dawnrun_stop_startup_runs";
// Stops the walks of this copy only.
extern "C" __attribute__((visibility("default"))) void dawnrun_stop_startup_runs();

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
std::vector<RunStep> PlanStartupRun(const std::vector<LaunchEntry>& walked);

// What a walk reports as it goes; every hook runs on the walking thread.
class StartupObserver {
public:
    virtual ~StartupObserver() = default;
    virtual void Starting(const RunStep&, int /*stepCount*/) {}
    virtual void Started(const RunStep&, pid_t /*pid, -1 when the start failed*/) {}
    virtual void Pausing(const RunStep&, int /*stepCount*/) {}
};

// Starts one program; returns its pid or -1.
using ProgramStarter = std::function<pid_t(const RunStep&)>;

// Carries the steps out; false when the pacer stopped the walk before its end.
bool ExecuteStartupRun(const std::vector<RunStep>& steps, Pacer& pacer, const ProgramStarter& start,
                       StartupObserver* observer = nullptr);

// The plug-in's walk: reads the start-up list now and runs it with StartCommandLine. A
// missing or damaged list starts nothing and nothing is thrown; a list that other users can
// change (launch/ListTrust.h) starts nothing either, and stderr says why.
void RunStartupList(Pacer& pacer);
// The same walk with another way of starting programs.
void RunStartupList(Pacer& pacer, const ProgramStarter& start);
