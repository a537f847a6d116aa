// The message codes the dock icon view understands. Both of its menus send them; a code the
// view does not know is ignored.
#pragma once

#include <cstdint>

enum DawnrunCommand : int32_t {
    ID_WEBSITE = 0,
    ID_ABOUT = 1,
    ID_HEADING = 2, // the group headings of the main menu; they do nothing
    ID_STARTUP_SETTINGS = 3,
    ID_LAUNCH_ALL = 4,
    ID_QUICK_SETTINGS = 5,
    ID_FORCE_RELOAD = 6,
    ID_QUICK_LAUNCH_0 = 7, // ID_QUICK_LAUNCH_0 + k starts the quick-launch entry under key k
    ID_QUICK_LAUNCH_9 = 16,
    // From the view's file watch, not from a menu: the quick-launch list changed on disk.
    ID_QUICK_LIST_CHANGED = 0x4c495354,
    // From the alert that no web browser could be started: "which" 0 is its button that
    // copies the page's address.
    ID_NO_BROWSER_ALERT = 0x42524f57,
    // From the launch watch: a launch begun by a click has shown its window or was given up.
    ID_LAUNCH_SETTLED = 0x4c4e4348,
};

// The field of a quick-launch item's message that holds the item's label, so that choosing
// it starts the entry of that name even when the list changed after the menu was built.
inline constexpr const char* QUICK_ITEM_LABEL = "name";

constexpr int QUICK_LAUNCH_KEYS = ID_QUICK_LAUNCH_9 - ID_QUICK_LAUNCH_0 + 1;
