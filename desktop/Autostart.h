// The desktop's autostart entries: the programs a session starts at log-in, kept as desktop
// entries in $XDG_CONFIG_HOME/autostart (the user's) and in the autostart folder of every
// $XDG_CONFIG_DIRS folder (the system's). An entry of the user's folder takes the place of
// a system entry of the same file name; one with Hidden=true is switched off.
//
// Every call reads the folders afresh; any thread may call these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/DesktopEntry.h"

struct AutostartEntry {
    std::string fileName; // "org.example.Agent.desktop": what a user's override is called
    std::string file;     // the entry that counts, in the user's or a system folder
    bool usersOwn = false;
    Application application;
    // When the user's entry is a symbolic link (the usual way to take up a system entry or
    // an application's own), the file it leads to; else empty.
    std::string linkTarget;
};

struct SkippedAutostartEntry {
    std::string file;
    std::string reason;
};

struct AutostartScan {
    std::vector<AutostartEntry> entries; // those that start in this desktop, by file name
    std::vector<SkippedAutostartEntry> skipped;
};

// $XDG_CONFIG_HOME + "/autostart", or $HOME + "/.config/autostart"; nothing without either.
std::optional<std::string> UserAutostartFolder();

// Every entry that applies here: not hidden, not switched off by
// X-GNOME-Autostart-enabled=false, OnlyShowIn/NotShowIn met by XDG_CURRENT_DESKTOP, TryExec
// installed and an Exec line that can be read.
AutostartScan ScanAutostart();

// Makes the desktop's own session skip the entry: Hidden=true in the user's file of that
// name. The user's own entry keeps everything else it holds; a system entry gets an override
// beside it. A user's entry that is a symbolic link is replaced by such an override, and the
// file it led to is left as it is (the result names it). The file is written atomically and
// private (0600): whoever can write it chooses a program that runs at the next log-in. A
// folder it creates is private too (0700). Returns the file written, or the reason it could
// not be.
struct DisableResult {
    std::string file;
    std::string error;
    std::string replacedLinkTo; // the file a replaced symbolic link led to; else empty
};
DisableResult DisableAutostart(const AutostartEntry& entry);
