// DockApp: the Dock's application looper, the one every plug-in is given. It carries out the
// plug-ins' requests: DOCK_ADD_VIEW puts a view on the strip, DOCK_REMOVE_VIEW takes it off
// and frees it, DOCK_DROP_PLUGIN is acknowledged and ignored.
//
// Threading: its handlers run on its own thread and lock the dock window around every change
// to it. An exception out of a plug-in's hook is reported on stderr and goes no further.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "core/Looper.h"

class DockWindow;

class DockApp : public os::Looper {
public:
    // Code of WaitIdle's round trip; no plug-in sends it.
    static constexpr int32_t DOCK_IDLE_BARRIER = 0x646b0001;

    explicit DockApp(DockWindow* window); // observer; the window outlives the looper's use

    void HandleMessage(os::Message* message) override;

    // Returns once every message posted before the call has been handled.
    void WaitIdle();

    // Tests watch what plug-ins post; called on the looper's thread before the message is
    // carried out.
    using Observer = std::function<void(const os::Message&)>;
    void SetObserver(Observer observer);
    // Gets the plug-ins' DOCK_PLUGIN_STATE messages, on the looper's thread.
    void SetStateObserver(Observer observer);

    // Whether a plug-in's hook failed for want of a thread (the user is at the limit of
    // processes): a Dock in that state cannot do its work, so the program ends.
    bool MissedAThread() const { return missedAThread; }

private:
    // Runs a step that calls into plug-in code; what it throws is reported and stops there.
    template <typename Step> void Guarded(const std::string& plugin, const char* what, Step step);
    void AddView(const os::Message& message);
    void RemoveView(const os::Message& message);
    // Hands a command that came over the session bus to every view on the strip.
    void ForwardToViews(const os::Message& command);
    static std::string PluginName(const os::Message& message);

    DockWindow* window;
    std::atomic<bool> missedAThread = false;
    Observer observer;      // guarded by observerLock
    Observer stateObserver; // guarded by observerLock
    std::mutex observerLock;

    std::mutex barrierLock;
    std::condition_variable barrierPassed;
    uint64_t barriersPosted = 0; // guarded by barrierLock
    uint64_t barriersHandled = 0;
};
