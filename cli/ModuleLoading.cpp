/*
 * Opens a module under the running program's folder and looks up one symbol, handing failures back
 * in the result.
 */
#include "cli/ModuleLoading.h"

#include <dlfcn.h>

#include "core/ProgramFolder.h"

ModuleEntry LoadModuleEntry(const char* fromBin, const char* entryName) {
    ModuleEntry loaded;
    std::string folder = os::RunningProgramFolder();
    loaded.path = (folder.empty() ? "." : folder) + "/" + fromBin;
    void* module = dlopen(loaded.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        loaded.loaderError = dlerror();
        return loaded;
    }
    // A missing symbol leaves `entry` null with `loaderError` empty, unlike a failed load.
    loaded.entry = dlsym(module, entryName);
    return loaded;
}
