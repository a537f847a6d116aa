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
