// A looper that records what reaches it, as the Dock's application looper receives it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Looper.h"

namespace testhome {

class RecordingLooper : public os::Looper {
public:
    RecordingLooper() : os::Looper("recording") {}
    void HandleMessage(os::Message* message) override {
        std::lock_guard<std::mutex> hold(lock);
        received.push_back(*message);
        arrived.notify_all();
    }
    // Every message posted before the call, once the looper has handled them all.
    std::vector<os::Message> Drain() {
        constexpr int32_t BARRIER = -424242;
        PostMessage(BARRIER, this);
        std::unique_lock<std::mutex> hold(lock);
        arrived.wait(hold,
                     [&] { return !received.empty() && received.back().GetCode() == BARRIER; });
        received.pop_back();
        return std::exchange(received, {});
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<os::Message> received; // guarded by lock
};

} // namespace testhome
