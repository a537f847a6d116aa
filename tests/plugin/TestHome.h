// Test helpers shared by the plug-in, dock-view and dock tests: a private home folder for the
// list files, and waiting for a file that a started program creates.
#pragma once

#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launch/ListFile.h"

extern char** environ;

namespace testhome {

// A fresh folder under the system's temporary folder, removed by the destructor.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dawnrun-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        path = mkdtemp(buffer.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& leaf) const { return path + "/" + leaf; }
    std::string path;
};

// Writes an executable script.
inline void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Points HOME at a temporary folder for the whole test program, and puts fake `sync` and
// `xdg-open` first on PATH: each records its run in the file of its name in HOME (written
// aside and renamed, so the file appears whole). Set once, before the tests start threads,
// so that no thread reads the environment while it changes.
inline const TempFolder& Home() {
    static TempFolder folder;
    static bool ready = [] {
        setenv("HOME", folder.path.c_str(), 1);
        unsetenv("XDG_STATE_HOME"); // the record of starts goes below HOME too
        std::string bin = folder / "bin";
        std::filesystem::create_directory(bin);
        for (const char* tool : {"sync", "xdg-open"})
            WriteScript(bin + "/" + tool, std::string("echo \"$@\" >> \"$HOME/.") + tool +
                                              "\"; cp \"$HOME/." + tool + "\" \"$HOME/" + tool +
                                              ".tmp\"; mv \"$HOME/" + tool + ".tmp\" \"$HOME/" +
                                              tool + ".ran\"");
        std::string path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        setenv("PATH", path.c_str(), 1);
        return true;
    }();
    (void)ready;
    return folder;
}

// What the fake tool recorded (one line per run), or "" when it has not run.
inline std::string ToolRuns(const std::string& tool) {
    std::ifstream in(Home() / ("." + tool));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Empties the home folder but for the fake tools: no list files, no files that earlier
// tests' programs made, no records of the tools' runs.
inline void ClearLists() {
    for (const auto& entry : std::filesystem::directory_iterator(Home().path)) {
        if (entry.path().filename() != "bin") {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

inline void WriteList(ListKind kind, const std::vector<LaunchEntry>& entries) {
    SaveList(kind, entries);
}

// Runs the built dawnrun with this process's HOME and waits for it; its exit status.
inline int RunDawnrun(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(DAWNRUN_CLI_BINARY)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, DAWNRUN_CLI_BINARY, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An entry that runs `command` through the shell.
inline LaunchEntry ShellEntry(const std::string& name, const std::string& command) {
    return {name, "/bin/sh", "-c '" + command + "'"};
}

// Waits until `path` exists, or `timeout` passed; true when it exists. It sleeps on inotify
// events of the file's folder, never on a timer.
inline bool WaitForFile(const std::string& path,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::filesystem::path file(path);
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    inotify_add_watch(fd, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool found = std::filesystem::exists(file);
    while (!found) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, int(left.count())) > 0) {
            char events[4096];
            while (read(fd, events, sizeof(events)) > 0) {
            }
        }
        found = std::filesystem::exists(file);
    }
    close(fd);
    return found;
}

} // namespace testhome
