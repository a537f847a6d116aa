#include "plugin/DawnrunPlugin.h"

#include "dockview/DockDawnrun.h"

os::status_t DawnrunPlugin::Initialize() {
    view = new DockDawnrun(this, GetApp());
    AddView(view);
    return os::OK;
}

void DawnrunPlugin::Delete() {
    RemoveView(view, -1);
}

os::String DawnrunPlugin::GetIdentifier() {
    return "Dawnrun";
}
