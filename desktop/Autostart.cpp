#include "desktop/Autostart.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "core/Translation.h"
#include "desktop/AutostartCondition.h"
#include "desktop/GObjectPointer.h"
#include "launch/StartupRun.h"
#include "launch/SystemDefaults.h"
#include "storage/AtomicFile.h"
#include "storage/File.h"

namespace {

constexpr const char* ENTRY_GROUP = G_KEY_FILE_DESKTOP_GROUP;
// GNOME's keys: switched off, started by the session itself in one of its phases or by a
// systemd unit of its own, a start condition, a delay and a restart.
constexpr const char* GNOME_ENABLED_KEY = "X-GNOME-Autostart-enabled";
constexpr const char* GNOME_PHASE_KEY = "X-GNOME-Autostart-Phase";
constexpr const char* GNOME_HIDDEN_UNDER_SYSTEMD_KEY = "X-GNOME-HiddenUnderSystemd";
constexpr const char* GNOME_CONDITION_KEY = "AutostartCondition";
constexpr const char* GNOME_DELAY_KEY = "X-GNOME-Autostart-Delay";
constexpr const char* GNOME_RESTART_KEY = "X-GNOME-AutoRestart";
// KDE's start condition, and systemd's mark for an entry a unit of its own replaces.
constexpr const char* KDE_CONDITION_KEY = "X-KDE-autostart-condition";
constexpr const char* SYSTEMD_SKIP_KEY = "X-systemd-skip";
constexpr int PRIVATE_FOLDER_MODE = 0700;
// The Dock's own autostart entry, as the project installs it: the session starts the Dock,
// which then runs the start-up list. In that list it would start a second Dock.
constexpr const char* OWN_DOCK_ENTRY = "dawnrun-dock.desktop";

std::vector<std::string> DesktopFileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that is missing or cannot be opened simply adds no names.
    if (!dir)
        return names;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        // 8 is the length of ".desktop", so a file with nothing before the suffix is left out.
        if (name.size() > 8 && name.ends_with(".desktop"))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool BooleanKey(GKeyFile* file, const char* key, bool fallback) {
    GError* error = nullptr;
    gboolean value = g_key_file_get_boolean(file, ENTRY_GROUP, key, &error);
    // A missing key and a value that is not a boolean both set the error. The returned value alone
    // could not tell them from a real false.
    if (error) {
        g_clear_error(&error);
        return fallback;
    }
    return value;
}

std::optional<std::string> StringKey(GKeyFile* file, const char* key) {
    GCharPointer value(g_key_file_get_string(file, ENTRY_GROUP, key, nullptr));
    if (!value)
        return std::nullopt;
    return std::string(value.get());
}

// Hidden and X-systemd-skip as systemd's generator reads them: "yes", "on", "True"... too.
bool SystemdBooleanKey(GKeyFile* file, const char* key) {
    std::optional<std::string> value = StringKey(file, key);
    if (!value)
        return false;
    for (const char* yes : {"1", "yes", "y", "true", "t", "on"})
        if (g_ascii_strcasecmp(value->c_str(), yes) == 0)
            return true;
    return false;
}

// The session's own parts: GNOME starts those with a phase itself (systemd's generator
// leaves them out for that), and under systemd those hidden there from units of their own.
std::optional<std::string> WhySessionsOwn(GKeyFile* keys) {
    if (SystemdBooleanKey(keys, SYSTEMD_SKIP_KEY))
        return os::TrFormat("skipped by the session (%s=true): a service of its own starts it",
                            SYSTEMD_SKIP_KEY);
    if (std::optional<std::string> phase = StringKey(keys, GNOME_PHASE_KEY))
        return os::TrFormat("part of the session itself, which starts it in a phase of its own "
                            "(%s=%s)",
                            GNOME_PHASE_KEY, phase->c_str());
    if (BooleanKey(keys, GNOME_HIDDEN_UNDER_SYSTEMD_KEY, false))
        return os::TrFormat("part of the session itself, which starts it through a systemd "
                            "unit of its own (%s=true)",
                            GNOME_HIDDEN_UNDER_SYSTEMD_KEY);
    return std::nullopt;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

// The entry's OnlyShowIn and NotShowIn as written.
std::string DesktopLists(GKeyFile* keys) {
    std::vector<std::string> lists;
    for (const char* key :
         {G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN, G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN})
        if (std::optional<std::string> list = StringKey(keys, key))
            lists.push_back(std::string(key) + "=" + *list);
    return Joined(lists);
}

// The entry's desktop lists, met here, as words for the user; empty when it has none.
std::string ShowInReason(GKeyFile* keys) {
    std::string reason;
    if (std::optional<std::string> only = StringKey(keys, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN))
        reason = os::TrFormat("OnlyShowIn=%s names this desktop", only->c_str());
    if (std::optional<std::string> excluded = StringKey(keys, G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN))
        reason += (reason.empty() ? "" : "; ") +
                  os::TrFormat("NotShowIn=%s does not name this desktop", excluded->c_str());
    return reason;
}

using ConditionReader = ConditionVerdict (*)(const std::string&);

// Why the start condition under `key` keeps the entry out, if it does; else what it met
// goes to `reasons`.
std::optional<std::string> WhyConditionFails(GKeyFile* keys, const char* key,
                                             ConditionReader evaluate,
                                             std::vector<std::string>& reasons) {
    std::optional<std::string> condition = StringKey(keys, key);
    if (!condition)
        return std::nullopt;
    ConditionVerdict verdict = evaluate(*condition);
    switch (verdict.result) {
    case ConditionResult::Holds:
        reasons.push_back(
            os::TrFormat("%s=%s holds: %s", key, condition->c_str(), verdict.explanation.c_str()));
        return std::nullopt;
    case ConditionResult::Fails:
        return os::TrFormat("%s=%s does not hold: %s", key, condition->c_str(),
                            verdict.explanation.c_str());
    case ConditionResult::CannotTell:
        break;
    }
    return os::TrFormat("%s=%s cannot be evaluated here, so it is left out: %s", key,
                        condition->c_str(), verdict.explanation.c_str());
}

// X-GNOME-Autostart-Delay as GNOME reads it: whole seconds; anything else, no delay.
int DelaySeconds(GKeyFile* keys) {
    GError* error = nullptr;
    gint seconds = g_key_file_get_integer(keys, ENTRY_GROUP, GNOME_DELAY_KEY, &error);
    if (error) {
        g_clear_error(&error);
        return 0;
    }
    return std::clamp(seconds, 0, MAX_PAUSE_SECONDS);
}

// Why the entry's keys keep it out whatever its conditions say: switched off, the session's
// own, not an application that can run here, not for this desktop. Nothing when none does.
std::optional<std::string> WhyLeftOut(GKeyFile* keys) {
    if (SystemdBooleanKey(keys, G_KEY_FILE_DESKTOP_KEY_HIDDEN))
        return os::Tr("switched off (Hidden=true)");
    if (std::optional<std::string> own = WhySessionsOwn(keys))
        return own;
    if (!BooleanKey(keys, GNOME_ENABLED_KEY, true))
        return os::TrFormat("switched off (%s=false)", GNOME_ENABLED_KEY);
    GObjectPointer<GDesktopAppInfo> desktop(g_desktop_app_info_new_from_keyfile(keys));
    if (!desktop)
        return os::Tr("not an application that can run here (not Type=Application, or its "
                      "TryExec or Exec program is not installed)");
    if (!g_desktop_app_info_get_show_in(desktop.get(), nullptr))
        return os::TrFormat("not for this desktop (%s)", DesktopLists(keys).c_str());
    return std::nullopt;
}

// Why the entry in `path` does not start here, or nothing when it does (then `entry` holds
// its application, its delay and restart, and why it starts).
std::optional<std::string> WhyNotStarted(const std::string& path, AutostartEntry& entry) {
    KeyFilePointer keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), path.c_str(), G_KEY_FILE_NONE, nullptr))
        return os::Tr("not a readable desktop entry");
    if (std::optional<std::string> out = WhyLeftOut(keys.get()))
        return out;
    std::vector<std::string> reasons;
    if (std::string showIn = ShowInReason(keys.get()); !showIn.empty())
        reasons.push_back(showIn);
    for (auto [key, evaluate] : {std::pair{GNOME_CONDITION_KEY, &EvaluateGnomeCondition},
                                 std::pair{KDE_CONDITION_KEY, &EvaluateKdeCondition}})
        if (std::optional<std::string> fails =
                WhyConditionFails(keys.get(), key, evaluate, reasons))
            return fails;
    ApplicationLookup lookup = FindApplication(path);
    if (!lookup.application)
        return lookup.error;
    entry.application = std::move(*lookup.application);
    entry.delaySeconds = DelaySeconds(keys.get());
    if (BooleanKey(keys.get(), GNOME_RESTART_KEY, false)) {
        entry.application.entry.options.restartOnFailure = true;
        reasons.push_back(os::TrFormat("restarts when it fails (%s=true)", GNOME_RESTART_KEY));
    }
    entry.reason = reasons.empty() ? os::Tr("starts in every desktop") : Joined(reasons);
    return std::nullopt;
}

