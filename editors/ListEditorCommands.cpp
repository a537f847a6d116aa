// The editor's commands: adding, removing and moving entries.
#include "core/Translation.h"
#include "editors/ListEditor.h"

#include "editors/ApplicationsPlace.h"
#include "gui/Desktop.h"
#include "gui/widgets/Alert.h"

namespace {

// Where the entry a row showed is in the list as the file holds it now: at the same place
// if it is still there, else the first equal one; -1 when another writer took it away.
int Locate(const std::vector<StoredEntry>& entries, int row, const LaunchEntry& shown) {
    if (row < int(entries.size()) && entries[size_t(row)].Launch() == shown)
        return row;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Launch() == shown)
            return int(i);
    }
    return -1;
}

} // namespace

void ListEditor::HandleMessage(os::Message* message) {
    switch (message->GetCode()) {
    case ID_ADD_ENTRY:
        AddEntry();
        break;
    case ID_REMOVE_ENTRY:
        RemoveEntry();
        break;
    case ID_MOVE_UP:
        MoveEntry(-1);
        break;
    case ID_MOVE_DOWN:
        MoveEntry(+1);
        break;
    case ID_FILE_CHOSEN:
        AddChosenFile(message);
        break;
    case ID_LIST_CHANGED:
        // Messages of a burst that an earlier one already took care of change nothing.
        if (!watch || !watch->TakeChanges().empty())
            LoadSettings();
        break;
    default:
        break; // other codes are not ours and go no further
    }
}

void ListEditor::AddEntry() {
    if (traits.pauseEntries) {
        const os::String name = textAddApp->GetValue();
        if (name == PAUSE_ENTRY_NAME) {
            AppendEntry({name, "", textAddParm->GetValue()});
            return;
        }
    }
    if (traits.rowLimit > 0 && launchList->GetRowCount() >= traits.rowLimit) {
        ShowLimitAlert();
        return;
    }
    OpenRequester();
}

void ListEditor::OpenRequester() {
    os::Messenger target(this);
    fileRequester = new os::FileRequester(os::FileRequester::LOAD_REQ, &target, requesterPath,
                                          os::FileRequester::NODE_FILE, true, nullptr, nullptr,
                                          false, true, "", "");
    std::string theme = os::Desktop::Get().GetBackend()->GetIconThemeName().str();
    fileRequester->AddPlace(std::make_unique<ApplicationsPlace>(REQUESTER_ICON_SIZE, theme));
    requesters.emplace_back(fileRequester);
    fileRequester->Show(true);
    fileRequester->MakeFocus(true);
}

void ListEditor::ShowLimitAlert() {
    ShowQuickLaunchLimitAlert();
}

void ShowQuickLaunchLimitAlert() {
    auto* alert = new os::Alert(os::Tr("Quick Launch"), os::Tr("You can only add 10 programs."),
                                os::Alert::ICON_INFO, 0, os::Tr("_Ok"), nullptr);
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
}

void ListEditor::ShowFailureAlert(const char* why) {
    auto* alert =
        new os::Alert(os::Tr("List not changed"), os::TrFormat("The change was not saved: %s", why),
                      os::Alert::ICON_INFO, 0, os::Tr("_Ok"), nullptr);
    alert->Go(new os::Invoker());
    alert->MakeFocus(true);
}

void ListEditor::AddChosenFile(os::Message* reply) {
    if (reply->GetNameInfo(APPLICATION_PATH_FIELD, nullptr, nullptr) == os::OK) {
        AddChosenApplication(*reply, textAddApp->GetValue(), textAddParm->GetValue());
        return;
    }
    os::String chosen;
    // A reply without a path, or while the name field is empty, has nothing to add.
    if (textAddApp->GetValue().empty() || reply->FindString("file/path", chosen, 0) != os::OK)
        return;
    AppendEntry({textAddApp->GetValue(), chosen, textAddParm->GetValue()});
    requesterPath = chosen;
}

