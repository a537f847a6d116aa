// A looper that records what reaches it, as the Dock's application looper receives it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
    // Every message posted before the call, once the looper has handled them all. Messages
    // that arrive after the barrier (a file watch's own rebuild, say) stay for the next call.
    std::vector<os::Message> Drain() {
        constexpr int32_t BARRIER = -424242;
        constexpr auto DEADLINE = std::chrono::seconds(30);
        PostMessage(BARRIER, this);
        std::unique_lock<std::mutex> hold(lock);
        auto barrier = received.end();
        bool handled = arrived.wait_for(hold, DEADLINE, [&] {
            barrier = std::find_if(received.begin(), received.end(),
                                   [](const os::Message& m) { return m.GetCode() == BARRIER; });
            return barrier != received.end();
        });
        if (!handled) {
            ADD_FAILURE() << "the looper did not handle its messages within " << DEADLINE.count()
                          << " s";
            return {};
        }
        std::vector<os::Message> before(received.begin(), barrier);
        received.erase(received.begin(), barrier + 1);
        return before;
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<os::Message> received; // guarded by lock
};

} // namespace testhome
