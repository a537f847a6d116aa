// The start conditions desktops write into autostart entries, evaluated as the desktop's own
// session evaluates them at log-in:
// - GNOME's AutostartCondition: "if-exists FILE" and "unless-exists FILE" (FILE taken in
//   $XDG_CONFIG_HOME, whatever it looks like, as GNOME takes it), "GSettings SCHEMA KEY" (a
//   boolean setting) and "GNOME3 if-session NAME" / "GNOME3 unless-session NAME" (the GNOME
//   session, as DESKTOP_SESSION names it).
// - KDE's X-KDE-autostart-condition: "FILE:GROUP:KEY:DEFAULT", a boolean in a KDE
//   configuration file of the user's or the system's configuration folders.
// A condition whose data is not there to read (no such setting, no user settings to read
// them from, a form this reader does not know) cannot be evaluated: the caller keeps the
// entry out rather than guess.
#pragma once

#include <optional>
#include <string>

enum class ConditionResult { Holds, Fails, CannotTell };

struct ConditionVerdict {
    ConditionResult result = ConditionResult::CannotTell;
    std::string explanation; // what was looked at, for the user: "~/.config/x exists"
};

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; nothing without either.
std::optional<std::string> UserConfigFolder();

ConditionVerdict EvaluateGnomeCondition(const std::string& condition);
ConditionVerdict EvaluateKdeCondition(const std::string& condition);
