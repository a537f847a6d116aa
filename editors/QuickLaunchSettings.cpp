#include "editors/QuickLaunchSettings.h"

namespace {

const EditorTraits QUICK_LAUNCH_EDITOR{"Quick Launch Settings", "quicklaunch_settings",
                                       ListKind::QuickLaunch, false, QUICK_MENU_KEYS};

} // namespace

QuickLaunchSettings::QuickLaunchSettings() : ListEditor(QUICK_LAUNCH_EDITOR) {}
QuickLaunchSettings::~QuickLaunchSettings() = default;
