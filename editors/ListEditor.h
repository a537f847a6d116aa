// ListEditor: the window both list editors are made of. It shows one launch list as a table
// of name, path and parameter, with buttons that move and remove rows and two fields with a
// "Find & Add" button below.
//
// The window follows its file: it watches it and shows the new rows whenever it changes on
// disk, whoever changed it. Each command is one change (remove this entry, move it, add one)
// applied under the writers' lock to the list as the file holds it at that moment (see
// launch/ListChange.h), never a rewrite of the rows the window happens to show, so it loses
// nothing another editor or dawnrun wrote meanwhile. Closing writes nothing: every change is
// saved when it is made.
//
// DawnrunSettings and QuickLaunchSettings differ only in their EditorTraits.
// Threading: built (and its list loaded) on the creating thread, hidden; afterwards every
// command runs on the window's own thread. The file watch posts to the window from a thread
// of its own.
// Ownership: the layout view owns the tree and the window owns the views; the pointers below
// are observers. File requesters and alerts are windows that own themselves.
#pragma once

#include <memory>
#include <vector>

#include "core/Messenger.h"
#include "core/String.h"
#include "gui/Window.h"
#include "gui/layout/LayoutNode.h"
#include "gui/layout/LayoutSpacer.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/FileRequester.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/StringView.h"
#include "gui/widgets/TextView.h"
#include "launch/ListChange.h"
#include "launch/ListFile.h"
#include "storage/FileWatch.h"

// What sets one list editor apart from the other.
struct EditorTraits {
    const char* title;
    const char* name;
    ListKind list;
    bool pauseEntries; // the name "Delay" adds a pause entry at once
    int rowLimit;      // "Find & Add" shows the limit alert at this many rows; 0: no limit
};

// "You can only add 10 programs.": the quick-launch list's alert, shown without waiting
// (pressing "_Ok" only closes it) and given the focus. Any thread.
void ShowQuickLaunchLimitAlert();

// The side of the application icons in the file requester's Applications place.
inline constexpr int REQUESTER_ICON_SIZE = 16;

class ListEditor : public os::Window {
public:
    enum : int32_t {
        ID_ADD_ENTRY = 6,
        ID_REMOVE_ENTRY = 7,
        ID_MOVE_UP = 8,
        ID_MOVE_DOWN = 9,
        ID_FILE_CHOSEN = os::FILE_REQUESTER_REPLY,
        // From the file watch: the list file changed on disk.
        ID_LIST_CHANGED = 0x4c495354,
    };

    ~ListEditor() override;
    void HandleMessage(os::Message* message) override;
    bool OkToQuit() override;

    // Shows the list as the file holds it now; one that cannot be read shows as empty.
    void LoadSettings();

    // For tests and the dock view: the start path of the next file requester and the
    // requester opened last (an observer; null until the first one opens).
    const os::String& GetRequesterPath() const { return requesterPath; }
    os::FileRequester* GetLastRequester() const { return fileRequester; }
    os::ListView* GetListView() const { return launchList; }

protected:
    explicit ListEditor(const EditorTraits& traits);
    // Called on the window's thread, with it locked, after the table took on other rows.
    virtual void RowsShown() {}
    // Ctrl+W closes the window, Alt+Up and Alt+Down move the selected entry, Delete in the
    // list removes it (Return in a field is "Find & Add", through the fields' message).
    bool KeyShortcut(const os::String& text, const os::String& raw, uint32_t qualifiers) override;

private:
    void BuildLayout();
    void CloseRequesters();
    void AddEntry();
    void AddChosenFile(os::Message* reply);
    void AddChosenApplication(const os::Message& reply, const os::String& typedName,
                              const os::String& typedParameter);
    void RemoveEntry();
    void MoveEntry(int by);
    void OpenRequester();
    void ShowLimitAlert();
    // Tells the user that a change was not saved, and why; the list stays as it was.
    void ShowFailureAlert(const char* why);
    void AppendEntry(const LaunchEntry& entry);
    // Applies the change to the file under the writers' lock and shows the list it leaves;
    // true when it was saved. A change that failed leaves the window as it was and says why.
    bool ApplyChange(const ListChangeFunction& change);
    void ShowEntries(const std::vector<LaunchEntry>& entries, bool keepSelection);
    std::vector<LaunchEntry> ShownEntries() const;
    os::ListViewStringRow* MakeRow(const LaunchEntry& entry) const;
    LaunchEntry EntryAt(int index) const;

    const EditorTraits& traits;
    os::VLayoutNode* root = nullptr;
    os::VLayoutNode* vRoot = nullptr;
    os::HLayoutNode* listNode = nullptr;
    os::ListView* launchList = nullptr;
    os::VLayoutNode* buttonsNode = nullptr;
    os::VLayoutSpacer* vLayoutSpacer1 = nullptr;
    os::Button* buttonUp = nullptr;
    os::VLayoutSpacer* vLayoutSpacer2 = nullptr;
    os::Button* buttonDown = nullptr;
    os::VLayoutSpacer* vLayoutSpacer3 = nullptr;
    os::Button* buttonRemove = nullptr;
    os::VLayoutSpacer* vLayoutSpacer4 = nullptr;
    os::HLayoutNode* addNode = nullptr;
    os::VLayoutNode* addStringNode = nullptr;
    os::StringView* stringAddApp = nullptr;
    os::StringView* stringAddParm = nullptr;
    os::VLayoutNode* addTextNode = nullptr;
    os::TextView* textAddApp = nullptr;
    os::VLayoutSpacer* addTextSpacer = nullptr;
    os::TextView* textAddParm = nullptr;
    os::HLayoutSpacer* hLayoutSpacer1 = nullptr;
    os::Button* buttonAdd = nullptr;
    os::HLayoutSpacer* hLayoutSpacer2 = nullptr;
    os::FileRequester* fileRequester = nullptr; // observer: the requester owns itself
    os::String requesterPath;
    // Every requester opened here, closed with the editor (they outlive it otherwise).
    std::vector<os::Messenger> requesters;
    std::unique_ptr<os::FileWatch> watch; // null when inotify could not be had
};
