// Helpers for the launch and dawnrun tests: a temporary HOME per test, file contents, and
// waiting for started programs without sleeping.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "launch/Process.h"

// Points HOME at a fresh folder for the life of the object, and the state folder (the record
// of starts) at the one below it.
class TempHome {
public:
    TempHome() {
        char pattern[] = "/tmp/dawnrun-test-XXXXXX";
        path = mkdtemp(pattern);
        if (const char* old = getenv("HOME"))
            oldHome = old;
        if (const char* old = getenv("XDG_STATE_HOME"))
            oldState = old;
        setenv("HOME", path.c_str(), 1);
        unsetenv("XDG_STATE_HOME");
    }
    ~TempHome() {
        if (oldHome)
            setenv("HOME", oldHome->c_str(), 1);
        else
            unsetenv("HOME");
        if (oldState)
            setenv("XDG_STATE_HOME", oldState->c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::string Folder() const { return path + "/Settings/Dawnrun"; }
    std::string Startup() const { return Folder() + "/Dawnrun"; }
    std::string Quick() const { return Folder() + "/QuickLaunch"; }
    std::string State() const { return path + "/.local/state/dawnrun"; }
    std::string Record() const { return State() + "/starts"; }

    std::string path;

private:
    std::optional<std::string> oldHome, oldState;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

// Makes every write past `bytes` fail, as a full disk would, for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction);
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit small = oldLimit;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        sigaction(SIGXFSZ, &oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct sigaction oldAction {};
    rlimit oldLimit{};
};

inline mode_t PermissionBits(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Collects the exit reports of started programs; Wait blocks until one arrives.
class ExitWaiter {
public:
    ExitCallback Callback() {
        return [this](pid_t pid, const ChildExit& exit) {
            std::lock_guard guard(lock);
            exits[pid] = exit;
            arrived.notify_all();
        };
    }
    // The report of `pid`, or nullopt when none came within the deadline.
    std::optional<ChildExit> Wait(pid_t pid,
                                  std::chrono::seconds deadline = std::chrono::seconds(20)) {
        std::unique_lock guard(lock);
        if (!arrived.wait_for(guard, deadline, [&] { return exits.count(pid) != 0; }))
            return std::nullopt;
        return exits[pid];
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::map<pid_t, ChildExit> exits;
};
