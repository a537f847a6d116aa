// os::DockPlugin: the base class of Dock plug-ins.
//
// The Dock loads the plug-in's shared object, calls its exported `init_dock_plugin()`, fills
// in the application looper and image id, then calls Initialize(). The plug-in hands its
// view over with AddView() and asks for its removal with RemoveView(); both post a message to
// the application looper and wait for nothing.
#pragma once

#include "core/Looper.h"
#include "core/String.h"
#include "storage/ImageFile.h"
#include "storage/Path.h"

namespace os {

class View;

enum : int32_t {
    DOCK_ADD_VIEW = 100,    // "plugin", "view": attach the view to the dock window
    DOCK_REMOVE_VIEW = 101, // "plugin", "view", "thread": detach and free the view
    DOCK_DROP_PLUGIN = 103, // "plugin": the plug-in's icon was dragged off the dock
};

class DockPlugin {
public:
    DockPlugin() = default;
    virtual ~DockPlugin();
    virtual status_t Initialize() = 0;
    virtual void Delete() = 0;
    virtual String GetIdentifier() = 0;

    Looper* GetApp() const { return app; }
    image_id GetPluginId() const { return pluginId; }
    // The plug-in's own file; empty when its image cannot be opened.
    Path GetPath() const;

    void AddView(View* view);
    void RemoveView(View* view, int thread);

    // Called by the Dock after init_dock_plugin() and before Initialize().
    void SetApp(Looper* looper) { app = looper; }
    void SetPluginId(image_id id) { pluginId = id; }

private:
    Looper* app = nullptr; // observer: the Dock's application looper
    image_id pluginId = -1;
};

} // namespace os

// The entry point every plug-in exports.
extern "C" os::DockPlugin* init_dock_plugin();
using init_dock_plugin_t = os::DockPlugin* (*)();
