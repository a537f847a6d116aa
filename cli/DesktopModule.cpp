#include "cli/DesktopModule.h"

#include <dlfcn.h>

#include "cli/CommandLineArgs.h"
#include "core/ProgramFolder.h"
#include "core/Translation.h"

namespace {

const DesktopFunctions& Load() {
    std::string folder = os::RunningProgramFolder();
    std::string path = (folder.empty() ? "." : folder) + "/" + DAWNRUN_DESKTOP_MODULE_FROM_BIN;
    // Never closed: GLib and GObject cannot be unloaded once they have run.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw CliError(EXIT_REFUSED, os::TrFormat("cannot read desktop entries: %s", dlerror()));
    auto entry =
        reinterpret_cast<decltype(&dawnrun_desktop_functions)>(dlsym(module, DESKTOP_MODULE_ENTRY));
    if (!entry)
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("cannot read desktop entries: %s has no entry point %s",
                                    path.c_str(), DESKTOP_MODULE_ENTRY));
    return *entry();
}

} // namespace

const DesktopFunctions& DesktopModule() {
    static const DesktopFunctions& functions = Load();
    return functions;
}

void InstallDesktopStartPlanner() {
    SetDesktopStartPlanner([](const std::string& desktopId) {
        try {
            return DesktopModule().planApplicationStart(desktopId);
        } catch (const CliError& error) {
            DesktopStartPlan plan;
            plan.problem = error.what();
            return plan;
        }
    });
}
