// Runs the built dawnrun with HOME pointing at a test's temporary folder and collects what
// it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launch/TestSupport.h"

extern char** environ;

struct CliResult {
    int status = -1;
    std::string out, err;
};

// `home` null: run without HOME.
// `dawnrun list` output without the OPTIONS column of lines whose entry has none, for tests
// about the other four columns.
inline std::string WithoutEmptyOptionsColumn(const std::string& tsv) {
    constexpr long FIELDS_WITH_OPTIONS = 5;
    std::string out;
    for (size_t start = 0; start < tsv.size();) {
        size_t end = tsv.find('\n', start);
        end = end == std::string::npos ? tsv.size() : end;
        std::string line = tsv.substr(start, end - start);
        if (std::count(line.begin(), line.end(), '\t') == FIELDS_WITH_OPTIONS - 1 &&
            !line.empty() && line.back() == '\t')
            line.pop_back();
        out += line + (end < tsv.size() ? "\n" : "");
        start = end + 1;
    }
    return out;
}

// `launcher`: a program that runs dawnrun with the arguments after it, as prlimit does.
inline CliResult RunCliWithHome(const std::vector<std::string>& args, const char* home,
                                const std::vector<std::string>& launcher = {}) {
    std::string outPath = std::string(home ? home : "/tmp") + "/.cli-out-" +
                          std::to_string(getpid()) + "-" + std::to_string(gettid());
    std::string errPath = outPath + "-err";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // The record goes to the state folder under the test's HOME.
        if (strncmp(*e, "HOME=", 5) != 0 && strncmp(*e, "XDG_STATE_HOME=", 15) != 0)
            env.push_back(*e);
    }
    if (home)
        env.push_back(std::string("HOME=") + home);
    std::vector<char*> envp, argv;
    for (const std::string& word : launcher)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(const_cast<char*>(DAWNRUN_CLI_BINARY));
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    CliResult result;
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

inline CliResult RunCli(const std::vector<std::string>& args, const TempHome* home,
                        const std::vector<std::string>& launcher = {}) {
    return RunCliWithHome(args, home ? home->path.c_str() : nullptr, launcher);
}

// With this process's HOME, whatever it is.
inline CliResult RunCliHere(const std::vector<std::string>& args) {
    return RunCliWithHome(args, getenv("HOME"));
}
