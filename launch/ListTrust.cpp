/*
 * Looks at the settings folder and then the list file, and returns the first problem PlaceProblem
 * finds. Ownership is judged against the effective user, with root accepted too.
 */
#include "launch/ListTrust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t WRITABLE_BY_OTHERS = S_IWGRP | S_IWOTH;
constexpr uid_t ROOT = 0;

bool OwnedByUs(uid_t owner) {
    return owner == geteuid() || owner == ROOT;
}

// What is wrong with one place on the way to the list; nullopt when it is missing or sound.
std::optional<std::string> PlaceProblem(const std::string& path) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0)
        return std::nullopt;
    // lstat describes the link itself and the stat below what it points to, so both owners are
    // checked. The mode is taken from the target only.
    if (S_ISLNK(link.st_mode) && !OwnedByUs(link.st_uid))
        return path + " is a symbolic link owned by another user";
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (!OwnedByUs(info.st_uid))
        return path + " is owned by another user (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & WRITABLE_BY_OTHERS) != 0)
        return path + " can be written by other users";
    return std::nullopt;
}

} // namespace

std::optional<std::string> UntrustedListReason(ListKind kind) {
    // Must come first: the two paths below are dereferenced without a check of their own.
    if (!HomeFolder())
        return std::nullopt;
    for (const std::string& place : {SettingsFolder()->str(), ListFilePath(kind)->str()}) {
        if (std::optional<std::string> problem = PlaceProblem(place))
            return problem;
    }
    return std::nullopt;
}
