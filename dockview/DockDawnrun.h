// DockDawnrun: the plug-in's one view, the 24 x 24 icon on the Dock's strip (the 48 x 48 one
// on a desktop that draws everything larger).
//
// It paints a gradient band and the icon, opens the quick-launch menu on a primary press and
// the main menu on a secondary one, starts "sync" on a double press, and carries
// out the menus' commands (quick launches, start-up runs, the two list editors, the About box
// and the web page). Each attach to the Dock's window starts a start-up run and loads the icon
// from the plug-in's own file.
//
// A program chosen from the quick-launch menu starts with the display's launch feedback (a
// startup id or activation token in its environment), and the icon shows a still mark until
// its window is there (LaunchWatch.h).
//
// While attached it watches the quick-launch list file and rebuilds the quick-launch menu
// when the file changes (at the next opening, if the menu is open just then). Each item
// remembers its label, and choosing it starts the entry of that name: never the program of
// another entry that now stands under its key.
//
// Threading: the constructor runs on the thread that calls DawnrunPlugin::Initialize; every
// other call on the thread of the Dock window that holds the view, with that window locked.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "dockview/LaunchWatch.h"
#include "graphics/Image.h"
#include "gui/Menu.h"
#include "gui/View.h"

namespace os {
class DockPlugin;
class FileWatch;
class Looper;
class Resources;
} // namespace os

class CheckedList;
class DawnrunLooper;
struct EntryStart;
struct LaunchEntry;
class DawnrunSettings;
class QuickLaunchSettings;

class DockDawnrun : public os::View {
public:
    // A primary press within a double click's time and distance of the previous one
    // (gui/DoubleClick.h) runs "sync"; the time is the one the display stamped on each press.
    // Releasing a dragged icon further below the view's top than this drops the plug-in.
    static constexpr float DROP_DISTANCE = 30.0f;
    static constexpr int GRADIENT_ROWS = 30;
    // The side of the square mark in the icon's lower right corner while a program started
    // by a click has not shown its window.
    static constexpr float STARTING_MARK_SIZE = 6.0f;

    DockDawnrun(os::DockPlugin* plugin, os::Looper* dockLooper);
    ~DockDawnrun() override;

    void HandleMessage(os::Message* message) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Paint(const os::Rect& updateRect) override;
    void MouseMove(const os::Point& position, int transition, uint32_t buttons,
                   os::Message* dragData) override;
    void MouseDown(const os::Point& position, uint32_t buttons) override;
    void MouseUp(const os::Point& position, uint32_t buttons, os::Message* dragData) override;
    os::Point GetPreferredSize(bool largest) const override;
    // For a screen reader: a push button named after the plug-in, whose two actions open the
    // quick-launch menu and the main menu at the icon, as the session bus's commands do.
    void DescribeAccessible(os::AccessibleNode* node) const override;
    bool PerformAccessible(const os::AccessibleRequest& request) override;

    // Builds a new quick-launch menu from the quick-launch list and makes it the current one.
    void SetQuickMenu();
    // Starts the quick-launch entry stored under `key` ("0" to "9") at this moment. Given the
    // label of the item chosen, it starts only an entry of that name: the one under the key
    // if its name is still the label, else the first of keys "0" to "9" with that name, else
    // nothing. A list that other users can change starts nothing (stderr says why).
    // `clicked`: the user chose it just now (the menu), so the desktop shows it starting and
    // its window may take the focus (LaunchWatch.h); the icon shows a mark meanwhile.
    void QuickLaunch(const os::String& key, const std::optional<os::String>& label = {},
                     bool clicked = false);
    // Whether a program started by a click has not shown its window yet.
    bool IsLaunchPending() const { return launches && launches->IsPending(); }

    os::Menu* GetMainMenu() const { return mainMenu.get(); }
    os::Menu* GetQuickMenu() const { return quickMenu.get(); }

protected:
    // Starts flushing the file systems and returns at once.
    virtual void RunSync();
    // No press arms a drag of the icon; the drag path is there for a press that one day will.
    void ArmDrag() { dragArmed = true; }
    bool IsDragging() const { return dragging; }

private:
    static std::unique_ptr<os::Menu> NewMenu();
    void BuildMainMenu();
    void StartStartupRun();
    // Starts the entry with the desktop's launch feedback and follows it until it settles.
    void StartClickedLaunch(const os::String& key, const LaunchEntry& entry,
                            const EntryStart* prepared);
    void PaintStartingMark();
    // A command the Dock forwards from the session bus (os::DOCK_SHOW_QUICK_MENU...).
    void HandleDockCommand(const os::Message& command);
    // Opens `menu` at the icon, as a press there would, for the keyboard: its first item
    // highlighted, the digits choosing the quick-launch entries.
    void OpenMenuAtIcon(os::Menu* menu);
    // Tells the Dock the lists' paths, the quick-launch entries and (`withRunStart`) the
    // start of the run begun just now, for the session bus.
    void PublishState(bool withRunStart);
    // Rebuilds the quick-launch menu if the list changed, unless the menu is open just now.
    void QuickListChanged();
    void OpenStartupEditor();
    void OpenQuickEditor();
    void ShowAbout();
    void OpenWebsite();
    // Says that no browser could be started, and offers the address to copy instead.
    void ShowNoBrowserAlert(const os::String& address);
    void AnswerNoBrowserAlert(const os::Message& answer);
    void AddDroppedFiles(const os::Message& drop);
    void ShowQuickLaunchFull();
    void LoadIcon();
    static std::unique_ptr<os::BitmapImage> ReadIcon(os::Resources& archive, const char* name);
    void DrawIcon(os::BitmapImage* image);
    void BuildFilteredIcon(os::Bitmap* bitmap);
    void RepaintAll();
    void OpenMenuAt(os::Menu* menu, const os::Point& position, bool byKeyboard = false);
    void PaintGradient(const os::Rect& updateRect);
    void BeginIconDrag();
    bool DropIfDragged(const os::Point& position);

    DawnrunLooper* startupLooper = nullptr;     // observer: the latest run runs on its own
    DawnrunSettings* startupEditor = nullptr;   // observer: the window owns itself
    QuickLaunchSettings* quickEditor = nullptr; // observer: the window owns itself
    os::DockPlugin* plugin;                     // observer: the Dock owns it
    os::Looper* dockLooper;                     // observer: the Dock's application looper
    bool dragArmed = false;
    bool dragging = false;
    std::unique_ptr<os::Menu> mainMenu;
    // The quick-launch items' images, before the menu whose items observe them: replaced
    // with the menu, and gone after it.
    std::vector<std::unique_ptr<os::BitmapImage>> quickIcons;
    std::unique_ptr<os::Menu> quickMenu;
    std::vector<os::String> quickNames;    // of the menu's entries by key, "" for none
    bool quickMenuStale = false;           // the list changed while the menu was open
    std::unique_ptr<os::FileWatch> watch;  // from attach to detach; null without inotify
    std::optional<uint32_t> lastClickTime; // the display's timestamp; none before a press
    os::Point lastClickPosition;           // screen coordinates
    bool showPlainIcon = false;
    std::unique_ptr<os::BitmapImage> icon; // from attach to detach
    float iconScale = 1.0f; // the icon's pixels per pixel of the view: 2 for the large icon
    std::unique_ptr<os::BitmapImage> filteredIcon; // the hover look, built on demand
    std::unique_ptr<LaunchWatch> launches;         // from attach to detach
    // What a quick launch starts from: read again only when the list's file changed.
    std::unique_ptr<CheckedList> quickList;
    bool showsStartingMark = false; // as last painted
};
