/*
 * Fits the shared ListEditor to the quick-launch list through one constant traits record alone,
 * and supplies the alert that the record hands over for a full list.
 */
#include "editors/QuickLaunchSettings.h"
#include "core/Translation.h"
#include "gui/widgets/Alert.h"

namespace {

// The alert's text spells out its 10, so it does not follow a change of this limit.
const EditorTraits QUICK_LAUNCH_EDITOR{.title = OS_TEXT("Quick Launch Settings"),
                                       .name = "quicklaunch_settings",
                                       .list = ListKind::QuickLaunch,
                                       .pauseEntries = false,
                                       .rowLimit = QUICK_MENU_KEYS,
                                       .showLimitAlert = ShowQuickLaunchLimitAlert};

} // namespace

void ShowQuickLaunchLimitAlert() {
    auto* alert = new os::Alert(os::Tr("Quick Launch"), os::Tr("You can only add 10 programs."),
                                {os::Tr("_Ok")}, nullptr, os::Alert::ICON_INFO);
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
}

QuickLaunchSettings::QuickLaunchSettings() : ListEditor(QUICK_LAUNCH_EDITOR) {}
QuickLaunchSettings::~QuickLaunchSettings() = default;
