// Loading one of dawnrun's own modules (the desktop module, the session module): the
// libraries that only some commands need are loaded by those commands alone.
#pragma once

#include <string>

struct ModuleEntry {
    void* entry = nullptr;   // the entry point; null when the module could not be used
    std::string path;        // the module's file
    std::string loaderError; // the loader's reason when the file could not be loaded
};

// Loads the module at `fromBin` (a path relative to the running dawnrun's folder) and finds
// `entryName` in it. The module is never closed: the libraries it brings keep state (GLib,
// sd-bus's per-thread state) that cannot be unloaded once they have run.
ModuleEntry LoadModuleEntry(const char* fromBin, const char* entryName);
