// The editor window: its layout, and loading and saving its list.
#include "editors/ListEditor.h"
#include "core/Translation.h"

#include "editors/LaunchEntryRow.h"
#include "gui/layout/LayoutView.h"

namespace {

// Where the next file requester starts until a file has been added.
constexpr const char* FIRST_REQUESTER_PATH = "/Applications/";

constexpr uint32_t CONTROL_RESIZE = 5; // follow the left and top edges
constexpr uint32_t BUTTON_FLAGS = 23;
constexpr uint32_t CONTROL_FLAGS = 7;
constexpr uint32_t LIST_MODE = os::LISTVIEW_MULTI_SELECT | os::LISTVIEW_RENDER_BORDER;

} // namespace

ListEditor::ListEditor(const EditorTraits& traits)
    : os::Window(os::Rect(0, 0, 500, 300), traits.name, os::Tr(traits.title), 0, 0),
      traits(traits) {
    auto* layoutView = new os::LayoutView(GetBounds(), "layout_view", nullptr, 15, 20);
    BuildLayout();
    layoutView->SetRoot(root);
    AddChild(layoutView, false);
    launchList->InsertColumn(os::Tr("Name"), 100, -1);
    launchList->InsertColumn(os::Tr("Path"), 250, -1);
    launchList->InsertColumn(os::Tr("Parameter"), 10, -1);
    LoadSettings();
    requesterPath = FIRST_REQUESTER_PATH;
}

ListEditor::~ListEditor() {
    for (const os::Messenger& requester : requesters)
        requester.SendMessage(os::Message(os::FILE_REQUESTER_CLOSE), nullptr, 0);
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
    buttonUp = new os::Button(none, "ButtonUp", "/\\", new os::Message(ID_MOVE_UP), CONTROL_RESIZE,
                              BUTTON_FLAGS);
    buttonsNode->AddChild(buttonUp, 1.0f);
    vLayoutSpacer2 = new os::VLayoutSpacer("VLayoutSpacer2", 5, 5, nullptr, 1.0f);
    buttonsNode->AddChild(vLayoutSpacer2);
    buttonDown = new os::Button(none, "ButtonDown", "\\/", new os::Message(ID_MOVE_DOWN),
                                CONTROL_RESIZE, BUTTON_FLAGS);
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
    try {
        const std::vector<LaunchEntry> entries = ListFile::Load(traits.list).Walk(MAX_LIST_ENTRIES);
        for (size_t i = 0; i < entries.size(); ++i)
            launchList->InsertRow(int(i), MakeRow(entries[i]), true);
    } catch (const os::DamagedData&) {
        loadedDamaged = true; // shows as empty; its bytes are kept (see SaveSettings)
    } catch (...) {
        // A missing or unreadable list shows as empty.
    }
}

void ListEditor::SaveSettings() {
    std::vector<LaunchEntry> entries;
    const int count = launchList->GetRowCount();
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(EntryAt(i));
    // Every save replaces the whole file, so a damaged list the editor could not read would
    // be lost with the first one: it is renamed aside instead, for the user to recover.
    if (loadedDamaged) {
        SetAsideDamagedList(traits.list);
        loadedDamaged = false;
    }
    try {
        SaveList(traits.list, entries);
    } catch (...) {
        // The old file stays whole; the window keeps its rows.
    }
}

bool ListEditor::OkToQuit() {
    SaveSettings();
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