void ListEditor::AppendEntry(const LaunchEntry& entry) {
    bool full = false;
    // The limit is tested against the list as it is now, so that neither a second requester
    // nor another writer takes the list past it.
    const bool saved = ApplyChange([&](std::vector<StoredEntry>& entries) {
        full = traits.rowLimit > 0 && int(entries.size()) >= traits.rowLimit;
        if (!full)
            entries.emplace_back(entry);
        return !full;
    });
    if (full)
        ShowLimitAlert();
    if (!saved)
        return; // the fields keep what was typed, for another try
    textAddApp->Clear(true);
    textAddParm->Clear(true);
}

// An application from the requester's Applications place is added as `dawnrun add
// --desktop` adds it: its own name unless one was typed, its Exec line as path and parameter,
// with a typed parameter after the entry's own arguments. The requester path stays where it
// was: the next requester opens on the folders again.
void ListEditor::AddChosenApplication(const os::Message& reply, const os::String& typedName,
                                      const os::String& typedParameter) {
    LaunchEntry entry;
    reply.FindString(APPLICATION_NAME_FIELD, entry.name, 0);
    reply.FindString(APPLICATION_PATH_FIELD, entry.path, 0);
    reply.FindString(APPLICATION_PARAMETER_FIELD, entry.parameter, 0);
    reply.FindString(APPLICATION_DESKTOP_ID_FIELD, entry.options.desktopId, 0);
    if (!typedName.empty())
        entry.name = typedName;
    // A typed parameter makes it the user's own command line, which the desktop entry
    // would start without it.
    if (!typedParameter.empty()) {
        entry.parameter =
            entry.parameter.empty() ? typedParameter : entry.parameter + " " + typedParameter;
        entry.options.desktopId = "";
    }
    if (!entry.name.empty())
        AppendEntry(entry);
}

void ListEditor::RemoveEntry() {
    const int selected = launchList->GetLastSelected();
    if (selected < 0 || selected >= launchList->GetRowCount())
        return;
    const LaunchEntry shown = EntryAt(selected);
    ApplyChange([&](std::vector<StoredEntry>& entries) {
        const int at = Locate(entries, selected, shown);
        if (at < 0)
            return false;
        entries.erase(entries.begin() + at);
        return true;
    });
}

void ListEditor::MoveEntry(int by) {
    const int selected = launchList->GetLastSelected();
    if (selected < 0 || selected >= launchList->GetRowCount())
        return;
    const LaunchEntry shown = EntryAt(selected);
    int movedTo = -1;
    const bool saved = ApplyChange([&](std::vector<StoredEntry>& entries) {
        const int at = Locate(entries, selected, shown);
        const int target = at + by;
        if (at < 0 || target < 0 || target >= int(entries.size()))
            return false;
        std::swap(entries[size_t(at)], entries[size_t(target)]);
        movedTo = target;
        return true;
    });
    // The moved entry stays the selected one, so a second Alt+Up moves it further.
    if (saved && movedTo >= 0 && movedTo < launchList->GetRowCount() && EntryAt(movedTo) == shown) {
        launchList->Select(movedTo);
        launchList->MakeVisible(movedTo);
    }
}

bool ListEditor::KeyShortcut(const os::String& text, const os::String& raw, uint32_t qualifiers) {
    const uint32_t held = qualifiers & (os::QUAL_CTRL | os::QUAL_ALT | os::QUAL_SHIFT);
    if (held == os::QUAL_CTRL && (raw == "w" || raw == "W")) {
        // As the window's close box: the requesters go with it.
        if (OkToQuit())
            Quit();
        return true;
    }
    if (held == os::QUAL_ALT && (text == os::KEY_UP || text == os::KEY_DOWN)) {
        MoveEntry(text == os::KEY_UP ? -1 : +1);
        return true;
    }
    // In a field Delete deletes a character; only the list's own Delete removes a row.
    if (held == 0 && text == os::KEY_DELETE && GetFocusChild() == launchList) {
        RemoveEntry();
        return true;
    }
    return false;
}
