#include "core/ShutdownSignal.h"

#include <mutex>
#include <vector>

namespace os {

namespace {

struct SignalState {
    std::mutex lock; // held while callbacks run, so a departing listener waits for its own
    bool raised = false;
    std::vector<std::function<void()>*> listeners;
};

// Never destroyed: a listener on a thread still running while the process exits finds it
// intact.
SignalState& State() {
    static SignalState* state = new SignalState;
    return *state;
}

} // namespace

ShutdownSignal::Listener::Listener(std::function<void()> callback) : callback(std::move(callback)) {
    SignalState& state = State();
    std::lock_guard guard(state.lock);
    if (state.raised)
        this->callback();
    else
        state.listeners.push_back(&this->callback);
}

ShutdownSignal::Listener::~Listener() {
    SignalState& state = State();
    std::lock_guard guard(state.lock);
    std::erase(state.listeners, &callback);
}

void ShutdownSignal::Raise() {
    SignalState& state = State();
    std::lock_guard guard(state.lock);
    if (state.raised)
        return;
    state.raised = true;
    for (std::function<void()>* callback : state.listeners)
        (*callback)();
    state.listeners.clear();
}

void ShutdownSignal::Reset() {
    SignalState& state = State();
    std::lock_guard guard(state.lock);
    state.raised = false;
}

bool ShutdownSignal::IsRaised() {
    SignalState& state = State();
    std::lock_guard guard(state.lock);
    return state.raised;
}

} // namespace os
