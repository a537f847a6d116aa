// DockHost: the Dock without its command line. It owns the application looper, the strip
// window and the loaded plug-ins; the `dawnrun-dock` program and in-process tests both drive it.
//
// Threading: construct, load and shut down from one thread (the program's main thread). The
// application looper and the window run on their own threads; plug-in views live on the
// window's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dock/DockApp.h"
#include "dock/DockWindow.h"
#include "dock/PluginLoader.h"

class DockHost {
public:
    // The display must be open (os::Desktop); the strip spans `monitor` (screen
    // coordinates) along `edge`, or the whole screen of `screenSize`.
    DockHost(const os::Rect& monitor, DockEdge edge);
    DockHost(const os::IPoint& screenSize, DockEdge edge);
    ~DockHost(); // shuts down if Shutdown() was not called
    DockHost(const DockHost&) = delete;
    DockHost& operator=(const DockHost&) = delete;

    // Loads one plug-in file; on failure returns false and says why in `error`. The plug-in's
    // view reaches the strip once the application looper runs and has handled its request.
    bool Load(const std::string& path, std::string* error);

    // Starts the application looper, which from then on carries out the plug-ins' requests
    // (the views of plug-ins loaded so far reach the strip). Until then they wait in its
    // port, so the Dock can say what it loaded before any plug-in's view starts its work.
    void Run();

    // Withdraws every plug-in (Delete), takes every view off the strip, stops the start-up
    // runs and destroys the plug-in objects, the window and the looper. Idempotent.
    void Shutdown();

    // Returns once every request posted to the application looper so far has been handled;
    // the looper must run.
    void WaitIdle() { app->WaitIdle(); }

    DockApp* GetApp() const { return app; }
    DockWindow* GetWindow() const { return window; }
    const std::vector<std::unique_ptr<LoadedPlugin>>& GetPlugins() const { return plugins; }

private:
    void DetachRemainingViews();

    // Loopers that ran delete themselves when they quit (os::Looper), so these are observers
    // that Shutdown() ends.
    DockWindow* window = nullptr;
    DockApp* app = nullptr;
    std::vector<std::unique_ptr<LoadedPlugin>> plugins;
    // Objects whose Initialize failed: kept, never asked again, so that requests they posted
    // before failing never name freed memory.
    std::vector<std::unique_ptr<LoadedPlugin>> rejected;
    bool shutDown = false;
};
