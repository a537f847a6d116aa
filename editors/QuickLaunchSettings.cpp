/*
 * Sets up the shared list editor for the quick-launch list; one constant traits record holds all
 * that differs here.
 */
#include "editors/QuickLaunchSettings.h"
#include "core/Translation.h"

namespace {

const EditorTraits QUICK_LAUNCH_EDITOR{OS_TEXT("Quick Launch Settings"), "quicklaunch_settings",
                                       ListKind::QuickLaunch, false, QUICK_MENU_KEYS};

} // namespace

QuickLaunchSettings::QuickLaunchSettings() : ListEditor(QUICK_LAUNCH_EDITOR) {}
QuickLaunchSettings::~QuickLaunchSettings() = default;
