// The commands of the view's two menus.
#include "core/Translation.h"
#include "dockview/About.h"
#include "dockview/Commands.h"
#include "dockview/DockDawnrun.h"
#include "launch/Process.h"

#if __has_include("gui/widgets/Alert.h")
#include "gui/widgets/Alert.h"
#define DAWNRUN_HAVE_ALERT 1
#endif
#if __has_include("editors/DawnrunSettings.h") && __has_include("editors/QuickLaunchSettings.h")
#include "editors/DawnrunSettings.h"
#include "editors/QuickLaunchSettings.h"
#define DAWNRUN_HAVE_EDITORS 1
#endif

void DockDawnrun::HandleMessage(os::Message* message) {
    int32_t code = message->GetCode();
    switch (code) {
    case ID_WEBSITE:
        OpenWebsite();
        break;
    case ID_ABOUT:
        ShowAbout();
        break;
    case ID_STARTUP_SETTINGS:
        OpenStartupEditor();
        break;
    case ID_LAUNCH_ALL:
        StartStartupRun();
        break;
    case ID_QUICK_SETTINGS:
        OpenQuickEditor();
        SetQuickMenu();
        break;
    case ID_FORCE_RELOAD:
        SetQuickMenu();
        break;
    default:
        if (code >= ID_QUICK_LAUNCH_0 && code <= ID_QUICK_LAUNCH_9)
            QuickLaunch(os::String::Format("%i", code - ID_QUICK_LAUNCH_0));
        // Headings and unknown codes do nothing and go no further.
        break;
    }
}

void DockDawnrun::OpenWebsite() {
    StartWebBrowser(os::String(about::WEBSITE_BASE) + about::WEBSITE_PAGE);
}

void DockDawnrun::ShowAbout() {
#ifdef DAWNRUN_HAVE_ALERT
    os::String title = os::String::Format(os::Tr("About %s..."), about::NAME);
    os::String text =
        os::String::Format(os::Tr("Version:  %s\n\nAuthor:   %s\n\nDesc:      %s"), about::VERSION,
                           about::AUTHOR, os::Tr("An Application Launcher Plugin for Dock"));
    os::Bitmap* picture = icon ? icon->GetBitmap() : nullptr;
    auto* alert = new os::Alert(title, text, picture, 0, os::Tr("_Ok"), nullptr);
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
#endif
}

void DockDawnrun::OpenStartupEditor() {
#ifdef DAWNRUN_HAVE_EDITORS
    startupEditor = new DawnrunSettings();
    startupEditor->CenterInScreen();
    startupEditor->Show(true);
    startupEditor->MakeFocus(true);
#endif
}

void DockDawnrun::OpenQuickEditor() {
#ifdef DAWNRUN_HAVE_EDITORS
    quickEditor = new QuickLaunchSettings();
    quickEditor->CenterInScreen();
    quickEditor->Show(true);
    quickEditor->MakeFocus(true);
#endif
}
