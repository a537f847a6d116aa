// The editor's commands: adding, removing and moving entries.
#include "core/Translation.h"
#include "editors/ListEditor.h"

#include "gui/widgets/Alert.h"

void ListEditor::HandleMessage(os::Message* message) {
    switch (message->GetCode()) {
    case ID_ADD_ENTRY:
        AddEntry();
        break;
    case ID_REMOVE_ENTRY:
        RemoveEntry();
        SaveSettings();
        break;
    case ID_MOVE_UP:
        MoveEntry(-1);
        SaveSettings();
        break;
    case ID_MOVE_DOWN:
        MoveEntry(+1);
        SaveSettings();
        break;
    case ID_FILE_CHOSEN:
        AddChosenFile(message);
        SaveSettings();
        break;
    default:
        break; // other codes are not ours and go no further
    }
}

void ListEditor::AddEntry() {
    if (traits.pauseEntries) {
        const os::String name = textAddApp->GetValue();
        if (name == PAUSE_ENTRY_NAME) {
            AppendRow(name, "", textAddParm->GetValue());
            textAddApp->Clear(true);
            textAddParm->Clear(true);
            SaveSettings();
            return;
        }
    }
    if (traits.rowLimit > 0 && launchList->GetRowCount() >= traits.rowLimit) {
        ShowLimitAlert();
        SaveSettings();
        return;
    }
    OpenRequester();
}

void ListEditor::OpenRequester() {
    os::Messenger target(this);
    fileRequester = new os::FileRequester(os::FileRequester::LOAD_REQ, &target, requesterPath,
                                          os::FileRequester::NODE_FILE, true, nullptr, nullptr,
                                          false, true, "", "");
    requesters.emplace_back(fileRequester);
    fileRequester->Show(true);
    fileRequester->MakeFocus(true);
}

void ListEditor::ShowLimitAlert() {
    auto* alert = new os::Alert(os::Tr("Quick Launch"), os::Tr("You can only add 10 programs."),
                                os::Alert::ICON_INFO, 0, os::Tr("_Ok"), nullptr);
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
}

void ListEditor::AddChosenFile(os::Message* reply) {
    const os::String name = textAddApp->GetValue();
    const os::String parameter = textAddParm->GetValue();
    if (name.empty())
        return;
    os::String chosen;
    // A reply without a path has nothing to add.
    if (reply->FindString("file/path", chosen, 0) != os::OK)
        return;
    requesterPath = chosen;
    AppendRow(name, requesterPath, parameter);
    textAddApp->Clear(true);
    textAddParm->Clear(true);
}

void ListEditor::RemoveEntry() {
    const int selected = launchList->GetLastSelected();
    if (launchList->GetRowCount() != 0 && selected >= 0)
        delete launchList->RemoveRow(selected, true);
}

void ListEditor::MoveEntry(int by) {
    const int selected = launchList->GetLastSelected();
    const int target = selected + by;
    if (selected < 0 || target < 0 || target >= launchList->GetRowCount())
        return;
    const LaunchEntry entry = EntryAt(selected);
    delete launchList->RemoveRow(selected, true);
    launchList->InsertRow(target, MakeRow(entry), true);
}

void ListEditor::AppendRow(const os::String& name, const os::String& path,
                           const os::String& parameter) {
    launchList->InsertRow(MakeRow(LaunchEntry{name, path, parameter}), true);
}
