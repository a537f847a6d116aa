// os::ShutdownSignal: the process is going down.
//
// One copy per process, inside the framework's shared library: the Dock raises it once when
// it is told to end, and everything that waits for long (a start-up walk in a pause, say)
// listens for it, in the Dock itself and in every plug-in loaded into it alike.
//
// Any thread may raise it or listen. A listener's callback runs on the raising thread, once,
// and must be quick (wake a sleeper, nothing more); one that listens after the raise is
// called at once, from Listen().
#pragma once

#include <functional>

namespace os {

class ShutdownSignal {
public:
    // Listens for as long as the object lives; the destructor waits for a callback that is
    // running, so the callback may use whatever the listener owns.
    class Listener {
    public:
        explicit Listener(std::function<void()> callback);
        ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

    private:
        std::function<void()> callback;
    };

    // Calls every listener's callback, now and for each one that listens later. Raising it
    // again does nothing.
    static void Raise();
    static bool IsRaised();
    // Ends a raise, once every listener it called is gone: a process that starts a second
    // Dock host after the first one shut down (a test program does) listens afresh.
    static void Reset();
};

} // namespace os
