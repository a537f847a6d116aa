// Whether one process was started by another, and what the processes a program started are
// called, from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// True when `pid` is `ancestor`, one of its descendants, or in the process group that
// `ancestor` leads (the group every started program gets, which its children keep even
// when the process between them has ended and they were handed to init).
bool IsStartedBy(pid_t pid, pid_t ancestor);

// The names of `ancestor` and of every running process IsStartedBy it: for each, the file
// name of its executable, of the program its command line names first and its kernel name
// ("foot", "python3", "my-panel"), without repeats. Processes of other users may show fewer.
std::vector<std::string> NamesOfProcessesStartedBy(pid_t ancestor);

// Whether any process but `ancestor` itself that IsStartedBy it is still running (zombies,
// which run no more, do not count).
bool AnyProcessLeftOf(pid_t ancestor);
