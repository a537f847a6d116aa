#include "launch/waits/ExitWait.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

ExitWait::~ExitWait() {
    if (pidfd >= 0)
        close(pidfd);
}

void ExitWait::Started(pid_t pid) {
    pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    // The reaper holds its own pidfd until it has reaped the child, so ESRCH means the
    // program has already come and gone.
    gone = pidfd < 0 && errno == ESRCH;
}

bool ExitWait::Holds() {
    if (gone)
        return true;
    if (pidfd < 0)
        return false;
    pollfd ready{pidfd, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
}
