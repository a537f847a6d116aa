// The commands of the view's two menus.
#include <cstdio>
#include <system_error>

#include "core/Translation.h"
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
    case ID_QUICK_LIST_CHANGED:
        QuickListChanged();
        break;
    default:
        if (code >= ID_QUICK_LAUNCH_0 && code <= ID_QUICK_LAUNCH_9) {
            std::optional<os::String> label;
            if (os::String text; message->FindString(QUICK_ITEM_LABEL, &text) == os::OK)
                label = text;
            QuickLaunch(os::String::Format("%i", code - ID_QUICK_LAUNCH_0), label);
        }
        // Headings and unknown codes do nothing and go no further.
        break;
    }
}

void DockDawnrun::OpenWebsite() {
    StartWebBrowser(os::String(about::WEBSITE_BASE) + about::WEBSITE_PAGE);
}

namespace {

// Builds a window the view opens (`make`), gives it the focus and shows it (`show`); the
// focus comes first, as once shown it may be closed, and gone, at any moment. Null when no
// thread can be started for it (or for the text it measures while it is built): the window
// is gone again, the reason is on stderr, and the Dock goes on without it.
template <typename Window, typename Make, typename Show>
Window* OpenWindow(const char* what, Make make, Show show) {
    Window* window = nullptr;
    try {
        window = make();
        window->MakeFocus(true);
        show(window);
        return window;
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "Dawnrun: cannot open the %s: %s\n", what, error.what());
        if (window)
            window->Quit(); // it never ran: deleted at once
        return nullptr;
    }
}

template <typename Editor> Editor* OpenEditor(const char* what) {
    return OpenWindow<Editor>(
        what,
        [] {
            auto* editor = new Editor();
            editor->CenterInScreen();
            return editor;
        },
        [](Editor* editor) { editor->Show(true); });
}

} // namespace

void DockDawnrun::ShowAbout() {
    OpenWindow<os::Alert>(
        "About box",
        [this] {
            os::String title = os::String::Format(os::Tr("About %s..."), about::NAME);
            os::String text = os::String::Format(
                os::Tr("Version:  %s\n\nAuthor:   %s\n\nDesc:      %s"), about::VERSION,
                about::AUTHOR, os::Tr("An Application Launcher Plugin for Dock"));
            os::Bitmap* picture = icon ? icon->GetBitmap() : nullptr;
            // The large icon keeps the small one's place, as on the strip.
            return new os::Alert(title, text, {os::Tr("_Ok")}, picture, os::Alert::ICON_NONE, 0,
                                 iconScale);
        },
        [](os::Alert* alert) { alert->Go(new os::Invoker()); });
}

void DockDawnrun::OpenStartupEditor() {
    if (auto* editor = OpenEditor<DawnrunSettings>("start-up editor"))
        startupEditor = editor;
}

void DockDawnrun::OpenQuickEditor() {
    if (auto* editor = OpenEditor<QuickLaunchSettings>("quick-launch editor"))
        quickEditor = editor;
}
