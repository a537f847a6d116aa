// os::Port: the bounded message queue of one looper (framework internal).
//
// Shared between the looper and everybody posting to it (std::shared_ptr), so a poster that
// waits for room never touches the looper object and never holds the registry lock. When
// the looper's loop ends it closes its port: waiting and later posters get E_BAD_HANDLER.
//
// The looper keeps its timers and quit flag under the port's mutex too, so that one
// condition variable wakes its thread for all three.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/Handler.h"
#include "core/Message.h"
#include "core/Types.h"

namespace os {

struct Envelope {
    Message message;
    handler_token target = 0;
};

class Port {
public:
    explicit Port(size_t capacity) : capacity(capacity > 0 ? capacity : 1) {}

    // Queues the envelope; on a full port waits up to `timeout` microseconds for room
    // (E_TIMED_OUT), or fails at once with E_WOULD_BLOCK on the looper's own thread.
    status_t Push(Envelope&& envelope, bigtime_t timeout);
    // Queues the envelope even when the port is full, never waiting (E_BAD_HANDLER once
    // closed). Only for the rare messages that must not be lost and come at a human pace.
    status_t PushBeyondCapacity(Envelope&& envelope);
    // Takes the oldest envelope out and wakes one poster waiting for room. Lock held.
    bool PopLocked(Envelope* envelope);
    // Drops what is queued and refuses everything from now on.
    void Close();
    // The thread that takes envelopes out; posting from it never waits.
    void SetOwner(std::thread::id thread);

    std::mutex mutex;
    std::condition_variable wakeUp; // the looper waits here for envelopes, timers, quit

private:
    const size_t capacity;
    std::condition_variable roomFreed; // posters wait here while the port is full
    std::deque<Envelope> queue;
    bool closed = false;
    std::thread::id owner;
};

} // namespace os
