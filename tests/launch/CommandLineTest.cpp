/*
 * Checks the command line built from a program path and a parameter, first as text and then by
 * running it. The text tests fix the quoting exactly, down to the trailing space. The other two
 * hand the line to StartCommandLine and wait for the child's exit, which shows what a shell makes
 * of it.
 */
#include "launch/CommandLine.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

struct LineCase {
    const char* path;
    const char* parameter;
    const char* line;
};

TEST(CommandLine, QuotesThePathAndAppendsTheParameterAsItIs) {
    // Only the four characters that stay special inside double quotes get a backslash: the quote,
    // the dollar sign, the backtick and the backslash itself. The space after the path is there
    // even without a parameter.
    const LineCase cases[] = {
        {"/usr/bin/xterm", "", "\"/usr/bin/xterm\" "},
        {"/Applications/My Editor/edit", "-n 'two words' $HOME",
         "\"/Applications/My Editor/edit\" -n 'two words' $HOME"},
        {"", "-x", "\"\" -x"},
        {"", "", "\"\" "},
        {"/a\"b$c`d\\e", "", "\"/a\\\"b\\$c\\`d\\\\e\" "},
        {"/it's/ünïcode", "'", "\"/it's/ünïcode\" '"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(BuildLaunchCommandLine(c.path, c.parameter), c.line) << c.path;
}

TEST(CommandLine, TwentyNineCharacterPathGivesThirtyTwoCharacters) {
    os::String path = "/Applications/Programs/prog29";
    ASSERT_EQ(path.size(), 29u);
    os::String line = BuildLaunchCommandLine(path, "");
    // 29 characters, two quotes and the space.
    EXPECT_EQ(line.size(), 32u);
    EXPECT_EQ(line, "\"" + path + "\" ");
}

// The path reaches the shell as one literal word whatever it holds; the parameter is split
// and expanded by the shell.
TEST(CommandLine, ShellRoundTripRunsTheProgramWithTheParameterWords) {
    TempHome home;
    std::string folder = home.path + "/odd \"dir\" $HOME `x` back\\slash";
    std::filesystem::create_directories(folder);
    std::string script = folder + "/print args";
    std::string output = home.path + "/args.txt";
    // Writes each argument on a line of its own, so the output shows where the shell split the
    // words. It is run by its path and so needs the execute bits.
    WriteFile(script,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + output + "'\n",
              0755);

    ExitWaiter waiter;
    pid_t pid = StartCommandLine(
        BuildLaunchCommandLine(script, "one 'two words' $((40 + 2)) \"$HOME\""), waiter.Callback());
    ASSERT_GT(pid, 0);
    std::optional<ChildExit> exit = waiter.Wait(pid);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->exited);
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(ReadFile(output), "one\ntwo words\n42\n" + home.path + "\n");
}

TEST(CommandLine, EmptyPathStillStartsAShellThatFails) {
    ExitWaiter waiter;
    pid_t pid = StartCommandLine(BuildLaunchCommandLine("", ""), waiter.Callback());
    ASSERT_GT(pid, 0);
    std::optional<ChildExit> exit = waiter.Wait(pid);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->exited);
    // The process id is valid because the shell itself starts; 127 is its status for a command it
    // cannot find.
    EXPECT_EQ(exit->status, 127);
}

} // namespace
