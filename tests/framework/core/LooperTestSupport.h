// Handlers and loopers that report what reached them, and waits with a deadline, so looper
// tests wait on events instead of sleeping.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Looper.h"

namespace coretest {

constexpr auto kDeadline = std::chrono::seconds(10);

// Entries appended from any thread; Wait() until a count is reached.
class Log {
public:
    void Add(const std::string& entry) {
        std::lock_guard guard(lock);
        entries.push_back(entry);
        changed.notify_all();
    }
    bool WaitForCount(size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kDeadline, [&] { return entries.size() >= count; });
    }
    bool WaitForEntry(const std::string& entry) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kDeadline, [&] {
            return std::find(entries.begin(), entries.end(), entry) != entries.end();
        });
    }
    std::vector<std::string> Entries() {
        std::lock_guard guard(lock);
        return entries;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> entries;
};

// A one-time event.
class Signal {
public:
    void Raise() {
        std::lock_guard guard(lock);
        raised = true;
        changed.notify_all();
    }
    bool Wait() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kDeadline, [&] { return raised; });
    }
    bool IsRaised() {
        std::lock_guard guard(lock);
        return raised;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool raised = false;
};

// Logs "name:code" for messages and "name:tick:id" for timer ticks.
class Recorder : public os::Handler {
public:
    Recorder(const char* name, Log* log) : os::Handler(name), log(log) {}
    void HandleMessage(os::Message* message) override {
        log->Add(GetName().str() + ":" + std::to_string(message->GetCode()));
    }
    void TimerTick(int id) override { log->Add(GetName().str() + ":tick:" + std::to_string(id)); }

private:
    Log* log; // observer
};

// A looper that logs what reaches it and raises `destroyed` from its destructor. It can own
// a handler, which it destroys first, on its own thread: a handler that lives on the stack
// of a test must not outlive a looper that ends by itself.
class TestLooper : public os::Looper {
public:
    TestLooper(Log* log, Signal* destroyed, int portSize = DEFAULT_PORT_SIZE,
               const char* name = "test")
        : os::Looper(name, 0, portSize), log(log), destroyed(destroyed) {}
    ~TestLooper() override {
        owned.reset();
        if (destroyed)
            destroyed->Raise();
    }
    template <typename T> T* Own(std::unique_ptr<T> handler) {
        T* observer = handler.get();
        AddHandler(observer);
        owned = std::move(handler);
        return observer;
    }
    void HandleMessage(os::Message* message) override {
        log->Add("looper:" + std::to_string(message->GetCode()));
    }
    void TimerTick(int id) override { log->Add("looper:tick:" + std::to_string(id)); }

private:
    Log* log;          // observer
    Signal* destroyed; // observer
    std::unique_ptr<os::Handler> owned;
};

} // namespace coretest
