// What dawnrun shows when its output is a terminal.
#include <pty.h>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "launch/ListFile.h"

namespace {

// Runs dawnrun with its stdout on a pseudo-terminal and returns what the terminal got.
std::string RunOnTerminal(const std::vector<std::string>& args, const TempHome& home) {
    // The program writes to the slave end, which it sees as a terminal, and the test reads the
    // same text from the master end.
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "openpty failed";
    std::string homeVar = "HOME=" + home.path;
    std::vector<char*> argv{const_cast<char*>(DAWNRUN_CLI_BINARY)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A short environment of its own, so that no other variable of the test's process can affect
    // the output.
    char* envp[] = {homeVar.data(), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order: the slave becomes stdout first, and only then are the two
    // original descriptors closed.
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, slave);
    pid_t pid = -1;
    posix_spawn(&pid, DAWNRUN_CLI_BINARY, &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy has to go before reading: while any slave descriptor is open, the read
    // below would wait for more instead of ending.
    close(slave);
    std::string shown;
    char buffer[4096];
    // The read ends with EIO once the program has exited and closed the terminal.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, size_t(n));
    close(master);
    // Waits only after the output is drained, because a program blocked on a full terminal buffer
    // would never exit.
    waitpid(pid, nullptr, 0);
    return shown;
}

TEST(CliTerminal, ListAlignsColumnsUnderAHeader) {
    TempHome home;
    SaveList(ListKind::Startup, {{"Terminal", "/usr/bin/xterm", "-e top"}, {"Ünï", "/x", ""}});
    // Widths count characters and not bytes: Ünï takes three places and is padded with seven
    // blanks to the ten of "Terminal" plus two. The terminal turns each \n into \r\n.
    EXPECT_EQ(RunOnTerminal({"list", "startup"}, home),
              "KEY  NAME      PATH            PARAMETER\r\n"
              "0    Terminal  /usr/bin/xterm  -e top\r\n"
              "1    Ünï       /x\r\n");
}

TEST(CliTerminal, ControlCharactersAreShownAsEscapes) {
    TempHome home;
    // A title change (OSC), a colour (CSI), an 8-bit CSI as UTF-8 and a bell.
    SaveList(ListKind::Startup, {{"\033]0;owned\007Term", "/bin/\033[31mred", "a\u009b2Jb"}});
    // The columns are as wide as the escaped text, so the name takes 20 places and the path starts
    // after 22.
    EXPECT_EQ(RunOnTerminal({"list", "startup"}, home),
              "KEY  NAME                  PATH              PARAMETER\r\n"
              "0    \\x1b]0;owned\\x07Term  /bin/\\x1b[31mred  a\\u009b2Jb\r\n");
    EXPECT_EQ(RunOnTerminal({"run", "--dry-run"}, home),
              "0\tstart\t\"/bin/\\x1b[31mred\" a\\u009b2Jb\r\n");
}

TEST(CliTerminal, RunCountsEachPauseDown) {
    TempHome home;
    SaveList(ListKind::Startup, {{"Delay", "", "3"}, {"T", "/bin/true", ""}});
    std::string shown = RunOnTerminal({"run", "--pace-ms", "5"}, home);
    // Each update returns to the start of the line and erases it, so the countdown stays on one
    // line; only the last form, without the seconds left, ends it.
    EXPECT_EQ(shown, "\r\033[K[1/2] pause of 3 s: 3 s left"
                     "\r\033[K[1/2] pause of 3 s: 2 s left"
                     "\r\033[K[1/2] pause of 3 s: 1 s left"
                     "\r\033[K[1/2] pause of 3 s\r\n"
                     "[2/2] starting T\r\n"
                     "done: 1 program(s) started, 1 pause(s) of 3 s in all\r\n");
}

} // namespace
