// Loading one plug-in file: dlopen, its entry point, the looper and image id it is given, and
// Initialize. A file that is not a plug-in gives a reason instead of a plug-in.
#pragma once

#include <memory>
#include <string>

#include "dock/DockPlugin.h"

// A loaded plug-in. The code stays mapped for the life of the process: threads the plug-in
// started (start-up runs, editor windows) may still run it after the object is gone.
struct LoadedPlugin {
    std::string path;
    void* handle = nullptr; // from dlopen; never closed
    os::image_id imageId = -1;
    std::unique_ptr<os::DockPlugin> plugin;
    std::string identifier; // GetIdentifier(), asked once after loading
};

struct PluginLoadResult {
    // Set when the plug-in object was made, also when Initialize then failed: such an object
    // may already have posted requests that name it, so it must outlive them.
    std::unique_ptr<LoadedPlugin> plugin;
    std::string error; // empty on success; otherwise why, in a few words
    bool Succeeded() const { return error.empty() && plugin; }
};

// Loads `path`, hands the plug-in `app` and a new image id, and calls Initialize().
PluginLoadResult LoadPlugin(const std::string& path, os::Looper* app);
