// dawnrun at the edges of what a list can hold and of what the system can start: the size a
// list file may reach, a writer that waits for another, and command lines past the
// system's argument limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "CliRunner.h"
#include "launch/CommandLine.h"
#include "launch/ListFile.h"

namespace {

// A program whose standard input comes from the test and whose standard output and error
// go back to it through one pipe, so the test can wait for what it says.
class PipedProcess {
public:
    PipedProcess(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        int input[2], output[2];
        EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
        std::vector<char*> argv, envp;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        for (const std::string& variable : env)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        toChild = input[1];
        fromChild = output[0];
    }
    ~PipedProcess() { Finish(); }
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // Reads until `text` has shown up, the output ends or the deadline passes.
    bool WaitFor(const std::string& text, std::chrono::seconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (said.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd ready{fromChild, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) != 1 || !ReadSome())
                return false;
        }
        return true;
    }
    // Closes its standard input, reads what is left and waits for its end: the exit status.
    int Finish() {
        if (pid > 0) {
            close(toChild);
            while (ReadSome()) {
            }
            close(fromChild);
            int status = 0;
            waitpid(pid, &status, 0);
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid = -1;
        }
        return exitStatus;
    }

    std::string said;
    pid_t pid = -1;

private:
    bool ReadSome() {
        char buffer[4096];
        ssize_t got = read(fromChild, buffer, sizeof buffer);
        if (got > 0)
            said.append(buffer, size_t(got));
        return got > 0;
    }

    int toChild = -1, fromChild = -1;
    int exitStatus = -1;
};

std::vector<std::string> EnvironmentWithHome(const TempHome& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "HOME=", 5) != 0)
            env.push_back(*e);
    }
    env.push_back("HOME=" + home.path);
    return env;
}

class CliListEdges : public testing::Test {
protected:
    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, &home); }
    std::string LockFile() const { return home.Folder() + "/.lock"; }
    // flock(1) holding the writers' lock until its standard input closes, as a script would;
    // in any case for no more than HOLD_AT_MOST, so that a writer that never gives up fails
    // the test rather than hangs it.
    std::unique_ptr<PipedProcess> HoldLock() {
        constexpr const char* HOLD_AT_MOST = "20";
        auto holder = std::make_unique<PipedProcess>(
            std::vector<std::string>{"flock", LockFile(), "sh", "-c",
                                     std::string("echo locked; exec timeout ") + HOLD_AT_MOST +
                                         " cat"},
            EnvironmentWithHome(home));
        EXPECT_TRUE(holder->WaitFor("locked", std::chrono::seconds(20))) << holder->said;
        return holder;
    }

    TempHome home;
};

// Readers refuse a file past the limit and show an empty list; a writer that left one would
// take every entry away from the Dock.
TEST_F(CliListEdges, AChangeThatWouldTakeTheListPastItsLimitIsRefused) {
    constexpr size_t PARAMETER_BYTES = 120000;
    constexpr int ENTRIES_THAT_FIT = 34;
    const std::string parameter(PARAMETER_BYTES, 'p');
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < ENTRIES_THAT_FIT; ++i)
        entries.push_back({"E" + std::to_string(i), "/bin/true", parameter});
    SaveList(ListKind::Startup, entries);
    const std::string before = ReadFile(home.Startup());

    CliResult add = Run({"add", "startup", "One more", "/bin/true", parameter});
    EXPECT_EQ(add.status, 1);
    EXPECT_NE(
        add.err.find("more than the 4194304 bytes a list may hold; the list is left as it is"),
        std::string::npos)
        << add.err;
    EXPECT_EQ(ReadFile(home.Startup()), before);

    const std::string json = home.path + "/big.json";
    WriteFile(json, "[{\"name\": \"" + std::string(5 * 1000 * 1000, 'n') +
                        "\", \"path\": \"/bin/true\", \"parameter\": \"\"}]");
    CliResult import = Run({"import", "--json", "quick", json});
    EXPECT_EQ(import.status, 1);
    EXPECT_NE(import.err.find("bytes a list may hold"), std::string::npos) << import.err;
    EXPECT_FALSE(std::filesystem::exists(home.Quick()));

    // What still fits is added, and every reader still reads the whole list.
    EXPECT_EQ(Run({"add", "startup", "Small", "/bin/true"}).status, 0);
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk().size(), size_t(ENTRIES_THAT_FIT + 1));
}

