// os::Looper: a thread with a bounded message port and timers.
//
// Run() starts the thread (named after the looper, at the looper's priority). It sleeps
// until a message arrives or the next timer is due, then delivers it to its target handler
// with the looper locked; it never polls, so an idle looper causes no wake-ups. A message
// or tick whose target has been destroyed, or no longer belongs to this looper, is dropped.
//
// The port holds at most `portSize` messages. PostMessage into a full port waits until a
// message has been taken out or the timeout passes (E_TIMED_OUT); from the looper's own
// thread, where waiting could never end, it fails at once with E_WOULD_BLOCK. Once the loop
// has ended, posting fails with E_BAD_HANDLER, also for posters still waiting for room.
// Timer ticks do not take room in the port.
//
// Lifetime: loopers are created with new. A looper that was Run() deletes itself when its
// loop ends (see Quit()); its destructor, and a subclass's, run then, on the looper's thread
// when it quit itself. A looper that never ran is deleted by its creator, or by Quit().
// Never delete a running looper directly. Handlers still attached when it goes are let go
// (their GetLooper() becomes null), not deleted.
//
// Threading: every member may be called from any thread. Quit() from another thread must
// not be called while that thread holds the looper's lock (the loop may be waiting for it),
// nor once the looper may have deleted itself. Asking from outside while the looper is
// still handling its own Quit() is fine: the outside caller then waits and deletes it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Handler.h"
#include "core/Message.h"
#include "core/Types.h"

namespace os {

class Port;

class Looper : public Handler {
public:
    static constexpr int DEFAULT_PORT_SIZE = 100;

    // `priority` as for set_thread_priority; a portSize below 1 is taken as 1.
    explicit Looper(const String& name, int priority = 0, int portSize = DEFAULT_PORT_SIZE);
    ~Looper() override;

    // Starts the looper's thread; returns its thread id. Calling it again returns the id.
    // Throws std::system_error when no thread can be created; the looper has then not run.
    thread_id Run();
    // Ends the loop. From the looper's own thread the loop ends after the current message;
    // from another thread the call wakes the loop and waits until its thread has finished.
    // Either way the looper then deletes itself; a looper that never ran is deleted at once.
    // Messages still in the port are dropped.
    virtual void Quit();
    // Called before Quit() ends a looper on behalf of a user (window close); true allows it.
    virtual bool OkToQuit() { return true; }

    // Recursive lock guarding the looper's handlers; held while a message is delivered.
    void Lock();
    void Unlock();
    bool IsLocked() const; // by the calling thread

    // Handlers receive messages only while they belong to a looper. The looper does not own
    // them; a Looper belongs to itself. Adding a handler takes it out of its former looper;
    // removing one also removes its timers.
    void AddHandler(Handler* handler);
    void RemoveHandler(Handler* handler);

    // Posts a copy of `message` to `target` (null: the looper itself), which must belong to
    // this looper (else E_BAD_HANDLER). The reply handler is recorded in the copy. See the
    // class comment for a full port.
    status_t PostMessage(const Message& message, Handler* target = nullptr,
                         Handler* replyTo = nullptr, bigtime_t timeout = INFINITE_TIMEOUT);
    status_t PostMessage(int32_t code, Handler* target = nullptr, Handler* replyTo = nullptr,
                         bigtime_t timeout = INFINITE_TIMEOUT);

    // Calls target->TimerTick(id) on this looper's thread `period` microseconds from now,
    // and every `period` after that unless oneShot; a periodic timer keeps to its original
    // schedule, skipping ticks it missed rather than catching up. A period of 0 fires as
    // soon as possible, and only once. The target (null: the looper itself) must belong to
    // this looper. Adding a timer with an id the target already uses replaces it.
    void AddTimer(Handler* target, int id, bigtime_t period, bool oneShot);
    // False when the target had no timer with that id.
    bool RemoveTimer(Handler* target, int id);

    int GetPortSize() const { return portSize; }
    thread_id GetThread() const { return threadId; }
    bool IsRunning() const { return running.load(); }
    bool IsOnLooperThread() const;

    // The looper whose thread is the calling thread, or null.
    static Looper* GetCurrent();

protected:
    // Delivers one message to its live target, with the looper locked; the default calls
    // target->HandleMessage. Windows override it to route input.
    virtual void DispatchMessage(Message* message, Handler* target);

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        handler_token target;
        int id;
        Clock::time_point due;
        Clock::duration period;
        bool oneShot;
    };
    struct Work;

    void Loop();
    void StartThread();
    bool WaitForWork(Work* work);
    bool TakeMessageLocked(Work* work);
    void TakeTimerLocked(std::vector<Timer>::iterator timer, Clock::time_point now, Work* work);
    void Deliver(Work* work);
    void RemoveTimersLocked(handler_token target);
    void EndLoop();

    const int portSize;
    const int priority;
    const std::shared_ptr<Port> port;
    thread_id threadId = -1;
    std::thread thread;
    std::atomic<std::thread::id> loopThread;
    std::atomic<bool> started = false; // Run() was called
    std::atomic<bool> running = false; // the loop has not ended yet

    std::recursive_mutex handlerLock;
    std::atomic<std::thread::id> lockOwner;
    int lockDepth = 0;              // guarded by handlerLock
    std::vector<Handler*> handlers; // observers, guarded by handlerLock

    // Guarded by port->mutex.
    std::vector<Timer> timers; // few per looper: a scan beats a heap with removal
    bool quitting = false;
    bool quitWaited = false;  // another thread waits in Quit() and deletes the looper
    bool endingAlone = false; // the loop has ended and its thread deletes the looper
    bool lastWasTick = false;
};

// Holds a looper's lock for a scope, so that an exception (or a failed test assertion) on
// the way out does not leave the looper locked. The one lock guard of the framework.
class LooperLock {
public:
    explicit LooperLock(Looper* looper) : looper(looper) { looper->Lock(); }
    ~LooperLock() { Release(); }
    LooperLock(const LooperLock&) = delete;
    LooperLock& operator=(const LooperLock&) = delete;

    // Unlocks before the scope ends; the destructor then does nothing.
    void Release() {
        if (looper)
            looper->Unlock();
        looper = nullptr;
    }

private:
    Looper* looper; // observer; null once released
};

} // namespace os
