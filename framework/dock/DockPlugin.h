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
    // To the application looper: what the Dock shows of the plug-in on the session bus:
    // DOCK_STATE_STARTUP_LIST and DOCK_STATE_QUICK_LIST (strings), DOCK_STATE_QUICK_ENTRIES
    // (one string per quick-launch key 0 to 9, "" for a key without an entry) and
    // DOCK_STATE_LAST_RUN_STARTED (int64, microseconds since the epoch); fields left out keep
    // their values.
    DOCK_PLUGIN_STATE = 104,
};

inline constexpr const char* DOCK_STATE_STARTUP_LIST = "startup-list";
inline constexpr const char* DOCK_STATE_QUICK_LIST = "quick-list";
inline constexpr const char* DOCK_STATE_QUICK_ENTRIES = "quick-entries";
inline constexpr const char* DOCK_STATE_LAST_RUN_STARTED = "last-run-started";

// Commands the Dock forwards to the plug-ins' views when another program asks for them over
// the session bus. A view carries them out as the matching item of its own menus would.
enum : int32_t {
    DOCK_SHOW_QUICK_MENU = 110, // open the quick-launch menu at the icon
    DOCK_SHOW_MAIN_MENU = 111,  // open the main menu at the icon
    DOCK_RELOAD_QUICK = 112,    // read the quick-launch list again
    DOCK_RUN_STARTUP = 113,     // run the start-up list
    DOCK_START_QUICK = 114,     // "key" (int32, 0 to 9): start that quick-launch entry
    DOCK_OPEN_EDITOR = 115,     // "list" ("startup" or "quick"): open that list's editor
};
// One of the commands above: the Dock forwards it, a view carries it out.
inline constexpr bool IsDockCommand(int32_t code) {
    return code >= DOCK_SHOW_QUICK_MENU && code <= DOCK_OPEN_EDITOR;
}
inline constexpr const char* DOCK_COMMAND_KEY = "key";
inline constexpr const char* DOCK_COMMAND_LIST = "list";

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
