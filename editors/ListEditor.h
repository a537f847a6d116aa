// ListEditor: the window both list editors are made of. It shows one launch list as a table
// of name, path and parameter, with buttons that move and remove rows and two fields with a
// "Find & Add" button below. Every command but the opening of a file requester writes the
// whole list back to its file, and closing the window writes it once more.
//
// DawnrunSettings and QuickLaunchSettings differ only in their EditorTraits.
// Threading: built (and its list loaded) on the creating thread, hidden; afterwards every
// command runs on the window's own thread. The list file is shared with other threads only
// through atomic saves.
// Ownership: the layout view owns the tree and the window owns the views; the pointers below
// are observers. File requesters and alerts are windows that own themselves.
#pragma once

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
#include "launch/ListFile.h"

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
    };

    ~ListEditor() override;
    void HandleMessage(os::Message* message) override;
    bool OkToQuit() override;

    void LoadSettings();
    void SaveSettings();

    // For tests and the dock view: the start path of the next file requester and the
    // requester opened last (an observer; null until the first one opens).
    const os::String& GetRequesterPath() const { return requesterPath; }
    os::FileRequester* GetLastRequester() const { return fileRequester; }
    os::ListView* GetListView() const { return launchList; }

protected:
    explicit ListEditor(const EditorTraits& traits);

private:
    void BuildLayout();
    void AddEntry();
    void AddChosenFile(os::Message* reply);
    void AddChosenApplication(const os::Message& reply, const os::String& typedName,
                              const os::String& typedParameter);
    void RemoveEntry();
    void MoveEntry(int by);
    void OpenRequester();
    void ShowLimitAlert();
    void AppendRow(const os::String& name, const os::String& path, const os::String& parameter);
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
    // The list file was there but damaged: its bytes are set aside before the first save.
    bool loadedDamaged = false;
};
