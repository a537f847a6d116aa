#include "cli/DesktopModule.h"

#include "cli/CommandLineArgs.h"
#include "cli/ModuleLoading.h"
#include "core/Translation.h"

namespace {

const DesktopFunctions& Load() {
    ModuleEntry loaded = LoadModuleEntry(DAWNRUN_DESKTOP_MODULE_FROM_BIN, DESKTOP_MODULE_ENTRY);
    if (!loaded.loaderError.empty())
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("cannot read desktop entries: %s", loaded.loaderError.c_str()));
    if (!loaded.entry)
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("cannot read desktop entries: %s has no entry point %s",
                                    loaded.path.c_str(), DESKTOP_MODULE_ENTRY));
    return *reinterpret_cast<decltype(&dawnrun_desktop_functions)>(loaded.entry)();
}

} // namespace

const DesktopFunctions& DesktopModule() {
    // Set only once Load returns; after a CliError the next call tries again.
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
