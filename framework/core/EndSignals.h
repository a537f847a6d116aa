// os::BlockEndSignals, os::WaitForEither: how a program of the framework's learns it is told
// to end, through a signalfd rather than a handler that could run on any thread at any time.
// Threading: BlockEndSignals on the main thread before any other thread exists; WaitForEither
// on any thread.
#pragma once

#include <poll.h>
#include <signal.h>

namespace os {

// Blocks SIGINT and SIGTERM, so that every thread started afterwards inherits the mask and
// they arrive only through a signalfd of the set returned; ignores SIGPIPE, which a write to
// a closed pipe would otherwise end the program with.
sigset_t BlockEndSignals();

// Waits without limit until `first` or `second` is readable, across interruptions; the
// revents tell which. False, with errno set, when the wait itself fails.
bool WaitForEither(pollfd& first, pollfd& second);

} // namespace os
