// Makes the benchmark process about as large as a long-running Dock: the cost of fork()
// grows with the parent's resident memory, the cost of posix_spawn should not.
#pragma once

#include <cstddef>

// Reads and removes "--resident-mb=N" from argv; allocates and touches memory until the
// process is about N MiB resident. Returns the resident size reached, in MiB.
size_t GrowResidentSize(int* argc, char** argv);
size_t ResidentMiB();
// Writes one byte of each page of the first 4 MiB, as a running Dock writes to its heap:
// after a fork every such write faults to copy the page.
void TouchWorkingSet();
