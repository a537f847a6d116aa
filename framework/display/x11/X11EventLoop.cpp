#include "display/x11/X11EventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "display/x11/X11Connection.h"

namespace os::x11 {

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

} // namespace

X11EventLoop::X11EventLoop(xcb_connection_t* connection, Callbacks callbacks)
    : connection(connection), callbacks(std::move(callbacks)) {
    wakeFd = CheckFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
    try {
        timerFd = CheckFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK), "timerfd");
    } catch (...) {
        close(wakeFd);
        throw;
    }
}

X11EventLoop::~X11EventLoop() {
    Stop();
    close(timerFd);
    close(wakeFd);
}

void X11EventLoop::Start() {
    thread = std::thread([this] { Run(); });
}

void X11EventLoop::Stop() {
    if (!thread.joinable())
        return;
    stopping = true;
    Wake();
    thread.join();
}

void X11EventLoop::Wake() {
    uint64_t one = 1;
    while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void X11EventLoop::ArmTimer(bigtime_t delay) {
    itimerspec when{};
    when.it_value.tv_sec = time_t(delay / 1000000);
    when.it_value.tv_nsec = long(delay % 1000000) * 1000;
    timerfd_settime(timerFd, 0, &when, nullptr);
}

void X11EventLoop::Run() {
    int connectionFd = xcb_get_file_descriptor(connection);
    while (!stopping) {
        if (!lost) {
            DrainEvents();
            if (xcb_connection_has_error(connection))
                ReportLostOnce();
        }
        pollfd fds[3] = {{wakeFd, POLLIN, 0}, {timerFd, POLLIN, 0}, {connectionFd, POLLIN, 0}};
        // A dead socket stays readable for ever: after the loss it is left out of the set.
        nfds_t count = lost ? 2 : 3;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            ReportLostOnce();
            return;
        }
        if (fds[0].revents)
            Consume(wakeFd);
        if (fds[1].revents) {
            Consume(timerFd);
            if (!lost && callbacks.timer)
                callbacks.timer();
        }
    }
}

void X11EventLoop::DrainEvents() {
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        if (callbacks.event)
            callbacks.event(*event);
    }
    if (callbacks.idle)
        callbacks.idle();
}

void X11EventLoop::ReportLostOnce() {
    if (lost)
        return;
    lost = true;
    if (callbacks.lost)
        callbacks.lost();
}

} // namespace os::x11
