#include "launch/DawnrunLooper.h"

#include "launch/StartupRun.h"

DawnrunLooper::DawnrunLooper() : os::Looper("DelayedLooper", 0, 15) {}

DawnrunLooper::~DawnrunLooper() = default;

void DawnrunLooper::TimerTick(int) {
    {
        std::unique_lock guard(startLock);
        startDone.wait(guard, [this] { return !starting; });
    }
    RealPacer pacer;
    RunStartupList(pacer);
    // Nothing uses a finished run's looper; ending it frees its thread and its memory.
    Quit();
}

DawnrunLooper* StartStartupRun(std::unique_ptr<DawnrunLooper> owned) {
    DawnrunLooper* looper = owned.release(); // a looper that runs owns itself
    looper->starting = true;
    try {
        looper->Run();
    } catch (...) {
        looper->Quit(); // it never ran: deleted at once
        throw;
    }
    looper->AddTimer(looper, DawnrunLooper::START_TIMER_ID, 0, true);
    std::lock_guard guard(looper->startLock);
    looper->starting = false;
    looper->startDone.notify_all();
    return looper;
}
