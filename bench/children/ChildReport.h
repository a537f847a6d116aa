// What a benchmark child writes to its FIFO, in one write (atomic for a FIFO).
#pragma once

#include <time.h>

struct ChildReport {
    struct timespec mainReached; // CLOCK_MONOTONIC at the start of main (or _start)
    long pid;
};
