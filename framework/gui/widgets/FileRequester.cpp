/*
 * Shows a window that lists a folder, or the items of an added place, and sends the selected paths
 * to a target messenger. Buttons and double clicks arrive as message codes in HandleMessage, which
 * navigates through GoTo or ShowPlace and replies through Choose or ChooseItems. `folder` is the
 * folder last shown and stays set while a place is on view; `shownPlace` tells the two states
 * apart. The list's rows are matched by index with `rowIsFolder` and, for a place, with
 * `placeItems`, so these must be refilled together with the list.
 */
#include "gui/widgets/FileRequester.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/Translation.h"

#include "gui/layout/LayoutSpacer.h"
#include "gui/layout/LayoutView.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/ListViewIconRow.h"
#include "gui/widgets/StringView.h"
#include "gui/widgets/TextView.h"

namespace os {

namespace {

enum : int32_t {
    REQ_OK = 0x6672'6f6b,     // 'frok'
    REQ_CANCEL = 0x6672'6363, // 'frcc'
    REQ_UP = 0x6672'7570,     // 'frup'
    REQ_INVOKE = 0x6672'6976, // 'friv': double click or Enter in the list
    REQ_PATH = 0x6672'7074,   // 'frpt': Enter in the path field
    REQ_PLACE = 0x6672'706c,  // 'frpl': a place's button; "index" is the place
};

// The second column: a file's size, or the detail of a place's item.
constexpr int DETAIL_COLUMN = 1;

String HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? String(home) : String("/");
}

// Without a trailing "/", except for the root itself.
String Normalised(const String& path) {
    std::string text = path.str();
    // The size check keeps the last character: "/home/me//" becomes "/home/me" and "///" becomes
    // "/". An empty path stays empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return String(text);
}

// "~" and "~/..." are the home folder, as a shell reads them.
String ExpandHome(const String& typed) {
    const std::string& text = typed.str();
    // With a home folder of "/home/me", "~/docs" becomes "/home/me/docs". "~name" is left as
    // typed.
    if (text == "~" || text.rfind("~/", 0) == 0)
        return String(HomeFolder().str() + text.substr(1));
    return typed;
}

String Join(const String& folder, const String& name) {
    return folder == "/" ? String("/" + name.str()) : String(folder.str() + "/" + name.str());
}

// "/home/me" gives "/home", and "/home" gives "/". The root is its own parent, so "Up" stays
// there.
String Parent(const String& path) {
    const std::string& text = path.str();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return String("/");
    return String(text.substr(0, slash));
}

String SizeText(off_t size) {
    if (size < 1024)
        return String::Format(
            TrPlural("%lld bytes", "%lld bytes", static_cast<unsigned long>(size)),
            static_cast<long long>(size));
    if (size < 1024 * 1024)
        return String::Format(Tr("%.1f KiB"), double(size) / 1024);
    return String::Format(Tr("%.1f MiB"), double(size) / (1024 * 1024));
}

} // namespace

// What ReadFolder found out about one name. A name that stat cannot follow, such as a broken link,
// counts as a file of size 0.
struct FileRequester::Entry {
    String name;
    bool isFolder;
    off_t size;
};

// A null `message` is replaced by a plain FILE_REQUESTER_REPLY. Build runs before the first GoTo,
// which already writes to the list, the path field and the status line.
FileRequester::FileRequester(int mode, Messenger* target, const String& path, uint32_t nodeType,
                             bool multiSelect, Message* message, FileFilter* filter, bool modal,
                             bool hideWhenDone, const String& okLabel, const String& cancelLabel)
    : Window(Rect(0, 0, 459, 339), "file_requester",
             mode == SAVE_REQ ? Tr("Save File") : Tr("Open File"),
             modal ? uint32_t(WND_MODAL) : 0u),
      mode(mode), target(target != nullptr ? *target : Messenger()), nodeType(nodeType),
      multiSelect(multiSelect),
      message(message != nullptr ? message : new Message(FILE_REQUESTER_REPLY)), filter(filter),
      hideWhenDone(hideWhenDone) {
    Build(okLabel.empty() ? String(Tr("OK")) : okLabel,
          cancelLabel.empty() ? String(Tr("Cancel")) : cancelLabel);
    // Only a start path that names nothing gives way to the home folder. A folder that is
    // there but cannot be read stays shown, empty, with the error line that says why.
    if (path.empty() || (!GoTo(path) && folder.empty()))
        GoTo(HomeFolder());
    // A dialog opens in the middle of the screen, not over the Dock at the top-left corner;
    // whoever opens it may move it before showing it.
    CenterInScreen();
}

