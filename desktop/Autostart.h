// The desktop's autostart entries: the programs a session starts at log-in, kept as desktop
// entries in $XDG_CONFIG_HOME/autostart (the user's) and in the autostart folder of every
// $XDG_CONFIG_DIRS folder (the system's). An entry of the user's folder takes the place of
// a system entry of the same file name; one with Hidden=true is switched off.
//
// Each entry is decided as the session decides it, and as systemd's autostart generator does
// where a systemd session starts them: the session's own parts (a GNOME start-up phase,
// hidden under systemd, skipped for a unit of their own) are not the user's programs, and
// GNOME's and KDE's start conditions are evaluated (see AutostartCondition.h).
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
    // X-GNOME-Autostart-Delay: seconds the session waits before starting it; 0 for none.
    int delaySeconds = 0;
    // Why it starts here, for the user: the desktop lists and conditions it met.
    std::string reason;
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

// Every entry that applies here: not hidden, not the session's own (X-systemd-skip,
// X-GNOME-Autostart-Phase, X-GNOME-HiddenUnderSystemd), not switched off by
// X-GNOME-Autostart-enabled=false, OnlyShowIn/NotShowIn met by XDG_CURRENT_DESKTOP, its
// AutostartCondition and X-KDE-autostart-condition holding, TryExec installed and an Exec
// line that can be read. X-GNOME-AutoRestart=true gives the entry the restart option.
// Every other entry is in `skipped`, with the reason.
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
