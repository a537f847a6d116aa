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
#include "desktop/GObjectPointer.h"
#include "launch/SystemDefaults.h"

namespace {

constexpr const char* ENTRY_GROUP = G_KEY_FILE_DESKTOP_GROUP;
constexpr const char* GNOME_ENABLED_KEY = "X-GNOME-Autostart-enabled";
constexpr int PRIVATE_FOLDER_MODE = 0700;
constexpr mode_t PRIVATE_FILE_MODE = 0600;
// The Dock's own autostart entry, as the project installs it: the session starts the Dock,
// which then runs the start-up list. In that list it would start a second Dock.
constexpr const char* OWN_DOCK_ENTRY = "dawnrun-dock.desktop";

std::vector<std::string> DesktopFileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name.size() > 8 && name.ends_with(".desktop"))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool BooleanKey(GKeyFile* file, const char* key, bool fallback) {
    GError* error = nullptr;
    gboolean value = g_key_file_get_boolean(file, ENTRY_GROUP, key, &error);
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
    if (BooleanKey(keys.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN, false))
        return os::Tr("switched off (Hidden=true)");
    if (!BooleanKey(keys.get(), GNOME_ENABLED_KEY, true))
        return os::TrFormat("switched off (%s=false)", GNOME_ENABLED_KEY);
    GObjectPointer<GDesktopAppInfo> desktop(g_desktop_app_info_new_from_keyfile(keys.get()));
    if (!desktop)
        return os::Tr("not an application that can run here (not Type=Application, or its "
                      "TryExec or Exec program is not installed)");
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

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno != EINTR)
            return false;
        done += written > 0 ? size_t(written) : 0;
    }
    return true;
}

// Puts `bytes` in the place of whatever is at `path`, a symbolic link itself rather than
// the file it leads to, readable and writable by the user alone, whatever the umask: a
// temporary file beside it, flushed to disk and renamed over it, then the folder flushed so
// the rename survives a crash. A reader sees the old entry or the new one. Returns why not.
std::optional<std::string> ReplacePrivately(const std::string& folder, const std::string& leaf,
                                            const std::string& bytes) {
    const std::string path = folder + "/" + leaf;
    // Not a ".desktop" name: a temporary file left by a crash is never taken for an entry.
    std::string temporary = folder + "/." + leaf + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return os::TrFormat("cannot create a file in %s: %s", folder.c_str(), strerror(errno));
    bool written = fchmod(fd, PRIVATE_FILE_MODE) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return strerror(error);
    }
    // Some file systems cannot flush a folder; the rename is done all the same.
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> UserAutostartFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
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
            if (seen.insert(name).second)
                winners.emplace_back(name, i);
        }
    }
    std::sort(winners.begin(), winners.end());
    bool hasUserFolder = UserAutostartFolder().has_value();
    for (const auto& [name, folder] : winners) {
        std::string path = folders[folder] + "/" + name;
        AutostartEntry entry{name, path, hasUserFolder && folder == 0, {}, {}};
        if (entry.usersOwn)
            entry.linkTarget = LinkTarget(path).value_or("");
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
            ReplacePrivately(*folder, entry.fileName, std::string(bytes.get(), length)))
        return {target, *failed, ""};
    return {target, "", linkTarget.value_or("")};
}
