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
// Stop() (from any thread) or the shutdown signal ends its sleep at once, for good.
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
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false; // guarded by lock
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

// The plug-in's walk: reads the start-up list now and runs it with StartEntryProgram. A
// missing or damaged list starts nothing and nothing is thrown; a list that other users can
// change (launch/ListTrust.h) starts nothing either, and stderr says why.
void RunStartupList(Pacer& pacer);
// The same walk with another way of starting programs.
void RunStartupList(Pacer& pacer, const ProgramStarter& start);
