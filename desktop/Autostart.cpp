/*
 * Works out which autostart entries the session would start and can switch one of them off for the
 * user. ScanAutostart goes through the folders by precedence, keeps the first file of each name
 * and sorts these into entries with their application or skipped files with a reason.
 * DisableAutostart takes such an entry and writes Hidden=true under the same file name in the
 * user's folder, where the next scan finds it first. Both take that folder from the environment,
 * which should not change between the calls.
 */
#include "desktop/Autostart.h"

#include <dirent.h>
#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/Translation.h"
#include "desktop/GObjectPointer.h"
#include "launch/SystemDefaults.h"

namespace {

constexpr const char* ENTRY_GROUP = G_KEY_FILE_DESKTOP_GROUP;
constexpr const char* GNOME_ENABLED_KEY = "X-GNOME-Autostart-enabled";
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

// Why the entry in `path` does not start here, or nothing when it does (then `found` holds
// its application).
std::optional<std::string> WhyNotStarted(const std::string& path, Application& found) {
    KeyFilePointer keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), path.c_str(), G_KEY_FILE_NONE, nullptr))
        return os::Tr("not a readable desktop entry");
    // The fallbacks differ because an absent key leaves the entry on: Hidden counts as false and
    // the enabled key as true.
    if (BooleanKey(keys.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN, false))
        return os::Tr("switched off (Hidden=true)");
    if (!BooleanKey(keys.get(), GNOME_ENABLED_KEY, true))
        return os::TrFormat("switched off (%s=false)", GNOME_ENABLED_KEY);
    GObjectPointer<GDesktopAppInfo> desktop(g_desktop_app_info_new_from_keyfile(keys.get()));
    if (!desktop)
        return os::Tr("not an application that can run here (not Type=Application, or its "
                      "TryExec or Exec program is not installed)");
    // With nullptr GLib compares against the current desktop, which it takes from
    // XDG_CURRENT_DESKTOP.
    if (!g_desktop_app_info_get_show_in(desktop.get(), nullptr))
        return os::Tr("not for this desktop (OnlyShowIn/NotShowIn)");
    ApplicationLookup lookup = FindApplication(path);
    if (!lookup.application)
        return lookup.error;
    found = std::move(*lookup.application);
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

} // namespace

std::optional<std::string> UserAutostartFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask. With "conf"
    // there and HOME=/home/u the result is /home/u/.config/autostart.
    if (configHome && configHome[0] == '/')
        return std::string(configHome) + "/autostart";
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return std::string(home) + "/.config/autostart";
}

AutostartScan ScanAutostart() {
    AutostartScan scan;
    std::vector<std::string> folders = AutostartFolders();
    std::set<std::string> seen;
    std::vector<std::pair<std::string, size_t>> winners; // file name, folder index
    for (size_t i = 0; i < folders.size(); ++i) {
        for (const std::string& name : DesktopFileNames(folders[i])) {
            // Only the first folder holding a name counts. This happens before the contents are
            // looked at, so a user's file with Hidden=true also hides the system file of the same
            // name.
            if (seen.insert(name).second)
                winners.emplace_back(name, i);
        }
    }
    // readdir gives no fixed order; sorting makes the result repeatable. The names are unique by
    // now, so the folder index never decides.
    std::sort(winners.begin(), winners.end());
    bool hasUserFolder = UserAutostartFolder().has_value();
    for (const auto& [name, folder] : winners) {
        std::string path = folders[folder] + "/" + name;
        // Without a user folder index 0 is a system folder, hence the extra test. The application
        // stays empty until WhyNotStarted fills it in below.
        AutostartEntry entry{name, path, hasUserFolder && folder == 0, {}};
        if (name == OWN_DOCK_ENTRY)
            scan.skipped.push_back(
                {path, os::Tr("the Dawnrun Dock itself, which runs the start-up list")});
        else if (std::optional<std::string> reason = WhyNotStarted(path, entry.application))
            scan.skipped.push_back({path, *reason});
        else
            scan.entries.push_back(std::move(entry));
    }
    return scan;
}

// Returns the file concerned and an error text, which is empty on success.
DisableResult DisableAutostart(const AutostartEntry& entry) {
    std::optional<std::string> folder = UserAutostartFolder();
    if (!folder)
        return {"", os::Tr("neither XDG_CONFIG_HOME nor HOME is set")};
    std::string target = *folder + "/" + entry.fileName;
    KeyFilePointer keys(g_key_file_new());
    GError* error = nullptr;
    // The user's own file is loaded and changed in place, so its other keys survive. Without the
    // two flags the comments and translations would be lost on saving.
    if (entry.usersOwn) {
        if (!g_key_file_load_from_file(
                keys.get(), target.c_str(),
                GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), &error)) {
            // The message is copied first, because g_clear_error frees it.
            std::string reason = error->message;
            g_clear_error(&error);
            return {target, reason};
        }
    } else {
        // A system entry is left untouched: a small new file of the same name in the user's folder
        // takes precedence over it. With no group and no key given, the comment goes to the top of
        // the file.
        g_key_file_set_comment(keys.get(), nullptr, nullptr,
                               " Switched off by dawnrun import-autostart --disable, which put "
                               "it in the start-up list.\n Delete this file to let the session "
                               "start it again.",
                               nullptr);
        g_key_file_set_string(keys.get(), ENTRY_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE,
                              G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
        g_key_file_set_string(keys.get(), ENTRY_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME,
                              entry.application.name.c_str());
    }
    // Hidden=true makes the session treat the entry as deleted, and WhyNotStarted report it as
    // switched off.
    g_key_file_set_boolean(keys.get(), ENTRY_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, TRUE);
    // The folder may not exist yet. One that does is no error and keeps its mode; 0700 is only for
    // folders created here.
    if (g_mkdir_with_parents(folder->c_str(), PRIVATE_FOLDER_MODE) != 0)
        return {target, os::TrFormat("cannot create %s", folder->c_str())};
    // g_key_file_save_to_file writes a temporary file and renames it over the old one.
    if (!g_key_file_save_to_file(keys.get(), target.c_str(), &error)) {
        std::string reason = error->message;
        g_clear_error(&error);
        return {target, reason};
    }
    return {target, ""};
}
