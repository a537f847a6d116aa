#include "desktop/DroppedFile.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/Translation.h"
#include "desktop/DesktopEntry.h"
#include "desktop/GObjectPointer.h"

namespace {

constexpr uid_t ROOT = 0;
// Enough for any real path to read whole in a log line; a longer one is cut short.
constexpr size_t MAX_LOGGED_PATH_BYTES = 256;
// A reason that quotes a path and a desktop entry's words besides.
constexpr size_t MAX_LOGGED_REASON_BYTES = 4 * MAX_LOGGED_PATH_BYTES;
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7f;

bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// `text` as a log line may hold it: control characters and backslashes escaped, at most
// about `limit` bytes of it (never ending inside a character), "..." where it was cut.
std::string ForLog(const std::string& text, size_t limit = MAX_LOGGED_PATH_BYTES) {
    std::string shown;
    size_t i = 0;
    for (; i < text.size() && shown.size() < limit; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            shown += "\\\\";
        } else if (byte < FIRST_PRINTABLE || byte == DELETE) {
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += char(byte);
        }
    }
    if (i == text.size())
        return shown;
    if (IsUtf8Continuation(text[i])) {
        // The cut fell inside a character: its first bytes go too.
        while (!shown.empty() && IsUtf8Continuation(shown.back()))
            shown.pop_back();
        if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0)
            shown.pop_back();
    }
    return shown + "...";
}

bool IsThisMachine(const char* host) {
    if (!host || !*host || strcasecmp(host, "localhost") == 0)
        return true;
    // Drag sources that follow the XDND advice name the machine itself.
    char own[HOST_NAME_MAX + 1] = {};
    return gethostname(own, sizeof(own) - 1) == 0 && strcasecmp(host, own) == 0;
}

// The local path of a URI; nothing for another scheme or another machine's file.
std::optional<std::string> LocalPath(const std::string& uri) {
    if (!uri.empty() && uri[0] == '/')
        return uri;
    char* host = nullptr;
    GCharPointer path(g_filename_from_uri(uri.c_str(), &host, nullptr));
    GCharPointer hostName(host);
    if (!path || !IsThisMachine(hostName.get()))
        return std::nullopt;
    return std::string(path.get());
}

bool OwnedByUs(uid_t owner) {
    return owner == geteuid() || owner == ROOT;
}

bool AnyoneMayReplace(const struct stat& info) {
    // In a sticky folder (as /tmp) only a file's owner may rename or remove it.
    bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    return (info.st_mode & S_IWOTH) != 0 && !sticky;
}

// Who else could change what `path` runs: the link it may be, the file it leads to, or the
// folder that file is in, belonging to another user or open to anyone. Programs installed
// for everyone are root's and pass.
std::optional<std::string> OtherUsersFile(const std::string& path, const struct stat& file) {
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !OwnedByUs(link.st_uid))
        return os::TrFormat("%s is a symbolic link owned by another user (uid %u)",
                            ForLog(path).c_str(), unsigned(link.st_uid));
    if (!OwnedByUs(file.st_uid))
        return os::TrFormat("%s is owned by another user (uid %u)", ForLog(path).c_str(),
                            unsigned(file.st_uid));
    if (AnyoneMayReplace(file))
        return os::TrFormat("%s can be written by every user", ForLog(path).c_str());
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (!real)
        return std::nullopt;
    std::string folder(real.get());
    folder.resize(folder.rfind('/') > 0 ? folder.rfind('/') : 1);
    struct stat holder;
    if (stat(folder.c_str(), &holder) != 0)
        return std::nullopt;
    if (!OwnedByUs(holder.st_uid))
        return os::TrFormat("%s is in %s, a folder owned by another user (uid %u)",
                            ForLog(path).c_str(), ForLog(folder).c_str(), unsigned(holder.st_uid));
    if (AnyoneMayReplace(holder))
        return os::TrFormat("%s is in %s, a folder every user can write", ForLog(path).c_str(),
                            ForLog(folder).c_str());
    return std::nullopt;
}

} // namespace

DroppedEntry LaunchEntryForDrop(const std::string& uri) {
    std::optional<std::string> path = LocalPath(uri);
    if (!path)
        return {std::nullopt,
                os::TrFormat("%s is not a file of this machine", ForLog(uri).c_str())};
    struct stat info;
    if (stat(path->c_str(), &info) != 0)
        return {std::nullopt, os::TrFormat("%s does not exist", ForLog(*path).c_str())};
    if (std::optional<std::string> other = OtherUsersFile(*path, info))
        return {std::nullopt, *other};
    if (S_ISREG(info.st_mode) && path->ends_with(".desktop")) {
        ApplicationLookup found = FindApplication(*path);
        if (!found.application)
            return {std::nullopt, ForLog(found.error, MAX_LOGGED_REASON_BYTES)};
        return {found.application->entry, ""};
    }
    if (!S_ISREG(info.st_mode) || access(path->c_str(), X_OK) != 0)
        return {std::nullopt, os::TrFormat("%s is not a program (not an executable file)",
                                           ForLog(*path).c_str())};
    std::string name = path->substr(path->rfind('/') + 1);
    return {LaunchEntry{name, *path, ""}, ""};
}
