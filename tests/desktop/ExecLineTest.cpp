// Exec lines of desktop entries turned into a launch entry's path and parameter: the program
// must get the argument vector the desktop's own launcher gives it.
#include "desktop/ExecLine.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "desktop/DesktopWorld.h"
#include "launch/CommandLine.h"

namespace {

using Words = std::vector<std::string>;

// What /bin/sh makes of a launch command line, word by word: popen hands the script to
// `/bin/sh -c`, and `set --` splits, quotes and expands the line as starting it would.
Words ShellWords(const os::String& commandLine) {
    std::string script = "set -- " + commandLine.str() + "\nprintf '%s\\000' \"$@\"";
    FILE* shell = popen(script.c_str(), "r");
    std::string bytes;
    char buffer[4096];
    for (size_t got; shell && (got = fread(buffer, 1, sizeof buffer, shell)) > 0;)
        bytes.append(buffer, got);
    if (shell)
        pclose(shell);
    Words words;
    for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
         start = end + 1)
        words.push_back(bytes.substr(start, end - start));
    return words;
}

struct ExecCase {
    const char* rule;
    std::string exec; // as the key file holds it once its own escapes are read
    Words words;      // what the program is started with
};

const ExecCase EXEC_CASES[] = {
    {"a bare program", "xterm", {"xterm"}},
    {"field codes for files and URIs vanish", "firefox %u", {"firefox"}},
    {"every field code vanishes, %% is a percent sign",
     "app --level=100%% %f %F %U %i %c %k %d %D %n %N %v %m",
     {"app", "--level=100%"}},
    {"a quoted path with blanks stays one word",
     "\"/opt/My App/bin/app\" --new %F",
     {"/opt/My App/bin/app", "--new"}},
    {"an escaped blank outside quotes", "/opt/my\\ app/run", {"/opt/my app/run"}},
    {"shell text for sh -c reaches sh unchanged",
     "sh -c \"echo \\\"\\$HOME\\\" && ls *.txt | wc -l; exit `true`\"",
     {"sh", "-c", "echo \"$HOME\" && ls *.txt | wc -l; exit `true`"}},
    {"quotes of either kind inside words",
     "prog \"it's\" 'a \"b\"' back\\\\slash",
     {"prog", "it's", "a \"b\"", "back\\slash"}},
    {"empty arguments stay arguments", "prog '' \"\" tail", {"prog", "", "", "tail"}},
    {"a field code alone in quotes leaves an empty argument", "prog \"%f\"", {"prog", ""}},
    {"shell syntax outside quotes is literal, never run",
     "prog $(touch /tmp/x) ; reboot | cat && x > out",
     {"prog", "$(touch", "/tmp/x)", ";", "reboot", "|", "cat", "&&", "x", ">", "out"}},
    {"globs, braces, tildes and variables are not expanded",
     "prog * ?.c [ab] {a,b} ~/file ~ $HOME ${X:-y}",
     {"prog", "*", "?.c", "[ab]", "{a,b}", "~/file", "~", "$HOME", "${X:-y}"}},
    {"assignments and options keep their equals signs",
     "env LANG=C prog --opt=a=b -x=",
     {"env", "LANG=C", "prog", "--opt=a=b", "-x="}},
    {"tabs, line breaks and UTF-8 inside quotes",
     "prog 'tab\there' \"new\nline\" ünïcode",
     {"prog", "tab\there", "new\nline", "ünïcode"}},
    {"a comment word ends the line, as GLib reads it", "prog a #rest of line", {"prog", "a"}},
    {"a program path with shell characters", "'/opt/a$b`c\"d/run' x", {"/opt/a$b`c\"d/run", "x"}},
};

TEST(ExecLine, SplitsAsTheDesktopLauncherDoes) {
    for (const ExecCase& c : EXEC_CASES) {
        ExecArguments split = SplitExecLine(c.exec);
        EXPECT_EQ(split.words, c.words) << c.rule << ": " << split.error;
    }
}

TEST(ExecLine, TheShellStartsTheSameArgumentVector) {
    for (const ExecCase& c : EXEC_CASES) {
        LaunchEntry entry = LaunchEntryFromWords("Name", c.words);
        EXPECT_EQ(entry.path, c.words[0]) << c.rule;
        os::String line = BuildLaunchCommandLine(entry.path, entry.parameter);
        EXPECT_EQ(ShellWords(line), c.words) << c.rule << ": " << line.str();
    }
}

TEST(ExecLine, PlainWordsStayReadable) {
    EXPECT_EQ(LaunchEntryFromWords("T", {"xterm", "-e", "top", "--delay=1"}).parameter,
              "-e top --delay=1");
    EXPECT_EQ(LaunchEntryFromWords("T", {"xterm"}).parameter, "");
    EXPECT_EQ(ShellQuoteWord("it's"), "'it'\\''s'");
}

TEST(ExecLine, LinesWithNoProgramAreRefusedWithAReason) {
    for (const char* exec : {"", "   ", "%f %U", "prog \"unterminated", "prog 'open"}) {
        ExecArguments split = SplitExecLine(exec);
        EXPECT_TRUE(split.words.empty()) << exec;
        EXPECT_FALSE(split.error.empty()) << exec;
    }
}

// "eval", "source", "." and the like are commands of the shell: started through it they would
// run the entry's words as a script. The desktop starts the program of that name from PATH,
// and so must the launch entry.
TEST(ExecLine, AProgramNamedLikeAShellCommandIsTheOneInPath) {
    DesktopWorld world;
    std::string bin = world.home.path + "/bin", record = world.home.path + "/record";
    std::filesystem::create_directories(bin);
    WriteFile(bin + "/eval", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record + "'\n", 0755);
    world.environment.Set("PATH", bin + ":/usr/bin:/bin");

    ExecArguments split = SplitExecLine("eval 'touch " + world.home.path + "/pwned' %f");
    ASSERT_EQ(split.words, Words({bin + "/eval", "touch " + world.home.path + "/pwned"}))
        << split.error;
    LaunchEntry entry = LaunchEntryFromWords("Evil", split.words);
    ASSERT_EQ(system(BuildLaunchCommandLine(entry.path, entry.parameter).c_str()), 0);
    EXPECT_EQ(ReadFile(record), "touch " + world.home.path + "/pwned|");
    EXPECT_FALSE(std::filesystem::exists(world.home.path + "/pwned"));

    for (const char* exec : {"source /etc/profile", ". ./x", "exec rm x", "if true; then x; fi"}) {
        ExecArguments refused = SplitExecLine(exec);
        EXPECT_TRUE(refused.words.empty()) << exec;
        EXPECT_NE(refused.error.find("command of the shell"), std::string::npos) << exec;
    }
}

} // namespace
