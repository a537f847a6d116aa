// The commands of the view's two menus.
#include <cstdio>
#include <functional>
#include <system_error>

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

namespace {

// Shows a window the view opened (`show` does it) with the focus given first: once shown it
// may be closed, and gone, at any moment. False when its thread cannot start: the window is
// gone again, the reason is on stderr, and the Dock goes on without it.
bool OpenWindow(os::Window* window, const char* what, const std::function<void()>& show) {
    window->MakeFocus(true);
    try {
        show();
        return true;
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "Dawnrun: cannot open the %s: %s\n", what, error.what());
        window->Quit(); // it never ran: deleted at once
        return false;
    }
}

} // namespace

void DockDawnrun::ShowAbout() {
#ifdef DAWNRUN_HAVE_ALERT
    os::String title = os::String("About ") + about::NAME + "...";
    os::String text = os::String("Version:  ") + about::VERSION + "\n\nAuthor:   " + about::AUTHOR +
                      "\n\nDesc:      " + "An Application Launcher Plugin for Dock";
    os::Bitmap* picture = icon ? icon->GetBitmap() : nullptr;
    auto* alert = new os::Alert(title, text, picture, 0, "_Ok", nullptr);
    OpenWindow(alert, "About box", [alert] { alert->Go(new os::Invoker()); });
#endif
}

void DockDawnrun::OpenStartupEditor() {
#ifdef DAWNRUN_HAVE_EDITORS
    auto* editor = new DawnrunSettings();
    editor->CenterInScreen();
    if (OpenWindow(editor, "start-up editor", [editor] { editor->Show(true); }))
        startupEditor = editor;
#endif
}

void DockDawnrun::OpenQuickEditor() {
#ifdef DAWNRUN_HAVE_EDITORS
    auto* editor = new QuickLaunchSettings();
    editor->CenterInScreen();
    if (OpenWindow(editor, "quick-launch editor", [editor] { editor->Show(true); }))
        quickEditor = editor;
#endif
}