FileRequester::~FileRequester() = default;

// The widgets start with empty frames, as the layout tree decides their places. Nodes stack in the
// order they are added, and the list weighs 10 against the path row's 1 when spare height is
// shared out.
void FileRequester::Build(const String& okLabel, const String& cancelLabel) {
    const Rect none;
    pathField = new TextView(none, "PathField", "", FOLLOW_LEFT | FOLLOW_TOP);
    pathField->SetMessage(new Message(REQ_PATH));
    auto* upButton = new Button(none, "ButtonParent", Tr("_Up"), new Message(REQ_UP));
    list = new ListView(none, "FileList",
                        LISTVIEW_RENDER_BORDER | (multiSelect ? LISTVIEW_MULTI_SELECT : 0u));
    list->InsertColumn(Tr("Name"), 300);
    list->InsertColumn(Tr("Size"), 110); // DETAIL_COLUMN
    list->SetInvokeMessage(new Message(REQ_INVOKE));
    statusLine = new StringView(none, "StatusLine", "");
    okButton = new Button(none, "ButtonOk", okLabel, new Message(REQ_OK));
    auto* cancelButton = new Button(none, "ButtonCancel", cancelLabel, new Message(REQ_CANCEL));

    auto* root = new VLayoutNode("Root");
    root->SetBorders(Rect(8, 8, 8, 8));
    auto* top = new HLayoutNode("PathNode", 1.0f, root);
    pathNode = top;
    top->AddChild(pathField, 1.0f);
    new HLayoutSpacer("PathSpacer", 6, 6, top);
    top->AddChild(upButton, 0.0f);
    new VLayoutSpacer("TopGap", 6, 6, root);
    root->AddChild(list, 10.0f);
    root->AddChild(statusLine, 0.0f);
    auto* bottom = new HLayoutNode("ButtonsNode", 0.0f, root);
    // This spacer takes the bottom row's spare width, which pushes both buttons to the right edge.
    new HLayoutSpacer("ButtonsLead", 0, LAYOUT_UNLIMITED, bottom, 1.0f);
    bottom->AddChild(okButton, 0.0f);
    new HLayoutSpacer("ButtonsGap", 8, 8, bottom, 0.0f);
    bottom->AddChild(cancelButton, 0.0f);
    layoutView = new LayoutView(GetBounds(), "layout_view", root, FOLLOW_ALL, WID_WILL_DRAW);
    AddChild(layoutView);
    list->MakeFocus(true); // the arrows walk the folder at once
}

bool FileRequester::KeyShortcut(const String& text, const String&, uint32_t qualifiers) {
    if ((qualifiers & (QUAL_CTRL | QUAL_ALT)) != 0)
        return false;
    if (text == KEY_ESCAPE) {
        PostMessage(REQ_CANCEL, this); // as Cancel
        return true;
    }
    // The keys below act only while the list has the focus, so that Backspace, "/" and "~" still
    // edit the path field when the user is typing there.
    if (GetFocusChild() != list)
        return false;
    if (text == KEY_BACKSPACE || text == "\x7f") {
        PostMessage(REQ_UP, this); // as "Up"
        return true;
    }
    // A path begins in the path field, as the user goes on typing it.
    if (text == "/" || text == "~") {
        pathField->SetValue(text);
        pathField->MakeFocus(true);
        return true;
    }
    return false;
}

// The index in the message is the slot the place takes at the end of `places`, so it must be read
// before push_back. The spacer goes in ahead of the button to put the gap on its left.
// InvalidateLayout then adopts the new button and places it.
void FileRequester::AddPlace(std::unique_ptr<RequesterPlace> place) {
    auto* message = new Message(REQ_PLACE);
    message->AddInt32("index", int32_t(places.size()));
    String name = String::Format("ButtonPlace%zu", places.size());
    new HLayoutSpacer(name + "Gap", 6, 6, pathNode);
    pathNode->AddChild(new Button(Rect(), name, place->GetLabel(), message), 0.0f);
    places.push_back(std::move(place));
    layoutView->InvalidateLayout();
}

