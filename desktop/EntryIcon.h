// Which icon a launch list's entry is shown with, in the quick-launch menu.
//
// Reads the desktop entry afresh at each call. Any thread may call this.
#pragma once

#include <string>

#include "launch/ListFile.h"

// The Icon of the entry's desktop entry while its desktop ID names an installed application
// that has one, else the file name of its program ("xterm" for /usr/bin/xterm); empty for
// an entry with no program. A name for the icon theme, or an absolute path.
std::string EntryIconName(const LaunchEntry& entry);

// How the desktop knows the program an entry starts, for its launch feedback: the icon and
// the WM_CLASS of its window where its desktop entry names them (empty otherwise: a guessed
// name would announce an icon the theme may not have), and its application ID (the desktop
// ID without ".desktop", else the program's file name).
struct EntryIdentity {
    std::string icon;
    std::string wmClass;
    std::string appId;
};
EntryIdentity IdentifyEntry(const LaunchEntry& entry);
