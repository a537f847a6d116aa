/*
 * Starts real programs through each of the starting functions and checks what reaches the program
 * and what comes back to the caller. Most tests let the program write what it sees into a file in
 * a temporary home, wait for its end through an ExitWaiter, and only then read the file. The
 * waiter's callback is handed over with the start, and the pid that comes back is used to wait for
 * that one program. Several tests change state of the whole process, such as signal handling, the
 * environment or the descriptor limit, and put it back before the next test runs.
 */
#include "launch/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "TestSupport.h"

// POSIX leaves it to the program to declare this variable; posix_spawn below needs it to hand on
// the environment.
extern char** environ;

namespace {

class ProcessTest : public testing::Test {
protected:
    // Runs `line` and waits for its end; the test fails if it does not end.
    ChildExit RunToEnd(const std::string& line) {
        pid_t pid = StartCommandLine(line, waiter.Callback());
        EXPECT_GT(pid, 0);
        std::optional<ChildExit> exit = waiter.Wait(pid);
        EXPECT_TRUE(exit) << "no exit report for: " << line;
        // A missing report has already failed the test, so a default value lets the caller's
        // checks go on without dereferencing nothing.
        return exit.value_or(ChildExit{});
    }

    TempHome home;
    ExitWaiter waiter;
};

TEST_F(ProcessTest, ReportsHowTheProgramEnded) {
    ChildExit exit = RunToEnd("exit 7");
    EXPECT_TRUE(exit.exited);
    EXPECT_FALSE(exit.signaled);
    EXPECT_EQ(exit.status, 7);

    // `$$` is the shell's own process id, so the shell kills itself. `status` then holds the
    // signal's number and not an exit code.
    exit = RunToEnd("kill -KILL $$");
    EXPECT_TRUE(exit.signaled);
    EXPECT_EQ(exit.status, SIGKILL);

    exit = RunToEnd("sleep 0.2");
    EXPECT_TRUE(exit.exited);
    // `ranFor` counts microseconds: 0.2 seconds are 200000.
    EXPECT_GE(exit.ranFor, 200000);
}

TEST_F(ProcessTest, EveryChildIsReapedAndNoOtherStatusIsTaken) {
    // A child started behind the reaper's back keeps its status for its own parent.
    pid_t foreign = -1;
    const char* argv[] = {"/bin/sh", "-c", "exit 5", nullptr};
    // Started directly, so the code under test never hears of this child.
    ASSERT_EQ(posix_spawn(&foreign, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);

    std::vector<pid_t> pids;
    // All are started before the first wait, so many ends can fall close together and each must
    // still be reported for its own pid.
    for (int i = 0; i < 50; ++i) {
        pids.push_back(StartCommandLine("true", waiter.Callback()));
        ASSERT_GT(pids.back(), 0);
    }
    for (pid_t pid : pids) {
        ASSERT_TRUE(waiter.Wait(pid));
        // Reaped: no longer a child of ours, so not a zombie either.
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    int status = 0;
    // Still succeeds only if nobody else collected this child. A reaper that waited for any child,
    // and not just for its own, would have taken the 5.
    ASSERT_EQ(waitpid(foreign, &status, 0), foreign);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST_F(ProcessTest, ChildIsReapedEvenWithNoDescriptorLeft) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer runtime needs descriptors of its own to check the new thread's objects.
    GTEST_SKIP() << "not with a process out of descriptors under AddressSanitizer";
#endif
    rlimit oldLimit;
    getrlimit(RLIMIT_NOFILE, &oldLimit);
    rlimit low = oldLimit;
    // A low limit keeps the number of descriptors to fill small.
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    // Copies descriptor 0 until none is free, so the start below has to manage without a new one.
    for (int fd; (fd = dup(0)) >= 0;)
        filler.push_back(fd);
    pid_t pid = StartCommandLine("exit 3", waiter.Callback());
    for (int fd : filler)
        close(fd);
    // Put back before the assertions, which may leave the test early.
    setrlimit(RLIMIT_NOFILE, &oldLimit);

    ASSERT_GT(pid, 0);
    std::optional<ChildExit> exit = waiter.Wait(pid);
    ASSERT_TRUE(exit);
    // The status must really have been collected, not just the fact that the child is gone.
    EXPECT_TRUE(exit->known);
    EXPECT_TRUE(exit->exited);
    EXPECT_EQ(exit->status, 3);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

TEST_F(ProcessTest, OnlyTheStandardDescriptorsReachTheProgram) {
    // Without close-on-exec this descriptor would pass to the program unless the start itself
    // closes or marks it.
    int leaked = open("/dev/null", O_RDONLY); // deliberately not close-on-exec
    ASSERT_GE(leaked, 3);
    std::string out = home.path + "/fds";
    // The shell lists its own descriptors after making the output its stdout for good.
    ChildExit exit = RunToEnd("exec >'" + out + "'; ls /proc/$$/fd");
    close(leaked);
    EXPECT_EQ(exit.status, 0);
    // `$$` names the shell, so the descriptor `ls` opens to read the folder is not in this list.
    EXPECT_EQ(ReadFile(out), "0\n1\n2\n");
}

// Blocked and ignored signals are handed on through exec, so a program would inherit them from its
// parent unless the start resets both.
TEST_F(ProcessTest, ProgramStartsWithNoBlockedOrIgnoredSignals) {
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, &oldMask);
    struct sigaction ignore {
    }, oldUsr2{}, oldHup{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &ignore, &oldUsr2);
    sigaction(SIGHUP, &ignore, &oldHup);

    std::string out = home.path + "/status";
    ChildExit exit =
        RunToEnd("exec >'" + out + "'; exec grep -E '^Sig(Blk|Ign)' /proc/self/status");

    // Everything is restored before the checks, whatever they find.
    sigaction(SIGHUP, &oldHup, nullptr);
    sigaction(SIGUSR2, &oldUsr2, nullptr);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    EXPECT_EQ(exit.status, 0);
    // Each digit covers four signals; all zeros mean that no signal is blocked or ignored, not
    // just the four set above.
    EXPECT_EQ(ReadFile(out), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST_F(ProcessTest, ProgramLeadsAProcessGroupOfItsOwn) {
    // A terminal's Ctrl-C goes to the Dock's process group; the programs it started stay.
    std::string out = home.path + "/group";
    // Fields 1 and 5 of /proc/PID/stat: the process id and its group.
    ChildExit exit = RunToEnd("exec >'" + out +
                              "'; read -r p c s pp g rest </proc/$$/stat; "
                              "echo $p $g");
    EXPECT_EQ(exit.status, 0);
    int pid = 0, group = 0;
    // `read` splits the line at blanks, so `p` gets the first field and `g` the fifth, and the
    // rest goes into `rest`.
    ASSERT_EQ(sscanf(ReadFile(out).c_str(), "%d %d", &pid, &group), 2);
    // A group's leader is the process whose id equals the group's id.
    EXPECT_EQ(pid, group);
    EXPECT_NE(group, getpgrp());
}

TEST_F(ProcessTest, StartProgramPassesArgumentsWithoutAShell) {
    std::string out = home.path + "/args";
    // With `sh -c`, the word after the script becomes `$0`, here the output file, and the others
    // become `$@`, printed one to a line.
    pid_t pid =
        StartProgram({"sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"", out, "a b", "$HOME;`x`"},
                     waiter.Callback()); // "sh" is found in PATH
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waiter.Wait(pid));
    // The blank, the variable and the backquotes arrive unchanged, so no shell has read the
    // arguments on the way.
    EXPECT_EQ(ReadFile(out), "a b\n$HOME;`x`\n");
}

TEST_F(ProcessTest, EnvironmentSettingsReplaceTheDocksOwnOnEveryWayOfStarting) {
    // A click's launch feedback: one variable the Dock has, one it has not, and two that are
    // no settings at all.
    setenv("DAWNRUN_TEST_SETTING", "the Dock's", 1);
    const EnvironmentSettings settings = {"DAWNRUN_TEST_SETTING=the click's",
                                          "DESKTOP_STARTUP_ID=id_TIME5", "NO_VALUE", "=nameless"};
    struct Case {
        const char* way;
        const char* parameter;
    } cases[] = {{"started directly", ""}, {"started by the shell", "| cat"}};
    // An empty parameter can be started without a shell; the pipe needs one. The settings must
    // arrive on both ways.
    for (const Case& c : cases) {
        std::string out = home.path + "/env";
        // This becomes the program's output. Close-on-exec keeps the original number from reaching
        // it as well.
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        pid_t pid = StartEntryProgram("/usr/bin/env", c.parameter, waiter.Callback(), fd, settings);
        // Only the test's own copy is closed; the program writes through the one it was given.
        close(fd);
        ASSERT_GT(pid, 0) << c.way;
        ASSERT_TRUE(waiter.Wait(pid)) << c.way;
        std::vector<std::string> lines;
        std::istringstream text(ReadFile(out));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        auto count = [&](const std::string& line) {
            return std::count(lines.begin(), lines.end(), line);
        };
        auto named = [&](const std::string& prefix) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.starts_with(prefix); });
        };
        EXPECT_EQ(count("DAWNRUN_TEST_SETTING=the click's"), 1) << c.way;
        // Counting by the name finds a second entry with the old value, which the exact match
        // above would miss.
        EXPECT_EQ(named("DAWNRUN_TEST_SETTING="), 1) << c.way << ": the Dock's own is replaced";
        EXPECT_EQ(count("DESKTOP_STARTUP_ID=id_TIME5"), 1) << c.way;
        EXPECT_EQ(named("NO_VALUE"), 0) << c.way;
        EXPECT_EQ(named("="), 0) << c.way;
        EXPECT_EQ(named("HOME="), 1) << c.way << ": the rest of the environment stays";
    }
    unsetenv("DAWNRUN_TEST_SETTING");
}

TEST_F(ProcessTest, WebBrowserFallsBackToXdgOpenWithTheAddressAsOneArgument) {
    if (access(WEB_BROWSER_PATH, X_OK) == 0)
        GTEST_SKIP() << WEB_BROWSER_PATH << " exists here";
    std::string out = home.path + "/opened";
    // Stands in for the real program and records the number of arguments and the first one.
    WriteFile(home.path + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out + "'\n",
              0755);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // Only the temporary home is searched now, so the script above is the `xdg-open` that is
    // found.
    setenv("PATH", home.path.c_str(), 1);
    pid_t pid =
        StartWebBrowser("https://example.org/index.php?id=Dawnrun&x=$(id) `y`", waiter.Callback());
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waiter.Wait(pid));
    // The 1 shows that the blank did not split the address; `&`, `$(id)` and the backquotes must
    // come through as plain text.
    EXPECT_EQ(ReadFile(out), "1\nhttps://example.org/index.php?id=Dawnrun&x=$(id) `y`\n");
}

// A launch request's program runs in its folder, with PWD naming it (a shell puts a stale
// one right), and with the environment it asks for: its own variables in place of ours, the
// removed ones gone, the rest of ours as they are.
TEST_F(ProcessTest, ALaunchRequestRunsWhereAndWithWhatItAsks) {
    const std::string folder = home.path + "/a folder";
    std::filesystem::create_directories(folder);
    const std::string out = home.path + "/seen";
    setenv("DAWNRUN_KEPT", "ours", 1);
    setenv("DAWNRUN_REPLACED", "ours", 1);
    setenv("DAWNRUN_REMOVED", "ours", 1);
    struct Case {
        const char* rule;
        LaunchRequest request;
        std::string seen;
    };
    // `pwd -P` asks for the real folder while `$PWD` shows the variable, so both are checked.
    // `${DAWNRUN_REMOVED-unset}` prints "unset" only if the variable is missing, not if it is
    // empty.
    const std::string script = "printf '%s|%s|%s|%s|%s|%s\\n' \"$(pwd -P)\" \"$PWD\" "
                               "\"$DAWNRUN_KEPT\" \"$DAWNRUN_REPLACED\" "
                               "\"${DAWNRUN_REMOVED-unset}\" \"$1\" > \"$0\"";
    const std::string here = std::filesystem::current_path().string();
    const Case cases[] = {
        {"nothing asked: our folder and environment",
         {{"sh", "-c", script, out, "a b"}, "", {}, {}},
         here + "|" + here + "|ours|ours|ours|a b\n"},
        {"a folder, a replaced and a removed variable",
         {{"sh", "-c", script, out, "x"},
          folder,
          {"DAWNRUN_REPLACED=theirs=1"},
          {"DAWNRUN_REMOVED", "DAWNRUN_NOT_SET"}},
         folder + "|" + folder + "|ours|theirs=1|unset|x\n"},
    };
    for (const Case& c : cases) {
        // Removes the last case's output, so that a program that wrote nothing cannot pass on it.
        std::filesystem::remove(out);
        pid_t pid = StartLaunchRequest(c.request, waiter.Callback());
        ASSERT_GT(pid, 0) << c.rule;
        ASSERT_TRUE(waiter.Wait(pid)) << c.rule;
        // In the second case "DAWNRUN_REPLACED=theirs=1" gives the value "theirs=1", as only the
        // first equals sign separates name and value. Removing a variable that is not set does no
        // harm.
        EXPECT_EQ(ReadFile(out), c.seen) << c.rule;
    }
    unsetenv("DAWNRUN_KEPT");
    unsetenv("DAWNRUN_REPLACED");
    unsetenv("DAWNRUN_REMOVED");
    // Nothing to start, and a folder that cannot be entered, start nothing.
    EXPECT_EQ(StartLaunchRequest({{"no-such-program-in-path-dawnrun"}, "", {}, {}}), -1);
    EXPECT_EQ(StartLaunchRequest({{"true"}, home.path + "/no folder", {}, {}}), -1);
    EXPECT_EQ(StartLaunchRequest({}), -1);
}

// Without a shell, a program that cannot be found is known at the start: the caller gets -1, not a
// child that ends with 127 as StartEntryProgram gives.
TEST_F(ProcessTest, StartsThatCannotHappenReturnMinusOne) {
    EXPECT_EQ(StartProgram({}), -1);
    EXPECT_EQ(StartProgram({""}), -1);
    EXPECT_EQ(StartProgram({home.path + "/no-such-program"}), -1);
    EXPECT_EQ(StartProgram({"no-such-program-in-path-dawnrun"}), -1);
}

} // namespace
