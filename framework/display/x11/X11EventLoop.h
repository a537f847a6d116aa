// os::x11::X11EventLoop: the thread that reads the display connection.
//
// It sleeps in poll() on the connection's socket, an eventfd and a timerfd, so an idle
// display costs no wake-ups. Other threads that send requests may make xcb read events into
// its queue, where poll() cannot see them; they call Wake() afterwards and the loop drains
// them. All events are taken out of xcb on this thread only, so they are handled in order.
// When the connection fails the loop reports it once and then only waits to be stopped.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/Types.h"
#include "display/WakeupFds.h"

namespace os::x11 {

class X11EventLoop {
public:
    struct Callbacks {
        std::function<void(const xcb_generic_event_t& event)> event;
        std::function<void()> lost;  // the connection failed (once)
        std::function<void()> timer; // the one-shot timer of ArmTimer() expired
        std::function<void()> idle;  // every event read so far has been handled
    };

    // The callbacks run on the loop's thread. Throws std::system_error when the eventfd or
    // timerfd cannot be made.
    X11EventLoop(xcb_connection_t* connection, Callbacks callbacks);
    ~X11EventLoop(); // stops the thread
    X11EventLoop(const X11EventLoop&) = delete;
    X11EventLoop& operator=(const X11EventLoop&) = delete;

    void Start();
    // Ends the thread and waits for it; not from the loop's own thread.
    void Stop();
    // Makes the loop take out events that another thread's request read into xcb's queue.
    void Wake() { wakeups.Wake(); }
    // (Re)arms the one-shot timer `delay` microseconds from now; 0 disarms it.
    void ArmTimer(bigtime_t delay) { wakeups.ArmTimer(delay); }
    bool IsLoopThread() const { return std::this_thread::get_id() == thread.get_id(); }

private:
    void Run();
    void DrainEvents();
    void ReportLostOnce();

    xcb_connection_t* connection; // observer
    Callbacks callbacks;
    WakeupFds wakeups;
    std::atomic<bool> stopping = false;
    bool lost = false; // loop thread only
    std::thread thread;
};

} // namespace os::x11
