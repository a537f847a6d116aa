// The editor window: its layout, and loading and saving its list.
#include "editors/ListEditor.h"

#include <exception>

#include "core/Translation.h"
#include "editors/DescribedButton.h"
#include "editors/LaunchEntryRow.h"
#include "gui/layout/LayoutView.h"

namespace {

// Where the next file requester starts until a file has been added.
constexpr const char* FIRST_REQUESTER_PATH = "/Applications/";

constexpr uint32_t CONTROL_RESIZE = os::FOLLOW_LEFT | os::FOLLOW_TOP;
constexpr uint32_t CONTROL_FLAGS =
    os::WID_FULL_UPDATE_ON_H_RESIZE | os::WID_FULL_UPDATE_ON_V_RESIZE | os::WID_WILL_DRAW;
constexpr uint32_t BUTTON_FLAGS = CONTROL_FLAGS | os::WID_CLEAR_BACKGROUND;
// The numbers the editors have always passed: the framework's names must keep them.
static_assert(CONTROL_RESIZE == 5);
static_assert(CONTROL_FLAGS == 7);
static_assert(BUTTON_FLAGS == 23);
constexpr uint32_t LIST_MODE = os::LISTVIEW_MULTI_SELECT | os::LISTVIEW_RENDER_BORDER;

// The layout fills the window and paints over a cleared background.
constexpr uint32_t LAYOUT_RESIZE_MASK = os::FOLLOW_ALL;
constexpr uint32_t LAYOUT_FLAGS = os::WID_WILL_DRAW | os::WID_CLEAR_BACKGROUND;
static_assert(LAYOUT_RESIZE_MASK == 15);
static_assert(LAYOUT_FLAGS == 20);

} // namespace

ListEditor::ListEditor(const EditorTraits& traits)
    : os::Window(os::Rect(0, 0, 500, 300), traits.name, os::Tr(traits.title), 0, 0),
      traits(traits) {
    auto* layoutView =
        new os::LayoutView(GetBounds(), "layout_view", nullptr, LAYOUT_RESIZE_MASK, LAYOUT_FLAGS);
    BuildLayout();
    layoutView->SetRoot(root);
    AddChild(layoutView, false);
    launchList->InsertColumn(os::Tr("Name"), 100, -1);
    launchList->InsertColumn(os::Tr("Path"), 250, -1);
    launchList->InsertColumn(os::Tr("Parameter"), 10, -1);
    launchList->MakeFocus(true); // the keys work the list from the start
    // Watched before it is read, so no change between the two goes unseen.
    watch = WatchListFile(traits.list, os::Messenger(this), ID_LIST_CHANGED);
    LoadSettings();
    requesterPath = FIRST_REQUESTER_PATH;
}

ListEditor::~ListEditor() {
    watch.reset();
    CloseRequesters();
}

void ListEditor::CloseRequesters() {
    for (const os::Messenger& requester : requesters)
        requester.SendMessage(os::Message(os::FILE_REQUESTER_CLOSE), nullptr, 0);
    requesters.clear();
}