// `folder` is left alone, so that "Up" can return to it. An index out of range, such as the -1
// used when a message carries none, changes nothing and returns false.
bool FileRequester::ShowPlace(int index) {
    if (index < 0 || size_t(index) >= places.size())
        return false;
    shownPlace = places[size_t(index)].get();
    placeItems = shownPlace->GetItems();
    list->Clear(false);
    rowIsFolder.assign(placeItems.size(), false);
    for (const PlaceItem& item : placeItems) {
        auto* row = new ListViewIconRow(item.icon);
        row->AppendString(item.label);
        row->AppendString(item.detail);
        list->InsertRow(row, false);
    }
    std::string label = shownPlace->GetLabel().str();
    // Takes out the underscore that marks the button's letter, so "_Recent" shows as "Recent";
    // every other underscore in the label goes too.
    label.erase(std::remove(label.begin(), label.end(), '_'), label.end());
    pathField->SetValue(String(label));
    list->SetColumnTitle(DETAIL_COLUMN, shownPlace->GetDetailTitle());
    statusLine->SetString("");
    list->Invalidate();
    return true;
}

// Copies `message` so that it can serve again for later replies. Each selected item adds one
// "file/path" and its own extra fields; with nothing selected, no reply is sent and the window
// stays open.
void FileRequester::ChooseItems() {
    Message reply(*message);
    bool any = false;
    for (int i = 0; i < list->GetRowCount() && size_t(i) < placeItems.size(); ++i) {
        if (!list->IsSelected(i))
            continue;
        const PlaceItem& item = placeItems[size_t(i)];
        reply.AddString("file/path", item.path);
        for (const auto& [name, value] : item.fields)
            reply.AddString(name.c_str(), value);
        any = true;
    }
    if (!any)
        return;
    target.SendMessage(reply, nullptr, 0);
    if (hideWhenDone)
        Hide();
}

void FileRequester::SetTarget(const Messenger& newTarget) {
    target = newTarget;
}

bool FileRequester::ReadFolder(const String& path, std::vector<Entry>* entries,
                               String* error) const {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        *error = String::Format(Tr("Cannot open %s: %s"), path.c_str(), std::strerror(errno));
        return false;
    }
    while (const dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        const String full = Join(path, item->d_name);
        struct stat info {};
        // A link is shown as what it points to; a broken one as a file.
        const bool known = stat(full.c_str(), &info) == 0;
        const bool isFolder = known && S_ISDIR(info.st_mode);
        // The filter judges files only; folders stay listed so that the user can still go into
        // them.
        if (filter != nullptr && !isFolder && !filter->Accept(full, false))
            continue;
        entries->push_back(Entry{String(item->d_name), isFolder, known ? info.st_size : 0});
    }
    closedir(dir);
    // Folders come first, then names are compared without regard to case. Names that differ only
    // in case, such as "README" and "readme", fall back to an exact comparison, which gives them a
    // fixed order.
    std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        const int folded = strcasecmp(a.name.c_str(), b.name.c_str());
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return true;
}

// Takes a folder or a file: "/home/me/a.txt" lists "/home/me" with "a.txt" selected. A path that
// names nothing leaves the view as it was apart from the error line. False can also mean that a
// folder which could not be read is now shown empty.
bool FileRequester::GoTo(const String& rawPath) {
    const String path = Normalised(rawPath);
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        ShowError(String::Format(Tr("No such file or folder: %s"), rawPath.c_str()));
        return false;
    }
    const bool isFolder = S_ISDIR(info.st_mode);
    const String shownFolder = isFolder ? path : Parent(path);
    std::vector<Entry> entries;
    String error;
    if (!ReadFolder(shownFolder, &entries, &error)) {
        // Show where we are even when it cannot be listed, so the user can go up.
        ShowFolder(shownFolder, {}, "");
        // Must follow ShowFolder, which clears the status line.
        ShowError(error);
        return false;
    }
    ShowFolder(shownFolder, std::move(entries),
               isFolder ? String() : String(path.str().substr(path.str().rfind('/') + 1)));
    return true;
}

void FileRequester::ShowFolder(const String& path, std::vector<Entry> entries,
                               const String& selected) {
    folder = path;
    shownPlace = nullptr;
    placeItems.clear();
    list->SetColumnTitle(DETAIL_COLUMN, Tr("Size"));
    list->Clear(false);
    rowIsFolder.clear();
    int selectedRow = -1;
    for (const Entry& entry : entries) {
        auto* row = new ListViewStringRow();
        row->AppendString(entry.isFolder ? entry.name + "/" : entry.name);
        row->AppendString(entry.isFolder ? String(Tr("Folder")) : SizeText(entry.size));
        const int index = list->InsertRow(row, false);
        rowIsFolder.push_back(entry.isFolder);
        if (!selected.empty() && entry.name == selected)
            selectedRow = index;
    }
    if (selectedRow >= 0) {
        list->Select(selectedRow, false, false);
        list->MakeVisible(selectedRow);
    }
    pathField->SetValue(folder);
    statusLine->SetString("");
    list->Invalidate();
}

