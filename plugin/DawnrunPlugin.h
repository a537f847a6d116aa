// DawnrunPlugin: the object the Dock drives. It creates the plug-in's one view, the dock icon,
// hands it to the Dock, names the plug-in, and asks the Dock to remove the view.
//
// Threading: the Dock calls it from its application looper's thread (or whichever thread
// loads plug-ins); it holds no state that another thread touches.
#pragma once

#include "dock/DockPlugin.h"

class DockDawnrun;

class DawnrunPlugin : public os::DockPlugin {
public:
    DawnrunPlugin() = default;
    ~DawnrunPlugin() override;

    os::status_t Initialize() override;
    void Delete() override;
    os::String GetIdentifier() override;

private:
    // Observer: once handed over with AddView the view is the Dock's.
    DockDawnrun* view = nullptr;
};
