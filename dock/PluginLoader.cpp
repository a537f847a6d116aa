/*
 * Opens a shared library, finds its factory function and sets up the plug-in object it returns.
 * The order matters: the looper and image id are handed over before Initialize, which may already
 * use them, and the identifier is read last. Failures become text in the result.
 */
#include "dock/PluginLoader.h"

#include <dlfcn.h>

#include <exception>

namespace {

std::string DescribeException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown exception";
    }
}

} // namespace

PluginLoadResult LoadPlugin(const std::string& path, os::Looper* app) {
    PluginLoadResult result;
    dlerror();
    // RTLD_NOW makes an unresolved function fail here, not at its first call inside a running
    // Dock.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        result.error = std::string("cannot be loaded: ") + (why ? why : "unknown error");
        return result;
    }
    auto entry = reinterpret_cast<init_dock_plugin_t>(dlsym(handle, "init_dock_plugin"));
    if (!entry) {
        result.error = "is not a dock plug-in (no init_dock_plugin)";
        return result;
    }
    // Made before the plug-in's code runs, so a later failure returns the object to the caller
    // with the error.
    result.plugin = std::make_unique<LoadedPlugin>();
    LoadedPlugin& loaded = *result.plugin;
    loaded.path = path;
    loaded.handle = handle;
    try {
        loaded.plugin.reset(entry());
        if (!loaded.plugin) {
            result.error = "init_dock_plugin returned no plug-in";
            return result;
        }
        loaded.imageId = os::register_image(path);
        loaded.plugin->SetApp(app);
        loaded.plugin->SetPluginId(loaded.imageId);
        os::status_t status = loaded.plugin->Initialize();
        if (status != os::OK) {
            result.error = "Initialize failed with status " + std::to_string(status);
            return result;
        }
        loaded.identifier = loaded.plugin->GetIdentifier().str();
    } catch (...) {
        // The prefix keeps the error non-empty even when what() is empty, so Succeeded() stays
        // false.
        result.error = "failed to start: " + DescribeException(std::current_exception());
    }
    return result;
}
