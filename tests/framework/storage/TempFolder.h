// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Helpers for tests that need real files on disk. Constructing a TempFolder creates a uniquely
// named folder, its slash operator builds paths inside it, and destruction deletes the whole tree,
// so the object must outlive each use of those paths. The free functions write and read files
// whole and report the permission bits and the close-on-exec flag a test wants to compare.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/storage-test.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        // mkdtemp has replaced the X's in place, so pattern now holds the real name.
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing a filesystem_error out of the
        // destructor.
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& leaf) const { return path + "/" + leaf; }
    const std::string& Path() const { return path; }

    // The names in the folder, sorted.
    std::vector<std::string> List() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace, which formatted reads would skip.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline mode_t PermissionBits(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Drops the file type and keeps setuid, setgid and sticky beside the nine rwx bits.
    return info.st_mode & 07777;
}

inline bool IsCloseOnExec(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    // The error value -1 has every bit set, so without the sign test a bad descriptor would look
    // close-on-exec.
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}
