/*
 * Runs one thread that alternates between emptying xcb's event queue and sleeping in poll. Start
 * launches it; Stop sets a flag, wakes it and joins it. Once the connection is lost, neither
 * events nor timer expiries reach the callbacks.
 */
#include "display/x11/X11EventLoop.h"

#include <poll.h>

#include <cerrno>

#include "display/x11/X11Connection.h"

namespace os::x11 {

X11EventLoop::X11EventLoop(xcb_connection_t* connection, Callbacks callbacks)
    : connection(connection), callbacks(std::move(callbacks)) {}

X11EventLoop::~X11EventLoop() {
    Stop();
}

void X11EventLoop::Start() {
    thread = std::thread([this] { Run(); });
}

void X11EventLoop::Stop() {
    if (!thread.joinable())
        return;
    // Set before the wake-up: a loop that woke first could still read false and go back to sleep,
    // and the join would not return.
    stopping = true;
    Wake();
    thread.join();
}

void X11EventLoop::Run() {
    int connectionFd = xcb_get_file_descriptor(connection);
    while (!stopping) {
        if (!lost) {
            DrainEvents();
            if (xcb_connection_has_error(connection))
                ReportLostOnce();
        }
        pollfd fds[3] = {{wakeups.GetWakeFd(), POLLIN, 0},
                         {wakeups.GetTimerFd(), POLLIN, 0},
                         {connectionFd, POLLIN, 0}};
        // A dead socket stays readable for ever: after the loss it is left out of the set.
        nfds_t count = lost ? 2 : 3;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            ReportLostOnce();
            return;
        }
        if (fds[0].revents)
            wakeups.ConsumeWake();
        if (fds[1].revents) {
            wakeups.ConsumeTimer();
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
    // Runs after each drain, even one that found no event.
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
