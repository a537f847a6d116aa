#include "launch/ProcessTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A parent chain longer than this is a loop in a changing table; no real tree is that deep.
constexpr int MAX_CHAIN = 256;
// The state letter of /proc/PID/stat for a process that has ended and is not yet reaped.
constexpr char ZOMBIE_STATE = 'Z';

// What a /proc file holds; empty when it cannot be read. A process that ends while its file
// is read makes read() fail with ESRCH, which a stream would throw out of its iterator.
std::string ReadFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t length = read(fd, chunk, sizeof chunk);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0) {
            text.clear();
            break;
        }
        if (length == 0)
            break;
        text.append(chunk, size_t(length));
    }
    close(fd);
    return text;
}

struct StatFields {
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
};

// Fields 4 and 5 of /proc/PID/stat, read after the command name, which may itself hold
// blanks and parentheses (so after its last ")").
bool ReadStat(pid_t pid, StatFields& fields) {
    std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(text.substr(close + 1));
    char state;
    long long parent, group;
    if (!(rest >> state >> parent >> group))
        return false;
    fields.state = state;
    fields.parent = pid_t(parent);
    fields.group = pid_t(group);
    return true;
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

void AddName(std::vector<std::string>& names, std::string name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

void AddNamesOf(pid_t pid, std::vector<std::string>& names) {
    std::string folder = "/proc/" + std::to_string(pid);
    char target[PATH_MAX];
    ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
        // readlink writes no ending zero, so the length it returned bounds the text.
        std::string exe(target, size_t(length));
        // An executable replaced while it runs reads "/usr/bin/foo (deleted)".
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.ends_with(deleted))
            exe.resize(exe.size() - deleted.size());
        AddName(names, FileName(exe));
    }
    std::string commandLine = ReadFile(folder + "/cmdline");
    // The arguments in cmdline are each ended by a zero byte, so the text before the first one is
    // the program as it was called.
    AddName(names, FileName(commandLine.substr(0, commandLine.find('\0'))));
    std::string kernelName = ReadFile(folder + "/comm");
    if (!kernelName.empty() && kernelName.back() == '\n')
        kernelName.pop_back();
    // The kernel keeps at most 15 bytes of this name, so a long one is added in its cut form
    // beside the full name.
    AddName(names, kernelName);
}

} // namespace

std::vector<std::string> NamesOfProcessesStartedBy(pid_t ancestor) {
    std::vector<std::string> names;
    if (ancestor <= 0)
        return names;
    std::unique_ptr<DIR, int (*)(DIR*)> processes(opendir("/proc"), closedir);
    if (!processes)
        return names;
    while (dirent* entry = readdir(processes.get())) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        // The whole folder name must be a number, which leaves out entries such as "self".
        if (pid > 0 && *end == '\0' && IsStartedBy(pid_t(pid), ancestor))
            AddNamesOf(pid_t(pid), names);
    }
    return names;
}

bool AnyProcessLeftOf(pid_t ancestor) {
    if (ancestor <= 0)
        return false;
    std::unique_ptr<DIR, int (*)(DIR*)> processes(opendir("/proc"), closedir);
    if (!processes)
        return false;
    while (dirent* entry = readdir(processes.get())) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        StatFields fields;
        if (pid <= 0 || *end != '\0' || pid == ancestor || !ReadStat(pid_t(pid), fields) ||
            fields.state == ZOMBIE_STATE)
            continue;
        if (IsStartedBy(pid_t(pid), ancestor))
            return true;
    }
    return false;
}

bool IsStartedBy(pid_t pid, pid_t ancestor) {
    if (pid <= 0 || ancestor <= 0)
        return false;
    StatFields fields;
    // Decided without /proc, so it is true even for a process that has already ended.
    if (pid == ancestor)
        return true;
    if (!ReadStat(pid, fields))
        return false;
    // Only the group of `pid` itself is tested; the loop below overwrites `fields` with each
    // parent's and looks at `parent` alone.
    if (fields.group == ancestor)
        return true;
    // Climbs one parent per turn. With 50 started by 40 and 40 by 30, asking for 30 finds parent
    // 40, reads its stat and then matches 30. Parents 1 and 0 end the climb.
    for (int depth = 0; depth < MAX_CHAIN && fields.parent > 1; ++depth) {
        if (fields.parent == ancestor)
            return true;
        if (!ReadStat(fields.parent, fields))
            return false;
    }
    return false;
}
