// The part of dawnrun that reads desktop entries: GIO and GLib, which every other command
// would load for nothing, are in a module of their own that the commands needing them load.
#pragma once

#include <string>

#include "desktop/Autostart.h"
#include "desktop/DesktopEntry.h"
#include "desktop/DesktopStart.h"

struct DesktopFunctions {
    ApplicationLookup (*findApplication)(const std::string& idOrFile);
    AutostartScan (*scanAutostart)();
    DisableResult (*disableAutostart)(const AutostartEntry& entry);
    DesktopStartPlan (*planApplicationStart)(const std::string& desktopId);
};

// Lets runs started by this dawnrun start entries from their desktop entries, loading the
// module at the first entry that has one.
void InstallDesktopStartPlanner();

// The module's entry point, and the one symbol it exports.
extern "C" const DesktopFunctions* dawnrun_desktop_functions();
inline constexpr const char* DESKTOP_MODULE_ENTRY = "dawnrun_desktop_functions";

// The module's functions, loaded at the first call from the library folder beside the running
// dawnrun's bin folder; refuses with the loader's reason when it cannot be loaded.
const DesktopFunctions& DesktopModule();
