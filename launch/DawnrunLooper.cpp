#include "launch/DawnrunLooper.h"

#include "launch/StartupRun.h"

DawnrunLooper::DawnrunLooper() : os::Looper("DelayedLooper", 0, 15) {}

DawnrunLooper::~DawnrunLooper() = default;

void DawnrunLooper::TimerTick(int) {
    RealPacer pacer;
    RunStartupList(pacer);
    // Nothing uses a finished run's looper; ending it frees its thread and its memory.
    Quit();
}

DawnrunLooper* StartStartupRun() {
    auto* looper = new DawnrunLooper();
    looper->Run();
    looper->AddTimer(looper, DawnrunLooper::START_TIMER_ID, 0, true);
    return looper;
}
