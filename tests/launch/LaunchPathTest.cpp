// The shortest launch path starts the same program, with the same arguments, environment and
// working folder, ending with the same status, as `/bin/sh -c '"PATH" PARAMETER'` does.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/CommandLine.h"

namespace {

const std::string PROBE = std::string(DAWNRUN_BUILD_DIR) + "/bin/launch_probe";

// How a start ended, as the shell reports it: a signal N reads as 128 + N.
int ShellStatus(const ChildExit& exit) {
    return exit.signaled ? 128 + exit.status : exit.status;
}

struct Started {
    pid_t pid = -1;
    int status = -1;
    std::string record; // what the probe wrote, its own pid and parent taken out
    pid_t probePid = 0;
};

class LaunchPath : public testing::Test {
protected:
    void SetUp() override {
        // A PWD that does not name the working folder: the shell puts it right.
        if (const char* pwd = getenv("PWD"))
            oldPwd = pwd;
        setenv("PWD", "/", 1);
    }
    void TearDown() override {
        if (oldPwd)
            setenv("PWD", oldPwd->c_str(), 1);
        else
            unsetenv("PWD");
    }

    // Starts `path` with "OUT" + parameter tail, by `start`, and waits for its end.
    template <typename Start> Started Run(const std::string& out, Start start) {
        Started started;
        started.pid = start(waiter.Callback());
        EXPECT_GT(started.pid, 0);
        std::optional<ChildExit> exit = waiter.Wait(started.pid);
        EXPECT_TRUE(exit);
        started.status = exit ? ShellStatus(*exit) : -1;
        std::istringstream lines(ReadFile(out));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("pid ", 0) == 0)
                started.probePid = std::stoi(line.substr(4));
            else if (line.rfind("parent ", 0) != 0)
                started.record += line + "\n";
        }
        size_t at = started.record.find(out);
        if (at != std::string::npos)
            started.record.replace(at, out.size(), "OUT");
        return started;
    }

    TempHome home;
    ExitWaiter waiter;
    std::optional<std::string> oldPwd;
};

TEST_F(LaunchPath, EachWayStartsWhatTheShellWould) {
    const struct {
        const char* what;
        std::string tail; // the parameter after the probe's output file
        bool direct;      // started without a shell
        bool shellWaits;  // a shell stays as the program's parent
        int status;
    } cases[] = {
        {"plain words", " a b  c", true, false, 0},
        {"blanks and tabs", "\ta \t b ", true, false, 0},
        {"characters the shell leaves", " -x=1 a,b %c +d @e:f/g.h_i", true, false, 0},
        {"bytes past ASCII", " ünï ∂", true, false, 0},
        {"an exit status", " --exit=3", true, false, 3},
        {"a signal", " --signal=15", true, false, 128 + 15},
        {"quoted words", " 'a b' \"c d\"", false, false, 0},
        {"a variable", " $HOME x", false, false, 0},
        {"a glob that matches nothing", " *.no-such-file", false, false, 0},
        {"a redirection", " --exit=5 2>/dev/null", false, false, 5},
        {"two commands", " --exit=6; exit 4", false, true, 4},
    };
    for (const auto& c : cases) {
        std::string shortOut = home.path + "/short", shellOut = home.path + "/shell";
        std::string parameter = shortOut + c.tail;
        EXPECT_EQ(!PlanLaunch(PROBE, parameter).argv.empty(), c.direct) << c.what;
        Started viaShort = Run(shortOut, [&](ExitCallback onExit) {
            return StartEntryProgram(PROBE, parameter, onExit);
        });
        Started viaShell = Run(shellOut, [&](ExitCallback onExit) {
            return StartCommandLine(BuildLaunchCommandLine(PROBE, shellOut + c.tail), onExit);
        });
        EXPECT_EQ(viaShort.record, viaShell.record) << c.what;
        EXPECT_NE(viaShort.record.find("cwd "), std::string::npos) << c.what;
        EXPECT_EQ(viaShort.status, c.status) << c.what;
        EXPECT_EQ(viaShell.status, c.status) << c.what;
        EXPECT_EQ(viaShort.probePid != viaShort.pid, c.shellWaits) << c.what;
    }
}

