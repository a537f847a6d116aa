// The commands of the view's two menus, and files dropped onto it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/Log.h"
#include "core/Translation.h"
#include "desktop/DroppedFile.h"
#include "dock/DockPlugin.h"
#include "dockview/About.h"
#include "dockview/Commands.h"
#include "dockview/DockDawnrun.h"
#include "editors/DawnrunSettings.h"
#include "editors/QuickLaunchSettings.h"
#include "gui/DropMessage.h"
#include "gui/widgets/Alert.h"
#include "gui/widgets/Clipboard.h"
#include "launch/ListChange.h"
#include "launch/ListFile.h"
#include "launch/Process.h"
#include "storage/File.h"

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
    case os::M_FILES_DROPPED:
        AddDroppedFiles(*message);
        break;
    case ID_QUICK_LIST_CHANGED:
        QuickListChanged();
        break;
    case ID_NO_BROWSER_ALERT:
        AnswerNoBrowserAlert(*message);
        break;
    case ID_LAUNCH_SETTLED:
        if (showsStartingMark != IsLaunchPending())
            RepaintAll();
        break;
    default:
        if (os::IsDockCommand(code)) {
            HandleDockCommand(*message);
        } else if (code >= ID_QUICK_LAUNCH_0 && code <= ID_QUICK_LAUNCH_9) {
            std::optional<os::String> label;
            if (os::String text; message->FindString(QUICK_ITEM_LABEL, &text) == os::OK)
                label = text;
            QuickLaunch(os::String::Format("%i", code - ID_QUICK_LAUNCH_0), label, true);
        }
        // Headings and unknown codes do nothing and go no further.
        break;
    }
}

// The commands another program sends through the Dock: each does what its menu item, or a
// press on the icon, does.
void DockDawnrun::HandleDockCommand(const os::Message& command) {
    switch (command.GetCode()) {
    case os::DOCK_SHOW_QUICK_MENU:
        QuickListChanged(); // the menu that opens is the list as it is now
        OpenMenuAtIcon(quickMenu.get());
        break;
    case os::DOCK_SHOW_MAIN_MENU:
        OpenMenuAtIcon(mainMenu.get());
        break;
    case os::DOCK_RELOAD_QUICK:
        SetQuickMenu();
        break;
    case os::DOCK_RUN_STARTUP:
        StartStartupRun();
        break;
    case os::DOCK_START_QUICK: {
        int32_t key = -1;
        if (command.FindInt32(os::DOCK_COMMAND_KEY, &key) == os::OK && key >= 0 &&
            key < QUICK_LAUNCH_KEYS)
            QuickLaunch(os::String::Format("%i", key));
        break;
    }
    case os::DOCK_OPEN_EDITOR: {
        os::String list;
        command.FindString(os::DOCK_COMMAND_LIST, &list);
        if (list == "startup") {
            OpenStartupEditor();
        } else if (list == "quick") {
            OpenQuickEditor();
            SetQuickMenu();
        }
        break;
    }
    default:
        break;
    }
}

namespace {

// The Dock's log is where a drop that changed nothing says why.
void LogDropRefused(const std::string& reason) {
    os::Log(os::LogLevel::Warning, "Dawnrun", "%s",
            os::TrFormat("not added to the quick-launch list: %s", reason.c_str()).c_str());
}

} // namespace

// Programs and desktop entries dropped onto the icon join the quick-launch list, as far as
// it has room; the menu shows them at once. What cannot be started is left out.
void DockDawnrun::AddDroppedFiles(const os::Message& drop) {
    std::vector<LaunchEntry> dropped;
    os::String uri;
    for (int i = 0; drop.FindString("uri", &uri, i) == os::OK; ++i) {
        DroppedEntry found = LaunchEntryForDrop(uri.str());
        if (found.entry)
            dropped.push_back(*found.entry);
        else
            LogDropRefused(found.error);
    }
    if (dropped.empty())
        return;
    bool full = false;
    try {
        // Against the list as it is at the save, so that no other writer's change is lost
        // and nothing takes the list past its ten programs.
        ChangeList(ListKind::QuickLaunch, ChangeRules{}, [&](std::vector<StoredEntry>& entries) {
            size_t before = entries.size();
            for (const LaunchEntry& entry : dropped) {
                full = entries.size() >= size_t(QUICK_MENU_KEYS);
                if (full)
                    break;
                entries.emplace_back(entry);
            }
            return entries.size() != before;
        });
    } catch (const os::FileError& error) {
        return LogDropRefused(std::strerror(error.GetError())); // the list stays as it was
    } catch (const std::exception& error) {
        return LogDropRefused(error.what()); // a damaged list is not written over
    }
    SetQuickMenu();
    if (full)
        ShowQuickLaunchFull();
}

void DockDawnrun::ShowQuickLaunchFull() {
    ShowQuickLaunchLimitAlert();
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
        os::Log(os::LogLevel::Error, "Dawnrun", "cannot open the %s: %s", what, error.what());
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

// The Dock usually runs with its output thrown away (the log-in starts it quiet), so a
// browser that cannot be started is said in a window, with the address to go to by hand.
void DockDawnrun::OpenWebsite() {
    const os::String address = os::String(about::WEBSITE_BASE) + about::WEBSITE_PAGE;
    if (StartWebBrowser(address) >= 0)
        return;
    os::Log(os::LogLevel::Error, "Dawnrun",
            "no web browser could be started (neither %s nor xdg-open)", WEB_BROWSER_PATH);
    ShowNoBrowserAlert(address);
}

void DockDawnrun::ShowNoBrowserAlert(const os::String& address) {
    OpenWindow<os::Alert>(
        "alert that no web browser could be started",
        [&] {
            os::String text = os::String::Format(
                os::Tr("No web browser could be started.\n\nThe page is at:\n%s"), address.c_str());
            return new os::Alert(os::Tr("Website"), text, {os::Tr("_Copy address"), os::Tr("_Ok")},
                                 nullptr, os::Alert::ICON_INFO);
        },
        [this, address](os::Alert* alert) {
            auto* answer = new os::Message(ID_NO_BROWSER_ALERT);
            answer->AddString("address", address);
            alert->Go(new os::Invoker(answer, this));
        });
}

void DockDawnrun::AnswerNoBrowserAlert(const os::Message& answer) {
    constexpr int32_t COPY_BUTTON = 0;
    int32_t which = -1;
    os::String address;
    if (answer.FindInt32("which", &which) == os::OK && which == COPY_BUTTON &&
        answer.FindString("address", &address) == os::OK)
        os::Clipboard::SetText(address);
}

void DockDawnrun::OpenStartupEditor() {
    if (auto* editor = OpenEditor<DawnrunSettings>("start-up editor"))
        startupEditor = editor;
}

void DockDawnrun::OpenQuickEditor() {
    if (auto* editor = OpenEditor<QuickLaunchSettings>("quick-launch editor"))
        quickEditor = editor;
}