void ListEditor::BuildLayout() {
    const os::Rect none;
    root = new os::VLayoutNode("Root", 1.0f);
    vRoot = new os::VLayoutNode("VRoot", 1.0f);
    vRoot->SetBorders(os::Rect(3, 3, 3, 3));

    listNode = new os::HLayoutNode("ListNode", 10.0f);
    listNode->SetBorders(os::Rect(0, 0, 0, 0));
    launchList = new os::ListView(none, "LaunchList", LIST_MODE, CONTROL_RESIZE, CONTROL_FLAGS);
    listNode->AddChild(launchList, 50.0f);
    buttonsNode = new os::VLayoutNode("ButtonsNode", 1.0f);
    buttonsNode->SetBorders(os::Rect(3, 0, 0, 0));
    vLayoutSpacer1 = new os::VLayoutSpacer("VLayoutSpacer1", 50, 50, nullptr, 1.0f);
    buttonsNode->AddChild(vLayoutSpacer1);
    // The arrows are drawings: a screen reader says what they do instead.
    buttonUp =
        new DescribedButton(none, "ButtonUp", "/\\", os::Tr("Move up"),
                            os::Tr("Moves the selected entry one place up the list (Alt+Up)"),
                            new os::Message(ID_MOVE_UP), CONTROL_RESIZE, BUTTON_FLAGS);
    buttonsNode->AddChild(buttonUp, 1.0f);
    vLayoutSpacer2 = new os::VLayoutSpacer("VLayoutSpacer2", 5, 5, nullptr, 1.0f);
    buttonsNode->AddChild(vLayoutSpacer2);
    buttonDown =
        new DescribedButton(none, "ButtonDown", "\\/", os::Tr("Move down"),
                            os::Tr("Moves the selected entry one place down the list (Alt+Down)"),
                            new os::Message(ID_MOVE_DOWN), CONTROL_RESIZE, BUTTON_FLAGS);
    buttonsNode->AddChild(buttonDown, 1.0f);
    vLayoutSpacer3 = new os::VLayoutSpacer("VLayoutSpacer3", 25, 25, nullptr, 1.0f);
    buttonsNode->AddChild(vLayoutSpacer3);
    buttonRemove = new os::Button(none, "ButtonRemove", os::Tr("Del"),
                                  new os::Message(ID_REMOVE_ENTRY), CONTROL_RESIZE, BUTTON_FLAGS);
    buttonsNode->AddChild(buttonRemove, 1.0f);
    vLayoutSpacer4 = new os::VLayoutSpacer("VLayoutSpacer4", 50, 50, nullptr, 1.0f);
    buttonsNode->AddChild(vLayoutSpacer4);
    listNode->AddChild(buttonsNode);
    vRoot->AddChild(listNode);

    addNode = new os::HLayoutNode("AddNode", 1.0f);
    addNode->SetBorders(os::Rect(0, 3, 0, 0));
    addStringNode = new os::VLayoutNode("AddStringNode", 0.5f);
    addStringNode->SetBorders(os::Rect(0, 0, 0, 0));
    stringAddApp = new os::StringView(none, "StringAddApp", os::Tr("Name:"), os::ALIGN_LEFT,
                                      CONTROL_RESIZE, CONTROL_FLAGS);
    addStringNode->AddChild(stringAddApp, 1.0f);
    stringAddParm = new os::StringView(none, "StringAddParm", os::Tr("Parameter:"), os::ALIGN_LEFT,
                                       CONTROL_RESIZE, CONTROL_FLAGS);
    addStringNode->AddChild(stringAddParm, 1.0f);
    addNode->AddChild(addStringNode);
    addTextNode = new os::VLayoutNode("AddTextNode", 5.0f);
    addTextNode->SetBorders(os::Rect(0, 0, 0, 0));
    textAddApp = new os::TextView(none, "TextAddApp", "", CONTROL_RESIZE, CONTROL_FLAGS);
    addTextNode->AddChild(textAddApp, 1.0f);
    addTextSpacer = new os::VLayoutSpacer("AddTextSpacer", 5, 5, nullptr, 1.0f);
    addTextNode->AddChild(addTextSpacer);
    textAddParm = new os::TextView(none, "TextAddParm", "", CONTROL_RESIZE, CONTROL_FLAGS);
    // Return in either field does what "Find & Add" does.
    textAddApp->SetMessage(new os::Message(ID_ADD_ENTRY));
    textAddParm->SetMessage(new os::Message(ID_ADD_ENTRY));
    addTextNode->AddChild(textAddParm, 1.0f);
    addNode->AddChild(addTextNode);
    hLayoutSpacer1 = new os::HLayoutSpacer("HLayoutSpacer1", 30, 30, nullptr, 1.0f);
    addNode->AddChild(hLayoutSpacer1);
    buttonAdd = new os::Button(none, "ButtonAdd", os::Tr("Find & Add"),
                               new os::Message(ID_ADD_ENTRY), CONTROL_RESIZE, BUTTON_FLAGS);
    addNode->AddChild(buttonAdd, 1.0f);
    hLayoutSpacer2 = new os::HLayoutSpacer("HLayoutSpacer2", 50, 50, nullptr, 1.0f);
    addNode->AddChild(hLayoutSpacer2);
    vRoot->AddChild(addNode);

    root->AddChild(vRoot);
}

void ListEditor::LoadSettings() {
    // A missing, damaged or unreadable list shows as empty. Nothing is ever saved from these
    // rows: every change reads the file again first.
    std::vector<LaunchEntry> entries;
    if (std::optional<ListFile> list = ListFile::LoadOrTell(traits.list))
        entries = list->Walk(MAX_LIST_ENTRIES);
    ShowEntries(entries, true);
}

bool ListEditor::ApplyChange(const ListChangeFunction& change) {
    // A damaged list is set aside before the first save, for the user to recover from; the
    // editor could not have shown it anyway. Entries it does not show are kept in a copy.
    static const ChangeRules rules{.setAsideDamaged = true, .refuseUnlisted = false};
    try {
        ListChangeResult result = ChangeList(traits.list, rules, change);
        std::vector<LaunchEntry> entries;
        for (const StoredEntry& entry : result.entries)
            entries.push_back(entry.Launch());
        ShowEntries(entries, false);
        return result.saved;
    } catch (const std::exception& error) {
        // Nothing was saved and the file is as it was; so is the window. A change that
        // silently did nothing would look lost.
        ShowFailureAlert(error.what());
        return false;
    }
}

void ListEditor::ShowEntries(const std::vector<LaunchEntry>& entries, bool keepSelection) {
    const std::vector<LaunchEntry> shown = ShownEntries();
    if (shown == entries)
        return;
    std::vector<LaunchEntry> selected;
    for (int i = 0; keepSelection && i < int(shown.size()); ++i) {
        if (launchList->IsSelected(i))
            selected.push_back(shown[size_t(i)]);
    }
    launchList->Clear(entries.empty());
    for (size_t i = 0; i < entries.size(); ++i)
        launchList->InsertRow(MakeRow(entries[i]), i + 1 == entries.size());
    // The rows the user had selected stay selected where they still are.
    for (const LaunchEntry& entry : selected) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == entry && !launchList->IsSelected(int(i))) {
                launchList->Select(int(i), true);
                break;
            }
        }
    }
    RowsShown();
}

std::vector<LaunchEntry> ListEditor::ShownEntries() const {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < launchList->GetRowCount(); ++i)
        entries.push_back(EntryAt(i));
    return entries;
}

bool ListEditor::OkToQuit() {
    // Every change was saved when it was made. The requesters go with the window, before
    // anything of it is destroyed.
    CloseRequesters();
    return true;
}

os::ListViewStringRow* ListEditor::MakeRow(const LaunchEntry& entry) const {
    return new LaunchEntryRow(entry);
}

LaunchEntry ListEditor::EntryAt(int index) const {
    auto* row = dynamic_cast<LaunchEntryRow*>(launchList->GetRow(index));
    if (row == nullptr)
        return LaunchEntry{};
    return row->GetEntry();
}
