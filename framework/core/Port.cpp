/*
 * Queues envelopes under one mutex, with separate conditions for the looper waiting for work and
 * for posters waiting for room. Closing ends those waits and refuses later posts.
 */
#include "core/Port.h"

#include <chrono>

namespace os {

status_t Port::Push(Envelope&& envelope, bigtime_t timeout) {
    std::unique_lock guard(mutex);
    if (!closed && queue.size() >= capacity) {
        // The owner is the thread that makes room, so waiting here would block it forever.
        if (std::this_thread::get_id() == owner)
            return E_WOULD_BLOCK;
        auto hasRoom = [this] { return closed || queue.size() < capacity; };
        // Beyond a few decades the clock's arithmetic would overflow; that is forever.
        constexpr bigtime_t kForever = bigtime_t(1) << 50;
        if (timeout >= kForever) {
            roomFreed.wait(guard, hasRoom);
        } else {
            // A negative timeout counts as 0: the queue is tested once more, without waiting.
            auto deadline = std::chrono::steady_clock::now() +
                            std::chrono::microseconds(std::max<bigtime_t>(timeout, 0));
            if (!roomFreed.wait_until(guard, deadline, hasRoom))
                return E_TIMED_OUT;
        }
    }
    // Checked after the wait, since closing also ends it.
    if (closed)
        return E_BAD_HANDLER;
    queue.push_back(std::move(envelope));
    wakeUp.notify_one();
    return OK;
}

status_t Port::PushBeyondCapacity(Envelope&& envelope) {
    std::lock_guard guard(mutex);
    if (closed)
        return E_BAD_HANDLER;
    queue.push_back(std::move(envelope));
    wakeUp.notify_one();
    return OK;
}

bool Port::PopLocked(Envelope* envelope) {
    if (queue.empty())
        return false;
    *envelope = std::move(queue.front());
    queue.pop_front();
    // With capacity 2 and 3 queued, one pop leaves the port full, and the woken poster waits
    // again.
    roomFreed.notify_one();
    return true;
}

void Port::Close() {
    std::deque<Envelope> dropped;
    {
        std::lock_guard guard(mutex);
        closed = true;
        // Swapped out so that the envelopes are destroyed after the lock is released.
        dropped.swap(queue);
    }
    roomFreed.notify_all();
}

void Port::SetOwner(std::thread::id thread) {
    std::lock_guard guard(mutex);
    owner = thread;
}

} // namespace os
