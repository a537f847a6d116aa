// os::QuietBrokenPipe: while one lives, a write of this thread's to a pipe or socket whose
// reader has gone fails with EPIPE and no more: the SIGPIPE it raises is held back and taken
// away again, so a library that writes through code of others (xcb's writev) cannot end a
// program that left SIGPIPE at its default.
// Threading: the mask it sets is the calling thread's; made and ended on that thread.
#pragma once

#include <signal.h>

namespace os {

class QuietBrokenPipe {
public:
    QuietBrokenPipe();
    ~QuietBrokenPipe();
    QuietBrokenPipe(const QuietBrokenPipe&) = delete;
    QuietBrokenPipe& operator=(const QuietBrokenPipe&) = delete;

private:
    sigset_t previousMask;
    // A SIGPIPE that was pending before is someone else's: it is left as it was.
    bool pendingBefore = false;
};

} // namespace os
