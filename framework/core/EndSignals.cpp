/*
 * Sets up signal mask and dispositions for signalfd use, and polls two descriptors together.
 */
#include "EndSignals.h"

#include <pthread.h>

#include <cerrno>

namespace os {

sigset_t BlockEndSignals() {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return endSignals;
}

bool WaitForEither(pollfd& first, pollfd& second) {
    pollfd fds[2] = {first, second};
    while (poll(fds, 2, -1) < 0)
        if (errno != EINTR)
            return false;
    // poll filled in the local array; copied back only on success, so failure leaves the caller's
    // revents stale.
    first = fds[0];
    second = fds[1];
    return true;
}

} // namespace os
