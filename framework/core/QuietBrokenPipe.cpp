#include "core/QuietBrokenPipe.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace os {

namespace {

sigset_t BrokenPipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool BrokenPipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

QuietBrokenPipe::QuietBrokenPipe() {
    sigset_t brokenPipe = BrokenPipeSet();
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previousMask);
    pendingBefore = BrokenPipePending();
}

QuietBrokenPipe::~QuietBrokenPipe() {
    if (!pendingBefore && BrokenPipePending()) {
        // Raised by a write of this thread's (a write's SIGPIPE goes to its thread): taken
        // here, before the mask is lifted and it would be delivered.
        sigset_t brokenPipe = BrokenPipeSet();
        const timespec now{0, 0};
        while (sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

} // namespace os
