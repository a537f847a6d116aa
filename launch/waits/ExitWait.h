// Waits until the started program has exited: its pidfd becomes readable then. The exit
// status itself is taken (and recorded) by the reaper.
#pragma once

#include "launch/ReadinessCondition.h"

class ExitWait : public ReadinessCondition {
public:
    ExitWait() = default;
    ~ExitWait() override;
    ExitWait(const ExitWait&) = delete;
    ExitWait& operator=(const ExitWait&) = delete;

    void Started(pid_t pid) override;
    int GetFd() const override { return pidfd; }
    bool Holds() override;

private:
    int pidfd = -1;
    bool gone = false; // ended and reaped before its pidfd could be opened
};
