/*
 * Handles the dock's messages: plug-in views are attached, detached and freed, and dock commands
 * are passed on to the views on the strip. Work on the views is done between the window's Lock and
 * Unlock, and calls that may run plug-in code go through Guarded, so a throwing plug-in ends in a
 * log line. Observers are shared with other threads under observerLock. WaitIdle posts a numbered
 * barrier and sleeps until HandleMessage has reached it.
 */
#include "dock/DockApp.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

#include "core/Log.h"
#include "dock/DockPlugin.h"
#include "dock/DockWindow.h"

namespace {

void* FindPointer(const os::Message& message, const char* name) {
    void* pointer = nullptr;
    message.FindPointer(name, &pointer);
    return pointer;
}

} // namespace

// Swallows whatever the step throws, so that the window's Unlock after a guarded call is still
// reached. The system_error handler must stand before the one for its base class, std::exception,
// or it would never run.
template <typename Step>
void DockApp::Guarded(const std::string& plugin, const char* what, Step step) {
    try {
        step();
    } catch (const std::system_error& error) {
        os::Log(os::LogLevel::Error, "dock", "%s: %s failed: %s", plugin.c_str(), what,
                error.what());
        // This is the code std::thread throws when the system cannot start another thread; the
        // flag remembers that it happened.
        if (error.code() == std::errc::resource_unavailable_try_again)
            missedAThread = true;
    } catch (const std::exception& error) {
        os::Log(os::LogLevel::Error, "dock", "%s: %s failed: %s", plugin.c_str(), what,
                error.what());
    } catch (...) {
        os::Log(os::LogLevel::Error, "dock", "%s: %s failed with an unknown exception",
                plugin.c_str(), what);
    }
}

DockApp::DockApp(DockWindow* window) : os::Looper("dock_app"), window(window) {}

// Waits for a running observer call to end, so once this returns the old observer is no longer in
// use.
void DockApp::SetObserver(Observer newObserver) {
    std::lock_guard<std::mutex> hold(observerLock);
    observer = std::move(newObserver);
}

void DockApp::SetStateObserver(Observer newObserver) {
    std::lock_guard<std::mutex> hold(observerLock);
    stateObserver = std::move(newObserver);
}

void DockApp::HandleMessage(os::Message* message) {
    {
        // The observer runs with observerLock held, so it must not call SetObserver or
        // SetStateObserver: the mutex is not recursive.
        std::lock_guard<std::mutex> hold(observerLock);
        if (observer && message->GetCode() != DOCK_IDLE_BARRIER)
            observer(*message);
    }
    switch (message->GetCode()) {
    case os::DOCK_ADD_VIEW:
        AddView(*message);
        break;
    case os::DOCK_REMOVE_VIEW:
        RemoveView(*message);
        break;
    case os::DOCK_DROP_PLUGIN:
        // Dragging an icon off the strip does not remove a plug-in from this Dock.
        break;
    case os::DOCK_PLUGIN_STATE: {
        std::lock_guard<std::mutex> hold(observerLock);
        if (stateObserver)
            stateObserver(*message);
        break;
    }
    case DOCK_IDLE_BARRIER: {
        int64_t ticket = 0;
        message->FindInt64("ticket", &ticket);
        std::lock_guard<std::mutex> hold(barrierLock);
        // The count never goes back: tickets are posted outside barrierLock, so 2 may be handled
        // before 1, and max keeps it at 2.
        barriersHandled = std::max(barriersHandled, uint64_t(ticket));
        barrierPassed.notify_all();
        break;
    }
    default:
        if (os::IsDockCommand(message->GetCode()))
            ForwardToViews(*message);
        break;
    }
}

std::string DockApp::PluginName(const os::Message& message) {
    // Used only to name the plug-in in a report; one that fails even there is "a plug-in".
    auto* plugin = static_cast<os::DockPlugin*>(FindPointer(message, "plugin"));
    if (plugin) {
        // Callers evaluate this name before Guarded enters its try block, so an exception has to
        // be caught here.
        try {
            return plugin->GetIdentifier().str();
        } catch (...) {
        }
    }
    return "a plug-in";
}

void DockApp::AddView(const os::Message& message) {
    auto* view = static_cast<os::View*>(FindPointer(message, "view"));
    if (!view)
        return;
    window->Lock();
    // A view already on the strip is left as it is, so a repeated add does nothing.
    if (!window->HasPluginView(view))
        Guarded(PluginName(message), "attaching its view", [&] { window->AttachPluginView(view); });
    window->Unlock();
}

void DockApp::RemoveView(const os::Message& message) {
    auto* view = static_cast<os::View*>(FindPointer(message, "view"));
    if (!view)
        return;
    window->Lock();
    // Only views on the strip are freed: a stale or foreign pointer is left alone.
    os::View* detached = nullptr;
    // If detaching throws, detached stays null and the view is not deleted.
    Guarded(PluginName(message), "detaching its view",
            [&] { detached = window->DetachPluginView(view); });
    if (detached)
        Guarded(PluginName(message), "freeing its view", [&] { delete detached; });
    window->Unlock();
}

void DockApp::ForwardToViews(const os::Message& command) {
    // The lock is held for the whole loop so that the list of views cannot change under it.
    window->Lock();
    // Not waiting for room: a window too busy to take a command loses it, not the Dock.
    for (os::View* view : window->GetPluginViews())
        window->PostMessage(command, view, nullptr, 0);
    window->Unlock();
}

// Must not be called from HandleMessage: it would block the handling of the very barrier it waits
// for.
void DockApp::WaitIdle() {
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> hold(barrierLock);
        ticket = ++barriersPosted;
    }
    os::Message barrier(DOCK_IDLE_BARRIER);
    barrier.AddInt64("ticket", int64_t(ticket));
    // A barrier that was not posted will never be handled, so waiting for it would not end.
    if (PostMessage(barrier, this) != os::OK)
        return;
    std::unique_lock<std::mutex> hold(barrierLock);
    barrierPassed.wait(hold, [&] { return barriersHandled >= ticket; });
}
