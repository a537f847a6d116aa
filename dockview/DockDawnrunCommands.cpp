// The commands of the view's two menus.
#include "dockview/About.h"
#include "dockview/Commands.h"
#include "dockview/DockDawnrun.h"
#include "editors/DawnrunSettings.h"
#include "editors/QuickLaunchSettings.h"
#include "gui/widgets/Alert.h"
#include "launch/Process.h"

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
    os::String title = os::String("About ") + about::NAME + "...";
    os::String text = os::String("Version:  ") + about::VERSION + "\n\nAuthor:   " + about::AUTHOR +
                      "\n\nDesc:      " + "An Application Launcher Plugin for Dock";
    os::Bitmap* picture = icon ? icon->GetBitmap() : nullptr;
    auto* alert = new os::Alert(title, text, picture, 0, "_Ok", nullptr);
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
}

void DockDawnrun::OpenStartupEditor() {
    startupEditor = new DawnrunSettings();
    startupEditor->CenterInScreen();
    startupEditor->Show(true);
    startupEditor->MakeFocus(true);
}

void DockDawnrun::OpenQuickEditor() {
    quickEditor = new QuickLaunchSettings();
    quickEditor->CenterInScreen();
    quickEditor->Show(true);
    quickEditor->MakeFocus(true);
}