void FileRequester::ShowError(const String& text) {
    statusLine->SetString(text);
}

// Rebuilds the path from `folder` and the text shown in the row, so it has to undo what ShowFolder
// added for display: "docs/" in "/home/me" gives "/home/me/docs".
String FileRequester::PathOf(int row) const {
    auto* stringRow = dynamic_cast<ListViewStringRow*>(list->GetRow(row));
    if (stringRow == nullptr)
        return String();
    std::string name = stringRow->GetString(0).str();
    if (rowIsFolder[size_t(row)] && !name.empty())
        name.pop_back(); // the "/" shown after folder names
    return Join(folder, String(name));
}

// `fromOk` is true for the OK button and false for a double click or Enter in the list. A folder
// invoked in the list is entered. OK enters it only when folders are not wanted as an answer and
// it is the one row selected; otherwise the selected rows of the wanted kinds are sent.
void FileRequester::OpenSelected(bool fromOk) {
    if (shownPlace != nullptr) {
        ChooseItems();
        return;
    }
    const int current = list->GetLastSelected();
    const bool wantFolders = (nodeType & NODE_DIR) != 0;
    // Opening: one folder selected (or double-clicked) goes into it.
    if (current >= 0 && rowIsFolder[size_t(current)] && (!fromOk || !wantFolders)) {
        // With only files wanted, OK on a folder and a file together counts 2, so the folder is
        // not entered and just the file is sent.
        int selectedCount = 0;
        for (int i = 0; i < list->GetRowCount(); ++i)
            selectedCount += list->IsSelected(i) ? 1 : 0;
        if (!fromOk || selectedCount == 1) {
            GoTo(PathOf(current));
            return;
        }
    }
    std::vector<String> chosen;
    for (int i = 0; i < list->GetRowCount(); ++i) {
        if (!list->IsSelected(i))
            continue;
        const bool isFolder = rowIsFolder[size_t(i)];
        if ((isFolder && wantFolders) || (!isFolder && (nodeType & NODE_FILE) != 0))
            chosen.push_back(PathOf(i));
    }
    if (chosen.empty() && mode == SAVE_REQ && fromOk) {
        const String typed = ExpandHome(pathField->GetValue());
        // ShowFolder puts the folder itself into the field, so a value equal to `folder` means
        // that nothing new was typed.
        if (!typed.empty() && typed != folder)
            chosen.push_back(typed);
    }
    if (!chosen.empty())
        Choose(chosen);
}

void FileRequester::Choose(const std::vector<String>& paths) {
    Message reply(*message);
    for (const String& path : paths)
        reply.AddString("file/path", path);
    target.SendMessage(reply, nullptr, 0);
    if (hideWhenDone)
        Hide();
}

void FileRequester::HandleMessage(Message* received) {
    switch (received->GetCode()) {
    case REQ_OK:
        OpenSelected(true);
        break;
    case REQ_INVOKE:
        OpenSelected(false);
        break;
    case REQ_UP:
        // From a place, "Up" goes back to the folder shown before it.
        GoTo(shownPlace != nullptr ? folder : Parent(folder));
        break;
    case REQ_PLACE: {
        int32_t index = -1;
        received->FindInt32("index", &index);
        ShowPlace(index);
        break;
    }
    case REQ_PATH: {
        const String typed = ExpandHome(pathField->GetValue());
        struct stat info {};
        // An existing file typed here is an answer by itself when files are wanted: its folder is
        // shown and it is sent without waiting for OK. Anything else goes through GoTo alone,
        // which shows the folder or the error.
        if (stat(Normalised(typed).c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
            (nodeType & NODE_FILE) != 0) {
            GoTo(typed);
            Choose({Normalised(typed)});
        } else {
            GoTo(typed);
        }
        break;
    }
    case REQ_CANCEL:
        Hide();
        break;
    case FILE_REQUESTER_CLOSE:
        Quit();
        // Returns instead of breaking, because the window deletes itself when it quits and Flush
        // must not touch it afterwards.
        return;
    default:
        Window::HandleMessage(received);
        break;
    }
    Flush();
}

} // namespace os