TEST_F(LaunchPath, ProgramsThatCannotRunEndAsFromTheShell) {
    WriteFile(home.path + "/not-executable", "#!/bin/sh\n", 0644);
    WriteFile(home.path + "/no-hash-bang", "exit 9\n", 0755);
    std::filesystem::create_directories(home.path + "/folder");
    // Folders for PATH: one that may not be searched (root searches it all the same), one
    // with a file by the program's name that may not be run, one with a folder by that name,
    // and one with the program.
    const std::string locked = home.path + "/locked", unrunnable = home.path + "/unrunnable",
                      folders = home.path + "/folders", runnable = home.path + "/runnable";
    for (const std::string& folder : {locked, unrunnable, folders, runnable})
        std::filesystem::create_directories(folder);
    WriteFile(unrunnable + "/dawnrun-test-program", "#!/bin/sh\nexit 8\n", 0644);
    std::filesystem::create_directories(folders + "/dawnrun-test-program");
    WriteFile(runnable + "/dawnrun-test-program", "#!/bin/sh\nexit 7\n", 0755);
    chmod(locked.c_str(), 0);
    // PATH back as it was, and the locked folder open again so that the home can be removed,
    // however the test ends.
    struct Restore {
        std::string locked;
        std::optional<std::string> path;
        ~Restore() {
            chmod(locked.c_str(), 0700);
            if (path)
                setenv("PATH", path->c_str(), 1);
            else
                unsetenv("PATH");
        }
    } restore{locked, getenv("PATH") ? std::optional<std::string>(getenv("PATH")) : std::nullopt};
    const struct {
        const char* what;
        std::string path;
        int status;                 // -1: whatever the shell makes of the words
        std::string pathFirst = ""; // folders put before PATH
    } cases[] = {
        {"missing", home.path + "/no-such-program", 127},
        {"missing in PATH", "no-such-program-dawnrun", 127},
        {"missing, past a folder that may not be searched", "dawnrun-test-program", 127, locked},
        {"in PATH but not executable", "dawnrun-test-program", 127, unrunnable},
        {"a folder in PATH", "dawnrun-test-program", 127, folders},
        {"executable in PATH past all these", "dawnrun-test-program", 7,
         locked + ":" + unrunnable + ":" + folders + ":" + runnable},
        {"not executable", home.path + "/not-executable", 126},
        {"a folder", home.path + "/folder", 126},
        {"a script without #!", home.path + "/no-hash-bang", 9},
        {"a name the shell runs itself", "exit", -1},
    };
    const std::string searchPath = restore.path.value_or("/usr/bin:/bin");
    for (const auto& c : cases) {
        setenv("PATH", (c.pathFirst.empty() ? "" : c.pathFirst + ":").append(searchPath).c_str(),
               1);
        for (const char* parameter : {"", "plain words", "'quoted'"}) {
            pid_t viaShort = StartEntryProgram(c.path, parameter, waiter.Callback());
            pid_t viaShell =
                StartCommandLine(BuildLaunchCommandLine(c.path, parameter), waiter.Callback());
            ASSERT_GT(viaShort, 0) << c.what;
            std::optional<ChildExit> shortExit = waiter.Wait(viaShort);
            std::optional<ChildExit> shellExit = waiter.Wait(viaShell);
            ASSERT_TRUE(shortExit && shellExit) << c.what;
            EXPECT_EQ(ShellStatus(*shortExit), ShellStatus(*shellExit))
                << c.what << ", " << parameter;
            if (c.status >= 0) {
                EXPECT_EQ(ShellStatus(*shortExit), c.status) << c.what << ", " << parameter;
            }
        }
    }
}

} // namespace
