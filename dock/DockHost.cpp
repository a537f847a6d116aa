#include "dock/DockHost.h"

#include <cstdio>
#include <exception>

#include "core/Log.h"
#include "core/ShutdownSignal.h"

DockHost::DockHost(const os::IPoint& screenSize, DockEdge edge)
    : DockHost(os::Rect(0, 0, float(screenSize.x - 1), float(screenSize.y - 1)), edge) {}

DockHost::DockHost(const os::Rect& monitor, DockEdge edge) {
    window = new DockWindow(monitor, edge);
    window->Show(true); // also starts the window's thread
    app = new DockApp(window);
}

void DockHost::Run() {
    if (!app->IsRunning())
        app->Run();
}

DockHost::~DockHost() {
    Shutdown();
}

bool DockHost::Load(const std::string& path, std::string* error) {
    PluginLoadResult result = LoadPlugin(path, app);
    if (!result.Succeeded()) {
        if (error)
            *error = result.error;
        if (result.plugin)
            rejected.push_back(std::move(result.plugin));
        return false;
    }
    plugins.push_back(std::move(result.plugin));
    return true;
}

void DockHost::Shutdown() {
    if (shutDown)
        return;
    shutDown = true;
    Run(); // requests still waiting are carried out before the withdrawal
    for (auto& loaded : plugins) {
        try {
            loaded->plugin->Delete();
        } catch (const std::exception& error) {
            os::Log(os::LogLevel::Error, "dock", "%s: withdrawing failed: %s",
                    loaded->identifier.c_str(), error.what());
        } catch (...) {
            os::Log(os::LogLevel::Error, "dock", "%s: withdrawing failed",
                    loaded->identifier.c_str());
        }
    }
    // The removal requests are carried out before anything they name is destroyed.
    app->WaitIdle();
    DetachRemainingViews();
    // Wakes whatever waits for long in the Dock and its plug-ins (a start-up walk in a
    // pause): each listens to the framework's one signal, so none needs to be known here.
    os::ShutdownSignal::Raise();
    app->Quit();
    app = nullptr;
    plugins.clear();
    rejected.clear();
    // Every walk that listened has been told and is gone with its plug-in: a host started
    // after this one (in a test program) runs its walks again.
    os::ShutdownSignal::Reset();
    window->Quit();
    window = nullptr;
}

void DockHost::DetachRemainingViews() {
    window->Lock();
    while (!window->GetPluginViews().empty()) {
        os::View* view = window->GetPluginViews().front();
        try {
            delete window->DetachPluginView(view);
        } catch (...) {
            os::Log(os::LogLevel::Error, "dock", "a plug-in's view failed to detach");
        }
    }
    window->Unlock();
}
