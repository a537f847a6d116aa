// DawnrunLooper: the looper of one start-up run.
//
// Each run has its own looper thread, so the walk's sleeps never hold up the Dock's window.
// Its one-shot timer starts the walk (the timer id is not looked at); when the walk is done
// the looper quits from its own thread and, having run, deletes itself. Whoever started it
// must not use the pointer afterwards.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/Looper.h"

class DawnrunLooper : public os::Looper {
public:
    static constexpr int START_TIMER_ID = 123;

    DawnrunLooper();
    ~DawnrunLooper() override;

    void TimerTick(int id) override;

private:
    friend DawnrunLooper* StartStartupRun(std::unique_ptr<DawnrunLooper> looper);

    // A walk started by StartStartupRun waits until that call is done with the looper, so
    // the looper cannot end and delete itself while the starting thread still uses it.
    std::mutex startLock;
    std::condition_variable startDone;
    bool starting = false; // guarded by startLock
};

// Starts a run: Run() and the looper's one-shot start timer with no delay. The looper
// (a new DawnrunLooper unless one is given) then belongs to itself and deletes itself when
// its walk is done; the returned pointer identifies it and must not be used.
DawnrunLooper*
StartStartupRun(std::unique_ptr<DawnrunLooper> looper = std::make_unique<DawnrunLooper>());
