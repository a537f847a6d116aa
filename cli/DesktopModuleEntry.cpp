// The module that dawnrun loads to read desktop entries.
#include "cli/DesktopModule.h"

namespace {

const DesktopFunctions FUNCTIONS = {FindApplication, ScanAutostart, DisableAutostart,
                                    PlanApplicationStart};

} // namespace

extern "C" __attribute__((visibility("default"))) const DesktopFunctions*
dawnrun_desktop_functions() {
    return &FUNCTIONS;
}
