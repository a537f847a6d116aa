// os::FileRequester: a window in which the user chooses files (or folders).
//
// It lists one folder: folders first, then files, each sorted by name; hidden entries (a
// leading ".") are not shown. A double click or Enter opens a folder or chooses a file; the
// path field can be typed into (Enter goes there; "/" or "~" typed in the list begins a path
// there); "Up" or Backspace in the list goes to the parent folder, Escape cancels. OK chooses
// the selected entries, Cancel closes. The choice is sent to the target as a copy of the
// requester's message (code FILE_REQUESTER_REPLY when none is given) with every chosen path
// as a string value of "file/path". A folder that cannot be read shows an error line.
// With `hideWhenDone` the window hides after a choice; otherwise it stays open.
// Places (RequesterPlace.h) added by its user get a button beside "Up"; pressing it lists the
// place's items instead of a folder, and "Up" or a typed path goes back to the folders.
// Threading: construct on any thread; after Show() it belongs to its own thread.
// Ownership: the requester copies the messenger and owns its message; the filter is an
// observer that must outlive it.
#pragma once

#include <memory>
#include <vector>

#include "core/Message.h"
#include "core/Messenger.h"
#include "gui/Window.h"
#include "gui/widgets/RequesterPlace.h"

namespace os {

class Button;
class LayoutNode;
class LayoutView;
class ListView;
class StringView;
class TextView;

enum : int32_t {
    FILE_REQUESTER_REPLY = 20000008,
    // Sent to a requester (through a messenger, so it may already be gone): it closes.
    FILE_REQUESTER_CLOSE = 0x6672'636c, // 'frcl'
};

// Decides which entries a requester shows besides folders.
class FileFilter {
public:
    virtual ~FileFilter() = default;
    virtual bool Accept(const String& path, bool isFolder) const = 0;
};

class FileRequester : public Window {
public:
    enum Mode : int { LOAD_REQ = 0, SAVE_REQ = 1 };
    enum NodeType : uint32_t { NODE_FILE = 1, NODE_DIR = 2 };

    // Empty labels mean "OK" and "Cancel". A start path that names a file starts in its
    // folder with the file selected; one that names nothing starts in the home folder, and a
    // folder that cannot be read is shown empty with its error line.
    FileRequester(int mode = LOAD_REQ, Messenger* target = nullptr, const String& path = "",
                  uint32_t nodeType = NODE_FILE, bool multiSelect = true,
                  Message* message = nullptr, FileFilter* filter = nullptr, bool modal = false,
                  bool hideWhenDone = true, const String& okLabel = "",
                  const String& cancelLabel = "");
    ~FileRequester() override;

    // The folder shown (no trailing "/" except for the root).
    const String& GetFolder() const { return folder; }
    // Shows `path`: a folder is listed, a file is selected in its folder. False (with the
    // error line shown) when it cannot be listed.
    bool GoTo(const String& path);
    void SetTarget(const Messenger& target);
    // Adds a place with its button. Call before Show, or with the window locked.
    void AddPlace(std::unique_ptr<RequesterPlace> place);
    // Lists the items of the place added `index`-th (from 0); false when there is none.
    bool ShowPlace(int index);
    // The place listed now, or null while a folder is.
    const RequesterPlace* GetShownPlace() const { return shownPlace; }

    void HandleMessage(Message* message) override;

protected:
    // Escape is Cancel; in the list Backspace is "Up", and "/" or "~" begins a typed path.
    bool KeyShortcut(const String& text, const String& raw, uint32_t qualifiers) override;

private:
    struct Entry;
    void Build(const String& okLabel, const String& cancelLabel);
    bool ReadFolder(const String& path, std::vector<Entry>* entries, String* error) const;
    void ShowFolder(const String& path, std::vector<Entry> entries, const String& selected);
    void OpenSelected(bool fromOk);
    void Choose(const std::vector<String>& paths);
    void ShowError(const String& text);
    String PathOf(int row) const;
    void ChooseItems();

    int mode;
    Messenger target;
    uint32_t nodeType;
    bool multiSelect;
    std::unique_ptr<Message> message;
    FileFilter* filter; // observer
    bool hideWhenDone;
    String folder;
    std::vector<bool> rowIsFolder;
    ListView* list = nullptr; // observers: the window owns its views
    TextView* pathField = nullptr;
    StringView* statusLine = nullptr;
    Button* okButton = nullptr;
    LayoutNode* pathNode = nullptr;
    LayoutView* layoutView = nullptr;
    std::vector<std::unique_ptr<RequesterPlace>> places;
    RequesterPlace* shownPlace = nullptr; // one of `places`, or null
    std::vector<PlaceItem> placeItems;    // the rows while a place is shown
};

} // namespace os
