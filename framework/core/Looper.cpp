#include "core/Looper.h"

#include <pthread.h>

#include <algorithm>
#include <future>

#include "core/HandlerRegistry.h"
#include "core/Port.h"
#include "core/Time.h"

namespace os {

namespace {

thread_local Looper* currentLooper = nullptr;

// Linux thread names hold 15 bytes; cut at a character boundary so the name stays UTF-8.
std::string ThreadName(const String& name) {
    std::string text = name.str().substr(0, 15);
    if (name.size() > 15) {
        size_t end = text.size();
        while (end > 0 && (uint8_t(name[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

// Far enough to mean "never", near enough that time-point arithmetic cannot overflow.
constexpr bigtime_t kForever = bigtime_t(1) << 50;

} // namespace

struct Looper::Work {
    bool isTick = false;
    int timerId = 0;
    Envelope envelope; // for a tick, only its target is used
};

Looper::Looper(const String& name, int priority, int portSize)
    : Handler(name), portSize(std::max(portSize, 1)), priority(priority),
      port(std::make_shared<Port>(size_t(this->portSize))) {
    HandlerRegistry::Get().AddPort(GetToken(), port);
    AddHandler(this);
}

Looper::~Looper() {
    // From here on nobody can find the port or reach a handler through this looper.
    HandlerRegistry::Get().RemovePort(GetToken());
    port->Close();
    if (thread.joinable()) {
        // Only reached when a running looper is deleted directly, which its owner must not
        // do; stop the thread at least, so the process does not abort.
        if (IsOnLooperThread()) {
            thread.detach();
        } else {
            {
                std::lock_guard guard(port->mutex);
                quitting = quitWaited = true;
            }
            port->wakeUp.notify_one();
            thread.join();
        }
    }
    std::lock_guard guard(handlerLock);
    for (Handler* handler : handlers)
        handler->SetLooper(nullptr);
    handlers.clear();
}

thread_id Looper::Run() {
    if (started.exchange(true))
        return threadId;
    running = true;
    std::promise<thread_id> threadStarted;
    std::future<thread_id> startedId = threadStarted.get_future();
    try {
        // The loop takes this mutex before its first message, so it cannot end (and delete
        // the looper) before `thread` has been assigned.
        std::lock_guard guard(port->mutex);
        // The promise travels with the thread: Run() may return, and the looper may even be
        // gone, while set_value() is still finishing.
        thread = std::thread([this, threadStarted = std::move(threadStarted)]() mutable {
            StartThread();
            threadStarted.set_value(threadId);
            Loop();
        });
    } catch (...) {
        // No thread (the process or user is at its limit): the looper is as before the
        // call, so its creator can still end it with Quit() or try again.
        running = false;
        started = false;
        throw;
    }
    return startedId.get();
}

void Looper::StartThread() {
    threadId = get_thread_id();
    loopThread = std::this_thread::get_id();
    currentLooper = this;
    port->SetOwner(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), ThreadName(GetName()).c_str());
    // Raising a priority needs privileges; without them the thread runs at normal priority.
    if (priority != 0)
        set_thread_priority(-1, priority);
}

void Looper::Loop() {
    Work work;
    while (WaitForWork(&work))
        Deliver(&work);
    EndLoop();
}

void Looper::EndLoop() {
    port->Close();
    currentLooper = nullptr;
    {
        std::lock_guard guard(port->mutex);
        running = false;
        if (quitWaited)
            return; // the thread in Quit() joins this one and deletes the looper
        endingAlone = true;
    }
    thread.detach();
    delete this;
}

void Looper::Quit() {
    if (!started) {
        delete this;
        return;
    }
    std::unique_lock guard(port->mutex);
    quitting = true;
    // On the looper's thread the loop ends after the current message. A loop that is
    // already ending on its own deletes the looper itself; otherwise this thread takes
    // that over, even when the looper asked to quit earlier and is still finishing.
    if (IsOnLooperThread() || endingAlone)
        return;
    quitWaited = true;
    guard.unlock();
    port->wakeUp.notify_one();
    thread.join();
    delete this;
}

bool Looper::WaitForWork(Work* work) {
    std::unique_lock guard(port->mutex);
    for (;;) {
        if (quitting)
            return false;
        // After a tick a waiting message goes first, so a busy timer cannot starve the port.
        if (lastWasTick && TakeMessageLocked(work))
            return true;
        auto next = std::min_element(timers.begin(), timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        auto now = Clock::now();
        if (next != timers.end() && next->due <= now) {
            TakeTimerLocked(next, now, work);
            return true;
        }
        if (TakeMessageLocked(work))
            return true;
        if (next == timers.end()) {
            port->wakeUp.wait(guard);
        } else {
            // A copy: the timer list may change (and move) while the lock is released.
            Clock::time_point due = next->due;
            port->wakeUp.wait_until(guard, due);
        }
    }
}

bool Looper::TakeMessageLocked(Work* work) {
    if (!port->PopLocked(&work->envelope))
        return false;
    work->isTick = lastWasTick = false;
    return true;
}

void Looper::TakeTimerLocked(std::vector<Timer>::iterator timer, Clock::time_point now,
                             Work* work) {
    work->isTick = lastWasTick = true;
    work->timerId = timer->id;
    work->envelope.target = timer->target;
    if (timer->oneShot) {
        timers.erase(timer);
    } else {
        // Keep to the original schedule: skip whole periods already past.
        auto missed = (now - timer->due) / timer->period;
        timer->due += (missed + 1) * timer->period;
    }
}

void Looper::Deliver(Work* work) {
    LooperLock guard(this);
    Handler* target = HandlerRegistry::Get().FindOnLooper(work->envelope.target, this);
    if (target == nullptr) {
        if (work->isTick) {
            std::lock_guard portGuard(port->mutex);
            RemoveTimersLocked(work->envelope.target);
        }
    } else if (work->isTick) {
        target->TimerTick(work->timerId);
    } else {
        DispatchMessage(&work->envelope.message, target);
    }
    work->envelope = Envelope();
}

void Looper::DispatchMessage(Message* message, Handler* target) {
    target->HandleMessage(message);
}

void Looper::Lock() {
    handlerLock.lock();
    if (lockDepth++ == 0)
        lockOwner = std::this_thread::get_id();
}

void Looper::Unlock() {
    if (--lockDepth == 0)
        lockOwner = std::thread::id();
    handlerLock.unlock();
}

bool Looper::IsLocked() const {
    return lockOwner.load() == std::this_thread::get_id();
}

bool Looper::IsOnLooperThread() const {
    return loopThread.load() == std::this_thread::get_id();
}

Looper* Looper::GetCurrent() {
    return currentLooper;
}

void Looper::AddHandler(Handler* handler) {
    if (handler == nullptr)
        return;
    Looper* former = handler->GetLooper();
    if (former == this)
        return;
    if (former)
        former->RemoveHandler(handler);
    LooperLock guard(this);
    handlers.push_back(handler);
    handler->SetLooper(this);
}

void Looper::RemoveHandler(Handler* handler) {
    LooperLock guard(this);
    if (handler == nullptr || handler->GetLooper() != this)
        return;
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
    handler->SetLooper(nullptr);
    std::lock_guard portGuard(port->mutex);
    RemoveTimersLocked(handler->GetToken());
}

status_t Looper::PostMessage(const Message& message, Handler* target, Handler* replyTo,
                             bigtime_t timeout) {
    if (target == nullptr)
        target = this;
    if (target->GetLooper() != this)
        return E_BAD_HANDLER;
    Envelope envelope{message, target->GetToken()};
    envelope.message.SetReplyHandler(replyTo);
    return port->Push(std::move(envelope), timeout);
}

status_t Looper::PostMessage(int32_t code, Handler* target, Handler* replyTo, bigtime_t timeout) {
    return PostMessage(Message(code), target, replyTo, timeout);
}

void Looper::AddTimer(Handler* target, int id, bigtime_t period, bool oneShot) {
    if (target == nullptr)
        target = this;
    period = std::clamp<bigtime_t>(period, 0, kForever);
    Timer timer{target->GetToken(), id, Clock::now() + std::chrono::microseconds(period),
                std::chrono::microseconds(period), oneShot || period == 0};
    // A one-shot timer may fire, and a looper that quits after it delete itself, before the
    // wake-up below: hold the port so waking it never touches the deleted looper.
    std::shared_ptr<Port> keep = port;
    {
        std::lock_guard guard(keep->mutex);
        auto same = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
            return t.target == timer.target && t.id == id;
        });
        if (same != timers.end())
            *same = timer;
        else
            timers.push_back(timer);
    }
    keep->wakeUp.notify_one();
}

bool Looper::RemoveTimer(Handler* target, int id) {
    handler_token token = (target ? target : this)->GetToken();
    std::lock_guard guard(port->mutex);
    auto same = std::find_if(timers.begin(), timers.end(),
                             [&](const Timer& t) { return t.target == token && t.id == id; });
    if (same == timers.end())
        return false;
    timers.erase(same);
    return true;
}

void Looper::RemoveTimersLocked(handler_token target) {
    std::erase_if(timers, [&](const Timer& t) { return t.target == target; });
}

} // namespace os
