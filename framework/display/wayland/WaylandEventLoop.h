// os::wayland::WaylandEventLoop: the thread that reads the compositor's connection.
//
// It follows libwayland's protocol for a reading thread: prepare_read, flush, poll on the
// connection and an eventfd, read_events, dispatch_pending. Requests sent by other threads
// are flushed by them; when the socket is full they Wake() the loop, which then also waits
// until it can write. A timerfd serves the key repeat. An idle connection costs no wake-ups.
// When the connection fails the loop reports it once and then only waits to be stopped.
#pragma once

#include <wayland-client.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/Types.h"
#include "display/WakeupFds.h"

namespace os::wayland {

class WaylandEventLoop {
public:
    struct Callbacks {
        std::function<void()> dispatched; // after each round of dispatched events
        std::function<void()> lost;       // the connection failed (once)
        std::function<void()> timer;      // the timer of ArmTimer() expired
        std::function<void()> woken;      // Wake() was called (before dispatching)
    };

    // The callbacks run on the loop's thread. Throws std::system_error when the eventfd or
    // timerfd cannot be made.
    WaylandEventLoop(wl_display* display, Callbacks callbacks);
    ~WaylandEventLoop(); // stops the thread
    WaylandEventLoop(const WaylandEventLoop&) = delete;
    WaylandEventLoop& operator=(const WaylandEventLoop&) = delete;

    void Start();
    // Ends the thread and waits for it; not from the loop's own thread.
    void Stop();
    void Wake() { wakeups.Wake(); }
    // Arms the timer to expire `delay` microseconds from now and then every `interval`
    // (0: once); a delay of 0 disarms it.
    void ArmTimer(bigtime_t delay, bigtime_t interval) { wakeups.ArmTimer(delay, interval); }
    bool IsRunning() const { return running; }
    bool IsLoopThread() const { return std::this_thread::get_id() == thread.get_id(); }

private:
    void Run();
    bool ReadAndDispatch(); // false when the connection failed
    void ReportLostOnce();

    wl_display* display; // observer
    Callbacks callbacks;
    WakeupFds wakeups;
    std::atomic<bool> stopping = false;
    std::atomic<bool> running = false;
    bool lost = false; // loop thread only
    std::thread thread;
};

} // namespace os::wayland
