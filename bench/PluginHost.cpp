#include "PluginHost.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/Looper.h"
#include "dock/DockPlugin.h"
#include "gui/Desktop.h"

namespace {

// Stands in for the Dock's application looper: catches the view the plug-in hands over.
class ViewCatcher : public os::Looper {
public:
    ViewCatcher() : os::Looper("bench_app") {}

    void HandleMessage(os::Message* message) override {
        void* view = nullptr;
        if (message->GetCode() != os::DOCK_ADD_VIEW ||
            message->FindPointer("view", &view) != os::OK)
            return;
        std::lock_guard lock(mutex);
        caught = static_cast<os::View*>(view);
        arrived.notify_all();
    }

    os::View* Wait() {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [this] { return caught != nullptr; });
        return caught;
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    os::View* caught = nullptr;
};

} // namespace

void PrepareHome(const std::vector<LaunchEntry>& startup, const std::vector<LaunchEntry>& quick) {
    // Under TMPDIR when set: run.sh points it at its scratch folder, which it removes.
    const char* temporary = getenv("TMPDIR");
    std::string folder =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/dawnrun-bench-XXXXXX";
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("mkdtemp failed");
    setenv("HOME", folder.c_str(), 1);
    SaveList(ListKind::Startup, startup);
    SaveList(ListKind::QuickLaunch, quick);
}

os::View* LoadDawnrunView() {
    // The benchmarks run without a screen: the plug-in's windows (none are opened) would
    // go to a headless display.
    os::Desktop::StartHeadless();
    void* plugin = dlopen(DAWNRUN_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!plugin)
        throw std::runtime_error(dlerror());
    auto entry = reinterpret_cast<init_dock_plugin_t>(dlsym(plugin, "init_dock_plugin"));
    if (!entry)
        throw std::runtime_error("no init_dock_plugin");
    auto* app = new ViewCatcher; // runs for the whole benchmark
    app->Run();
    os::DockPlugin* dawnrun = entry();
    dawnrun->SetApp(app);
    dawnrun->SetPluginId(os::register_image(DAWNRUN_PLUGIN_FILE));
    dawnrun->Initialize();
    return app->Wait();
}
