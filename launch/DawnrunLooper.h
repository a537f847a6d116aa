// DawnrunLooper: the looper of one start-up run.
//
// Each run has its own looper thread, so the walk's sleeps never hold up the Dock's window.
// Its one-shot timer starts the walk (the timer id is not looked at); when the walk is done
// the looper quits from its own thread and, having run, deletes itself. Whoever started it
// must not use the pointer afterwards.
#pragma once

#include "core/Looper.h"

class DawnrunLooper : public os::Looper {
public:
    static constexpr int START_TIMER_ID = 123;

    DawnrunLooper();
    ~DawnrunLooper() override;

    void TimerTick(int id) override;
};

// Starts a run: a new DawnrunLooper, Run(), and its one-shot start timer with no delay. The
// returned looper deletes itself when its walk is done; it is returned for identification
// only and must not be used.
DawnrunLooper* StartStartupRun();
