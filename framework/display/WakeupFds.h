// os::WakeupFds: the eventfd and timerfd a display's event thread sleeps on beside its
// connection, so that other threads can wake it and a one-shot or repeating timer can run
// on it, without polling.
//
// Threading: Wake() and ArmTimer() may be called from any thread; the Consume functions on
// the thread that polls.
#pragma once

#include "core/Types.h"

namespace os {

class WakeupFds {
public:
    // Throws std::system_error when either descriptor cannot be made.
    WakeupFds();
    ~WakeupFds();
    WakeupFds(const WakeupFds&) = delete;
    WakeupFds& operator=(const WakeupFds&) = delete;

    int GetWakeFd() const { return wakeFd; }
    int GetTimerFd() const { return timerFd; }

    void Wake();
    // Expires `delay` microseconds from now and then every `interval` (0: once); a delay of
    // 0 disarms the timer.
    void ArmTimer(bigtime_t delay, bigtime_t interval = 0);
    // Takes what woke the poll out of the descriptor, so the next poll sleeps again. True
    // when there was something to take: a timer re-armed or disarmed since the poll has none.
    bool ConsumeWake() { return Consume(wakeFd); }
    bool ConsumeTimer() { return Consume(timerFd); }

private:
    static bool Consume(int fd);

    int wakeFd = -1;
    int timerFd = -1;
};

} // namespace os