std::vector<std::string> AutostartFolders() {
    std::vector<std::string> folders;
    // The user's folder goes first when there is one: ScanAutostart relies on this both for
    // precedence and for telling the user's own files by index 0.
    if (std::optional<std::string> own = UserAutostartFolder())
        folders.push_back(*own);
    for (const std::string& system : SystemConfigFolders())
        folders.push_back(system + "/autostart");
    return folders;
}

// The file the symbolic link at `path` leads to (as the link says it, when it leads
// nowhere); nothing when `path` is not a link.
std::optional<std::string> LinkTarget(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::nullopt;
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (real)
        return std::string(real.get());
    std::string text(size_t(info.st_size) + 1, '\0');
    ssize_t length = readlink(path.c_str(), text.data(), text.size());
    text.resize(length > 0 ? size_t(length) : 0);
    return text;
}

// Puts `bytes` in the place of whatever is at `path`, a symbolic link itself rather than
// the file it leads to, readable and writable by the user alone, whatever the umask, and
// atomically: a reader sees the old entry or the new one. Returns why not.
std::optional<std::string> ReplacePrivately(const std::string& path, const std::string& bytes) {
    try {
        os::WriteFileAtomically(path, bytes.data(), bytes.size(), os::FilePrivacy::OwnerOnly,
                                os::LinkHandling::Replace);
    } catch (const os::FileError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> UserAutostartFolder() {
    std::optional<std::string> config = UserConfigFolder();
    if (!config)
        return std::nullopt;
    return *config + "/autostart";
}

AutostartScan ScanAutostart() {
    AutostartScan scan;
    std::vector<std::string> folders = AutostartFolders();
    std::set<std::string> seen;
    std::vector<std::pair<std::string, size_t>> winners; // file name, folder index
    for (size_t i = 0; i < folders.size(); ++i) {
        for (const std::string& name : DesktopFileNames(folders[i])) {
            if (seen.insert(name).second)
                winners.emplace_back(name, i);
        }
    }
    std::sort(winners.begin(), winners.end());
    bool hasUserFolder = UserAutostartFolder().has_value();
    for (const auto& [name, folder] : winners) {
        std::string path = folders[folder] + "/" + name;
        AutostartEntry entry;
        entry.fileName = name;
        entry.file = path;
        entry.usersOwn = hasUserFolder && folder == 0;
        if (entry.usersOwn)
            entry.linkTarget = LinkTarget(path).value_or("");
        if (name == OWN_DOCK_ENTRY)
            scan.skipped.push_back(
                {path, os::Tr("the Dawnrun Dock itself, which runs the start-up list")});
        else if (std::optional<std::string> reason = WhyNotStarted(path, entry))
            scan.skipped.push_back({path, *reason});
        else
            scan.entries.push_back(std::move(entry));
    }
    return scan;
}

DisableResult DisableAutostart(const AutostartEntry& entry) {
    std::optional<std::string> folder = UserAutostartFolder();
    if (!folder)
        return {"", os::Tr("neither XDG_CONFIG_HOME nor HOME is set"), ""};
    std::string target = *folder + "/" + entry.fileName;
    // A link of the user's own is how a system entry or an application's own file is taken
    // up: the override takes the link's place, and the file it led to stays as it is.
    std::optional<std::string> linkTarget = LinkTarget(target);
    KeyFilePointer keys(g_key_file_new());
    GError* error = nullptr;
    if (entry.usersOwn && !linkTarget) {
        if (!g_key_file_load_from_file(
                keys.get(), target.c_str(),
                GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), &error)) {
            std::string reason = error->message;
            g_clear_error(&error);
            return {target, reason, ""};
        }
    } else {
        std::string comment = " Switched off by dawnrun import-autostart --disable, which put "
                              "it in the start-up list.\n";
        if (linkTarget)
            comment += " This file took the place of a symbolic link to " + *linkTarget +
                       ";\n delete it and make the link again to let the session start it.";
        else
            comment += " Delete this file to let the session start it again.";
        g_key_file_set_comment(keys.get(), nullptr, nullptr, comment.c_str(), nullptr);
        g_key_file_set_string(keys.get(), ENTRY_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE,
                              G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
        g_key_file_set_string(keys.get(), ENTRY_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME,
                              entry.application.name.c_str());
    }
    g_key_file_set_boolean(keys.get(), ENTRY_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, TRUE);
    if (g_mkdir_with_parents(folder->c_str(), PRIVATE_FOLDER_MODE) != 0)
        return {target, os::TrFormat("cannot create %s", folder->c_str()), ""};
    gsize length = 0;
    GCharPointer bytes(g_key_file_to_data(keys.get(), &length, nullptr));
    if (std::optional<std::string> failed =
            ReplacePrivately(*folder + "/" + entry.fileName, std::string(bytes.get(), length)))
        return {target, *failed, ""};
    return {target, "", linkTarget.value_or("")};
}