TEST_F(CliListEdges, AWriterWaitingForTheLockSaysWhoHoldsItAndGoesOnWhenItIsFree) {
    SaveList(ListKind::Startup, {{"A", "/bin/true", ""}});
    std::unique_ptr<PipedProcess> add; // ends after the holder, should a check fail
    std::unique_ptr<PipedProcess> holder = HoldLock();
    add = std::make_unique<PipedProcess>(
        std::vector<std::string>{DAWNRUN_CLI_BINARY, "add", "startup", "B", "/bin/true"},
        EnvironmentWithHome(home));
    ASSERT_TRUE(add->WaitFor("\n", std::chrono::seconds(20))) << add->said;
    EXPECT_NE(add->said.find("dawnrun: waiting for another program changing the lists (process " +
                             std::to_string(holder->pid) + ", flock) to finish"),
              std::string::npos)
        << add->said;
    EXPECT_EQ(holder->Finish(), 0);
    EXPECT_EQ(add->Finish(), 0) << add->said;
    EXPECT_EQ(ListFile::Load(ListKind::Startup).Walk().size(), 2u);
}

TEST_F(CliListEdges, AWriterGivesUpWaitingForTheLockAndChangesNothing) {
    SaveList(ListKind::Startup, {{"A", "/bin/true", ""}});
    const std::string before = ReadFile(home.Startup());
    std::unique_ptr<PipedProcess> holder = HoldLock();
    // The testing aid shortens the 30 s a writer waits.
    setenv("DAWNRUN_LOCK_GIVE_UP_MS", "1500", 1);
    CliResult add = Run({"add", "startup", "B", "/bin/true"});
    unsetenv("DAWNRUN_LOCK_GIVE_UP_MS");
    EXPECT_EQ(add.status, 1);
    EXPECT_NE(add.err.find("waiting for another program changing the lists"), std::string::npos)
        << add.err;
    EXPECT_NE(add.err.find("gave up after 1.5 s waiting for another program changing the lists "
                           "(process " +
                           std::to_string(holder->pid) + ", flock)"),
              std::string::npos)
        << add.err;
    EXPECT_EQ(ReadFile(home.Startup()), before);
}

// The system takes one argument of at most 131072 bytes, its NUL included; `/bin/sh -c`
// gets the whole command line as that one argument.
TEST_F(CliListEdges, ACommandLinePastTheArgumentLimitIsAddedWithAWarningAndChecked) {
    constexpr size_t LONGEST_ARGUMENT = 131071;
    const std::string path = "/bin/true";
    struct Case {
        size_t lineBytes;
        bool starts;
    };
    for (Case c : {Case{LONGEST_ARGUMENT, true}, Case{LONGEST_ARGUMENT + 1, false}}) {
        SCOPED_TRACE(c.lineBytes);
        // ";" makes it shell text, so the shell gets the line as its one argument.
        std::string parameter = "; : ";
        const size_t around = PlanLaunch(path, parameter).shellLine.size();
        parameter += std::string(c.lineBytes - around, 'x');
        ASSERT_EQ(PlanLaunch(path, parameter).shellLine.size(), c.lineBytes);
        ASSERT_EQ(Run({"import", "quick", "/dev/null"}).status, 0);

        CliResult add = Run({"add", "quick", "Long", path, parameter});
        EXPECT_EQ(add.status, 0) << add.err;
        EXPECT_EQ(add.err.find("longer than the system takes") == std::string::npos, c.starts)
            << add.err;
        CliResult check = Run({"check"});
        EXPECT_EQ(check.out.find("quick key 0: Long: the command line is " +
                                 std::to_string(c.lineBytes) + " bytes") == std::string::npos,
                  c.starts)
            << check.out;
        // What the warning foretells is what happens.
        EXPECT_EQ(Run({"launch", "0"}).status, c.starts ? 0 : 1);
    }
}

// A program's arguments and environment together have a limit too: a parameter of many plain
// words, each short, is started without a shell and meets that one.
TEST_F(CliListEdges, ArgumentsPastTheSystemsTotalAreCheckedToo) {
    std::string parameter;
    const long total = sysconf(_SC_ARG_MAX);
    constexpr long LARGEST_LIMIT_TRIED = 3 * 1024 * 1024;
    if (total > LARGEST_LIMIT_TRIED)
        GTEST_SKIP() << "a stack limit this large lets " << total << " bytes through";
    while (parameter.size() <= size_t(total))
        parameter += std::string(1000, 'w') + " ";
    const std::string json = home.path + "/many.json";
    WriteFile(json, "[{\"name\": \"Many\", \"path\": \"/bin/true\", \"parameter\": \"" + parameter +
                        "\"}]");
    ASSERT_EQ(Run({"import", "--json", "quick", json}).status, 0);
    CliResult check = Run({"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("quick key 0: Many: its arguments and environment come to"),
              std::string::npos)
        << check.out;
    EXPECT_EQ(Run({"launch", "0"}).status, 1);
}

} // namespace
