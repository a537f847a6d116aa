#include "launch/ListTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr mode_t WRITABLE_BY_OTHERS = S_IWGRP | S_IWOTH;
constexpr uid_t ROOT = 0;

bool OwnedByUs(uid_t owner) {
    return owner == geteuid() || owner == ROOT;
}

// Where a folder that others may write still keeps each user's names their own.
enum class OthersMayWrite { Never, WhenSticky };

// What is wrong with one place on the way to the list; nullopt when it is missing or sound.
std::optional<std::string> PlaceProblem(const std::string& path,
                                        OthersMayWrite others = OthersMayWrite::Never) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0)
        return std::nullopt;
    if (S_ISLNK(link.st_mode) && !OwnedByUs(link.st_uid))
        return path + " is a symbolic link owned by another user";
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (!OwnedByUs(info.st_uid))
        return path + " is owned by another user (uid " + std::to_string(info.st_uid) + ")";
    bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & WRITABLE_BY_OTHERS) != 0 &&
        !(sticky && others == OthersMayWrite::WhenSticky))
        return path + " can be written by other users";
    return std::nullopt;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder that holds `path` ("/" for "/" itself), trailing slashes aside.
std::string ParentFolder(const std::string& path) {
    std::string folder = WithoutTrailingSlashes(path);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return WithoutTrailingSlashes(folder.substr(0, slash));
}

// `path` and every folder above it up to the root, each as another user may meet it.
std::optional<std::string> FoldersUpToRootProblem(std::string path) {
    for (;; path = ParentFolder(path)) {
        if (std::optional<std::string> problem = PlaceProblem(path, OthersMayWrite::WhenSticky))
            return problem;
        if (path == "/")
            return std::nullopt;
    }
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

std::optional<std::string> UntrustedSystemListReason(const std::string& file,
                                                     const std::string& configFolder) {
    // 1. The file and its folders as named, up to the config folder: the strict rules. A
    // file named outside the config folder is walked up to the root under them.
    const std::string top = WithoutTrailingSlashes(configFolder);
    std::string place = file;
    for (;; place = ParentFolder(place)) {
        if (std::optional<std::string> problem = PlaceProblem(place))
            return problem;
        if (place == top || place == "/")
            break;
    }
    // 2. Whoever can rename a folder above the config folder can put another one there.
    if (place != "/")
        if (std::optional<std::string> problem = FoldersUpToRootProblem(ParentFolder(place)))
            return problem;
    // 3. The folders the file really lies in, when links lead elsewhere.
    std::unique_ptr<char, decltype(&free)> real(realpath(file.c_str(), nullptr), &free);
    if (!real)
        return std::nullopt; // gone meanwhile: nothing is read from it
    return FoldersUpToRootProblem(ParentFolder(real.get()));
}
