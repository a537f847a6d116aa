/*
 * Wraps an eventfd and a timerfd, both non-blocking, so one poll can wait for wakeups and timer
 * expiries. Writers make a descriptor readable, and Consume empties it again.
 */
#include "display/WakeupFds.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace os {

namespace {

int CheckFd(int fd, const char* what) {
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), what);
    return fd;
}

// Example: 1500000 becomes 1 second and 500000000 nanoseconds.
timespec TimeOf(bigtime_t microseconds) {
    return {time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
}

} // namespace

WakeupFds::WakeupFds() {
    wakeFd = CheckFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
    try {
        timerFd = CheckFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK), "timerfd");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the eventfd is closed here.
        close(wakeFd);
        throw;
    }
}

WakeupFds::~WakeupFds() {
    close(timerFd);
    close(wakeFd);
}

void WakeupFds::Wake() {
    uint64_t one = 1;
    while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeupFds::ArmTimer(bigtime_t delay, bigtime_t interval) {
    itimerspec when{};
    when.it_value = TimeOf(delay);
    when.it_interval = TimeOf(delay > 0 ? interval : 0);
    timerfd_settime(timerFd, 0, &when, nullptr);
}

bool WakeupFds::Consume(int fd) {
    uint64_t count;
    ssize_t got;
    while ((got = read(fd, &count, sizeof count)) < 0 && errno == EINTR) {
    }
    // Reading resets the counter; with nothing pending the read fails with EAGAIN and this is
    // false.
    return got == sizeof count;
}

} // namespace os
