// Restarter: starts a failed "restart on-failure" program again, at most
// MAX_RESTARTS times in RESTART_WINDOW, after a delay that doubles with each restart in that
// window (1 s, 2 s, 4 s).
//
// One thread sleeps until the next restart is due (a condition variable with an absolute
// deadline; no polling) and ends with the process or the shared object. The shutdown
// signal and Stop() end all restarting: the programs stay as they are. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ShutdownSignal.h"
#include "launch/RunRecorder.h"

constexpr int MAX_RESTARTS = 3;
constexpr std::chrono::seconds RESTART_WINDOW{60};
constexpr std::chrono::seconds FIRST_RESTART_DELAY{1};

class Restarter {
public:
    using Clock = std::chrono::steady_clock;

    // The Dock's: a first delay of FIRST_RESTART_DELAY.
    static Restarter& Get();
    // Tests use one of their own with a shorter first delay.
    explicit Restarter(Clock::duration firstDelay) : firstDelay(firstDelay) {}

    // The program failed: schedules its restart, or records that the limit is reached.
    void ProgramFailed(const RecordedProgram& program);
    void Stop();

    // The delay before the restart that follows `earlierRestarts` in the window.
    Clock::duration DelayAfter(int earlierRestarts) const;

    ~Restarter();
    Restarter(const Restarter&) = delete;
    Restarter& operator=(const Restarter&) = delete;

private:
    void Loop();
    void Restart(const RecordedProgram& program, int attempt);

    struct Pending {
        Clock::time_point due;
        RecordedProgram program;
        int attempt;
    };
    const Clock::duration firstDelay;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Pending> pending;                                  // guarded by lock
    std::map<std::string, std::vector<Clock::time_point>> history; // guarded by lock
    bool stopping = false;                                         // guarded by lock
    std::thread thread;                                            // started on first use
    // Last: it may call Stop() while it is built, once everything above is.
    os::ShutdownSignal::Listener shutdown{[this] { Stop(); }};
};
