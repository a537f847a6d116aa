// os::Looper: a thread with a bounded message port and a timer heap.
//
// Run() starts the thread. It sleeps until a message arrives or the next timer is due,
// then delivers it to its target handler with the looper locked; it never polls, so an idle
// looper causes no wake-ups.
//
// The port holds at most `portSize` messages. PostMessage into a full port waits until a
// message has been taken out or the timeout passes (E_TIMED_OUT); from the looper's own
// thread, where waiting could never end, it fails at once with E_WOULD_BLOCK. Timer ticks do
// not take room in the port.
//
// Lifetime: a looper that was Run() deletes itself when its loop ends (after Quit()). A
// looper that never ran is deleted by its creator, or by Quit().
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Handler.h"
#include "core/Message.h"
#include "core/Types.h"

namespace os {

class Looper : public Handler {
public:
    static constexpr int DEFAULT_PORT_SIZE = 100;

    explicit Looper(const String& name, int priority = 0, int portSize = DEFAULT_PORT_SIZE);
    ~Looper() override;

    // Starts the looper's thread; returns its thread id.
    thread_id Run();
    // Ends the loop. From the looper's own thread the loop ends after the current message;
    // from another thread the call waits until the thread has finished. Either way the
    // looper deletes itself; a looper that never ran is deleted at once.
    virtual void Quit();
    // Called before Quit() ends a looper on behalf of a user (window close); true allows it.
    virtual bool OkToQuit() { return true; }

    // Recursive lock guarding the looper's handlers; held while a message is delivered.
    void Lock();
    void Unlock();
    bool IsLocked() const;  // by the calling thread

    // Handlers receive messages only while they belong to a looper. The looper does not own
    // them; a Looper belongs to itself.
    void AddHandler(Handler* handler);
    void RemoveHandler(Handler* handler);

    // Posts a copy of `message` to `target` (null: the looper itself). The reply handler is
    // recorded in the copy. See the class comment for a full port.
    status_t PostMessage(const Message& message, Handler* target = nullptr,
                         Handler* replyTo = nullptr, bigtime_t timeout = INFINITE_TIMEOUT);
    status_t PostMessage(int32_t code, Handler* target = nullptr, Handler* replyTo = nullptr,
                         bigtime_t timeout = INFINITE_TIMEOUT);

    // Calls target->TimerTick(id) on this looper's thread `period` microseconds from now,
    // and every `period` after that unless oneShot. The target must belong to this looper.
    // Adding a timer with an id the target already uses replaces it.
    void AddTimer(Handler* target, int id, bigtime_t period, bool oneShot);
    bool RemoveTimer(Handler* target, int id);

    int GetPortSize() const { return portSize; }
    thread_id GetThread() const { return threadId; }
    bool IsRunning() const;
    bool IsOnLooperThread() const;

    // The looper whose thread is the calling thread, or null.
    static Looper* GetCurrent();

protected:
    // Delivers one message; the default looks up the target by token and calls its
    // HandleMessage. Windows override it to route input.
    virtual void DispatchMessage(Message* message, Handler* target);

private:
    struct Envelope;
    struct Timer;
    void Loop();
    bool WaitForWork(std::unique_lock<std::mutex>& lock);

    int portSize;
    int priority;
    thread_id threadId = -1;
    std::thread thread;
    std::recursive_mutex handlerLock;

    mutable std::mutex queueLock;
    std::condition_variable wakeUp;     // the looper waits here for messages and timers
    std::condition_variable roomFreed;  // posters wait here while the port is full
    std::deque<std::unique_ptr<Envelope>> port;
    std::vector<Timer> timers;
    bool quitting = false;
    bool running = false;
    std::thread::id loopThread;
};

}  // namespace os
