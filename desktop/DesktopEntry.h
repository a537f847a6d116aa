// Installed applications, read from their desktop entries through GIO, which knows the
// search folders, desktop IDs, localised keys, TryExec, Hidden and OnlyShowIn/NotShowIn.
//
// Every call reads the entries afresh; nothing is kept. Any thread may call these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launch/ListFile.h"

struct Application {
    std::string id;      // the desktop ID, "org.example.Editor.desktop"; empty for a loose file
    std::string file;    // the desktop entry's own path
    std::string name;    // Name, in the user's language
    std::string icon;    // Icon: a name in the icon theme or an absolute path; may be empty
    std::string exec;    // Exec as written in the entry
    std::string wmClass; // StartupWMClass: the WM_CLASS its window will have; may be empty
    LaunchEntry entry;   // what a launch list stores for it, named by `name`
};

struct ApplicationLookup {
    std::optional<Application> application;
    std::string error; // why there is none
};

// True for a word that names a desktop entry file rather than a desktop ID: it holds a '/'.
bool NamesDesktopFile(const std::string& idOrFile);

// An application by desktop ID ("firefox" or "firefox.desktop") or by the path of a desktop
// entry file. Refused: no such entry, not an application, its TryExec program missing, no
// Exec line (D-Bus activated only) or one that cannot be split into words.
ApplicationLookup FindApplication(const std::string& idOrFile);

// Every installed application a menu of this desktop shows (not hidden, not NoDisplay,
// OnlyShowIn/NotShowIn honoured against XDG_CURRENT_DESKTOP), sorted by name.
std::vector<Application> InstalledApplications();
