#include "display/wayland/WaylandEventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace os::wayland {

namespace {

int CheckFd(int fd, const char* what) {
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), what);
    return fd;
}

void Consume(int fd) {
    uint64_t count;
    while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

timespec TimeOf(bigtime_t microseconds) {
    return {time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
}

} // namespace

WaylandEventLoop::WaylandEventLoop(wl_display* display, Callbacks callbacks)
    : display(display), callbacks(std::move(callbacks)) {
    wakeFd = CheckFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
    try {
        timerFd = CheckFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK), "timerfd");
    } catch (...) {
        close(wakeFd);
        throw;
    }
}

WaylandEventLoop::~WaylandEventLoop() {
    Stop();
    close(timerFd);
    close(wakeFd);
}

void WaylandEventLoop::Start() {
    running = true;
    thread = std::thread([this] { Run(); });
}

void WaylandEventLoop::Stop() {
    if (!thread.joinable())
        return;
    stopping = true;
    Wake();
    thread.join();
    running = false;
}

void WaylandEventLoop::Wake() {
    uint64_t one = 1;
    while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WaylandEventLoop::ArmTimer(bigtime_t delay, bigtime_t interval) {
    itimerspec when{};
    when.it_value = TimeOf(delay);
    when.it_interval = TimeOf(delay > 0 ? interval : 0);
    timerfd_settime(timerFd, 0, &when, nullptr);
}

void WaylandEventLoop::Run() {
    while (!stopping) {
        if (lost) {
            // A dead socket stays readable for ever: now only the stop request matters.
            pollfd wake = {wakeFd, POLLIN, 0};
            if (poll(&wake, 1, -1) > 0)
                Consume(wakeFd);
            continue;
        }
        if (!ReadAndDispatch())
            ReportLostOnce();
    }
}

bool WaylandEventLoop::ReadAndDispatch() {
    // Events another thread's read queued must be dispatched before this thread may read.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    short connectionEvents = POLLIN;
    if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        connectionEvents |= POLLOUT;
    }
    pollfd fds[3] = {{wl_display_get_fd(display), connectionEvents, 0},
                     {wakeFd, POLLIN, 0},
                     {timerFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
        wl_display_cancel_read(display);
        return errno == EINTR;
    }
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
        if (wl_display_read_events(display) < 0)
            return false;
    } else {
        wl_display_cancel_read(display);
    }
    if (fds[1].revents) {
        Consume(wakeFd);
        if (callbacks.woken)
            callbacks.woken();
    }
    if (fds[2].revents) {
        Consume(timerFd);
        if (callbacks.timer)
            callbacks.timer();
    }
    if (wl_display_dispatch_pending(display) < 0)
        return false;
    if (callbacks.dispatched)
        callbacks.dispatched();
    return true;
}

void WaylandEventLoop::ReportLostOnce() {
    if (lost)
        return;
    lost = true;
    if (callbacks.lost)
        callbacks.lost();
}

} // namespace os::wayland
