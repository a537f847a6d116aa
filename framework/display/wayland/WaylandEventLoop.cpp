#include "display/wayland/WaylandEventLoop.h"

#include <poll.h>

#include <cerrno>

namespace os::wayland {

WaylandEventLoop::WaylandEventLoop(wl_display* display, Callbacks callbacks)
    : display(display), callbacks(std::move(callbacks)) {}

WaylandEventLoop::~WaylandEventLoop() {
    Stop();
}

void WaylandEventLoop::Start() {
    running = true;
    thread = std::thread([this] { Run(); });
}

void WaylandEventLoop::Stop() {
    if (!thread.joinable())
        return;
    // Set before the wake-up, so that the loop finds it true when poll returns.
    stopping = true;
    Wake();
    thread.join();
    running = false;
}

void WaylandEventLoop::Run() {
    while (!stopping) {
        if (lost) {
            // A dead socket stays readable for ever: now only the stop request matters.
            pollfd wake = {wakeups.GetWakeFd(), POLLIN, 0};
            if (poll(&wake, 1, -1) > 0)
                wakeups.ConsumeWake();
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
                     {wakeups.GetWakeFd(), POLLIN, 0},
                     {wakeups.GetTimerFd(), POLLIN, 0}};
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
        wakeups.ConsumeWake();
        if (callbacks.woken)
            callbacks.woken();
    }
    // Events first: a key's release read together with its repeat's expiry disarms the
    // timer, and the expiry it took with it must not repeat the key once more.
    if (wl_display_dispatch_pending(display) < 0)
        return false;
    if (fds[2].revents && wakeups.ConsumeTimer() && callbacks.timer)
        callbacks.timer();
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
