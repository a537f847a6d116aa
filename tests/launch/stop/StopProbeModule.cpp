// A stand-in for a plug-in: its own copy of the launch library, hidden but for
// its probe.
#include "launch/StartupRun.h"

// Sleeps on this copy's real clock; 0 when the sleep was stopped.
extern "C" __attribute__((visibility("default"))) int StopProbeWait(int seconds) {
    RealPacer pacer;
    return pacer.WaitUntil(seconds * MICROSECONDS_PER_SECOND) ? 1 : 0;
}
