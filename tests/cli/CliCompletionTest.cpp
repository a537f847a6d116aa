// dawnrun's completion for bash, zsh and fish, each as written from the command table and
// driven in the real shell: the same words must be offered by all three.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "launch/ListFile.h"

namespace {

// DAWNRUN_BUILD_DIR comes from the build as a string, so the scripts tested are the ones in the
// build folder and not those installed on the machine.
const std::string COMPLETION_FILE =
    std::string(DAWNRUN_BUILD_DIR) + "/share/bash-completion/dawnrun";
const std::string ZSH_COMPLETION_FILE = std::string(DAWNRUN_BUILD_DIR) + "/share/zsh/_dawnrun";
const std::string FISH_COMPLETION_FILE =
    std::string(DAWNRUN_BUILD_DIR) + "/share/fish/dawnrun.fish";

enum class Shell { Bash, Zsh, Fish };
// For tests whose expected replies are the same in all shells; the path test picks its shells
// itself, because zsh answers differently there.
const Shell SHELLS[] = {Shell::Bash, Shell::Zsh, Shell::Fish};

// Used in failure messages only; the command to start comes from ShellCommand.
const char* Name(Shell shell) {
    return shell == Shell::Bash ? "bash" : shell == Shell::Zsh ? "zsh" : "fish";
}

// Each shell's way to ask for the completion of its arguments (the words typed, the last one
// completed) and print one reply a line.
std::vector<std::string> ShellCommand(Shell shell) {
    // Each command is left open at its end: Complete appends the typed words, which the script
    // receives as its arguments. The script finds the completion file through the COMPLETION
    // variable.
    switch (shell) {
    case Shell::Bash:
        // The "bash" after the script fills $0, so the typed words start at $1. COMP_CWORD counts
        // from 0: for the three words dawnrun, add and an empty one, $# is 3 and the index is 2.
        return {"bash", "--norc", "-c", R"(source "$COMPLETION"
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
_dawnrun
printf '%s\n' "${COMPREPLY[@]}")",
                "bash"};
    // CURRENT counts from 1 and so is $# itself, unlike bash's COMP_CWORD. The (Q) flag strips the
    // quoting from the typed word before the prefix match. A wish for a path is printed as the
    // marker <path>, and the closing true keeps a last failed match from becoming the exit status.
    case Shell::Zsh:
        // zsh's completion system matches the words offered against the word typed (the
        // same prefix match as here by default) and completes paths (_files) and programs
        // (_command_names, from $commands) itself: the walk says which it wants.
        return {"zsh", "-f", "-c", R"(source "$COMPLETION"
words=("$@")
CURRENT=$#
_dawnrun_candidates
typed=${(Q)words[CURRENT]}
for word in "${_dawnrun_reply[@]}"; do [[ $word == ${typed}* ]] && print -r -- "$word"; done
if [[ $_dawnrun_want == program && $typed != */* && $typed != \~* ]]; then
    for word in ${(k)commands}; do [[ $word == ${typed}* ]] && print -r -- "$word"; done
elif [[ -n $_dawnrun_want ]]; then
    print -r -- "<path>"
fi
true)",
                "zsh"};
    // No filler for $0 is needed here. The words are joined with blanks, so an empty last word
    // leaves a trailing blank and fish completes a new word; a blank inside a word needs its own
    // quote or backslash.
    case Shell::Fish:
        // fish completes a whole command line; what it prints after a tab is a description.
        return {"fish", "--no-config", "-c",
                R"(source $COMPLETION; complete -C (string join ' ' -- $argv) | cut -f1)"};
    }
    // Reached by no value of Shell; it gives the function a result on every path.
    return {};
}

const std::string& CompletionFile(Shell shell) {
    return shell == Shell::Bash  ? COMPLETION_FILE
           : shell == Shell::Zsh ? ZSH_COMPLETION_FILE
                                 : FISH_COMPLETION_FILE;
}

struct Ran {
    // Stays -1 when the pipe or the start failed, and is also -1 when a signal ended the program.
    int status = -1;
    std::string out;
};

// Runs argv with stdout (and stderr) collected through a pipe.
Ran RunCollecting(const std::vector<std::string>& args, const std::string& dir) {
    // Close-on-exec drops both original ends in the child; the copies made by adddup2 do not carry
    // the flag, so the child keeps the pipe as its stdout and stderr only.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn.
    // posix_spawnp wants char* and a null pointer at the end.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // Error text lands in the same output, so a shell's complaint shows up in the failure message,
    // or as an unexpected reply.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    // Changes the folder of the child alone; relative words such as "sub/" are completed from
    // there.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    Ran ran;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        // The parent's write end has to go before reading: while it is open, read would never
        // report the end of the output.
        close(pipeEnds[1]);
        char buffer[4096];
        // Reads to the end before waiting. The other way round, a child with more output than the
        // pipe holds would block on writing while the parent waits for it.
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            ran.out.append(buffer, size_t(n));
        int status = 0;
        waitpid(pid, &status, 0);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        // Nothing was started, so ran keeps its status of -1 and its empty output.
        close(pipeEnds[1]);
    }
    close(pipeEnds[0]);
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

// Gives each test a home folder of its own with a few files and both lists, and turns a command
// line into the replies of a real shell.
class CliCompletion : public testing::Test {
protected:
    void SetUp() override {
        // "my dir" and "my file" share a prefix and hold a blank, which tests both the choice
        // between replies and the quoting.
        std::filesystem::create_directories(home.path + "/my dir");
        std::filesystem::create_directories(home.path + "/sub");
        WriteFile(home.path + "/my file", "");
        WriteFile(home.path + "/sub/x", "");
        // Two entries here and one in the quick list make the key replies tell the lists apart: 0
        // and 1 against 0 alone.
        SaveList(ListKind::Startup, {{"A", "/a", ""}, {"B", "/b", ""}});
        SaveList(ListKind::QuickLaunch, {{"Q", "/q", ""}});
    }

    // The replies of `shell` for the words of a command line, the last being the one
    // completed.
    std::vector<std::string> Complete(const std::vector<std::string>& words,
                                      Shell shell = Shell::Bash) {
        // env sets these for the shell alone, and its assignments must come before the command.
        // The build's bin folder leads PATH so that its dawnrun is found first; HOME is what "~"
        // stands for.
        std::vector<std::string> args = {"env", "HOME=" + home.path,
                                         "PATH=" + std::string(DAWNRUN_BUILD_DIR) +
                                             "/bin:/usr/bin:/bin",
                                         "COMPLETION=" + CompletionFile(shell)};
        std::vector<std::string> command = ShellCommand(shell);
        args.insert(args.end(), command.begin(), command.end());
        args.insert(args.end(), words.begin(), words.end());
        Ran ran = RunCollecting(args, home.path);
        // A failed expectation does not end the function, so the replies are still returned and
        // compared.
        EXPECT_EQ(ran.status, 0) << Name(shell) << ": " << ran.out;
        std::vector<std::string> replies;
        std::istringstream lines(ran.out);
        for (std::string line; std::getline(lines, line);) {
            // With no replies, bash's printf still prints one empty line; dropping it makes the
            // result an empty list.
            if (!line.empty())
                replies.push_back(line);
        }
        // Sorting takes the shells' own order out of the comparison, so the expected lists must be
        // sorted too. Duplicates stay, and a word offered twice fails.
        std::sort(replies.begin(), replies.end());
        return replies;
    }

    TempHome home;
};

using Replies = std::vector<std::string>;

// Runs one table through all three shells. The last word of each row is the one being completed,
// and an empty last word asks for everything possible in that place.
TEST_F(CliCompletion, OffersWhatEachWordCanBe) {
    const struct {
        const char* what;
        std::vector<std::string> words;
        Replies replies; // sorted
    } cases[] = {
        {"commands", {"dawnrun", "he"}, {"help"}},
        {"global options", {"dawnrun", "--v"}, {"--version"}},
        {"a list or an option",
         {"dawnrun", "add", ""},
         {"--desktop", "--force", "quick", "startup"}},
        {"options by a dash", {"dawnrun", "add", "-"}, {"--", "--desktop", "--force", "--help"}},
        {"after --, no options", {"dawnrun", "add", "--", ""}, {"quick", "startup"}},
        {"options after a positional word",
         {"dawnrun", "add", "startup", "-"},
         {"--", "--desktop", "--force", "--help"}},
        {"options past the last word",
         {"dawnrun", "list", "startup", "-"},
         {"--", "--help", "--json"}},
        {"but not after --", {"dawnrun", "list", "--", "startup", "-"}, {}},
        {"nor in PATH's place", {"dawnrun", "add", "startup", "N", "--"}, {}},
        {"nor among the entry options", {"dawnrun", "set", "startup", "0", "--f"}, {}},
        {"an option between the words counts for none",
         {"dawnrun", "remove", "startup", "--force", ""},
         {"0", "1"}},
        {"the desktop form's NAME or an entry option",
         {"dawnrun", "add", "startup", "--desktop", "x", "--"},
         {"--", "--desktop", "--force", "--help", "--once", "--only-on", "--restart", "--timeout",
          "--wait"}},
        {"its entry options go on",
         {"dawnrun", "add", "--desktop", "x", "startup", "--wait", "e"},
         {"exit"}},
        {"keys of the named list", {"dawnrun", "remove", "--force", "startup", ""}, {"0", "1"}},
        {"keys of the other list", {"dawnrun", "move", "quick", ""}, {"0"}},
        {"quick-launch keys", {"dawnrun", "launch", ""}, {"0"}},
        {"the two menus", {"dawnrun", "menu", ""}, {"main", "quick"}},
        {"the two editors", {"dawnrun", "show", "q"}, {"quick"}},
        {"nothing for a command without operands", {"dawnrun", "path", ""}, {}},
        {"nor for reload", {"dawnrun", "reload", ""}, {}},
        {"every option of run but the testing aid",
         {"dawnrun", "run", "--"},
         {"--", "--dry-run", "--help"}},
        {"an option's value", {"dawnrun", "run", "--pace-ms", ""}, {}},
        {"help names commands", {"dawnrun", "help", "ad"}, {"add", "add-delay"}},
        {"nothing past the last word", {"dawnrun", "list", "startup", ""}, {}},
        {"unknown command", {"dawnrun", "frob", ""}, {}},
        {"entry options after the parameter",
         {"dawnrun", "add", "startup", "N", "/p", "x", "--o"},
         {"--once", "--only-on"}},
        {"or in its place", {"dawnrun", "add", "startup", "N", "/p", "--w"}, {"--wait"}},
        {"the kinds of wait", {"dawnrun", "set", "startup", "0", "wait", "o"}, {"online"}},
        {"a bus name is the user's", {"dawnrun", "set", "startup", "0", "wait", "bus", ""}, {}},
        {"options go on after a value",
         {"dawnrun", "set", "startup", "0", "--timeout", "5", "--r"},
         {"--restart"}},
        {"restart takes on-failure",
         {"dawnrun", "add", "startup", "N", "/p", "--restart", ""},
         {"on-failure"}},
        {"reset takes a start-up key", {"dawnrun", "reset", ""}, {"0", "1"}},
        {"edit takes a list", {"dawnrun", "edit", ""}, {"quick", "startup"}},
    };
    // Every row starts a new shell, so no state passes from one completion to the next.
    for (Shell shell : SHELLS) {
        for (const auto& c : cases)
            EXPECT_EQ(Complete(c.words, shell), c.replies) << Name(shell) << ": " << c.what;
    }
}

// Checks the words typed for a program or a parameter. Bash and fish must return the real names
// from the home folder, while zsh must only ask for paths.
TEST_F(CliCompletion, PathsCompleteAsPaths) {
    const struct {
        const char* what;
        std::string word;
        Replies replies;
    } cases[] = {
        {"folders end in a slash, blanks stay inside", "my", {"my dir/", "my file"}},
        {"inside a folder", "sub/", {"sub/x"}},
        {"typed with a backslash", "my\\ d", {"my dir/"}},
        {"typed in quotes", "'my f", {"my file"}},
        {"the home folder", "~/my", {"~/my dir/", "~/my file"}},
    };
    // zsh completes paths with its own _files: its walk only has to ask for them.
    const Replies zshPaths = {"<path>"};
    for (Shell shell : {Shell::Bash, Shell::Fish}) {
        for (const auto& c : cases) {
            EXPECT_EQ(Complete({"dawnrun", "add", "startup", "N", "/bin/sh", c.word}, shell),
                      c.replies)
                << Name(shell) << ": parameter: " << c.what;
            // In the program's place a bare word can also name a program on PATH, so only words
            // with a slash or a leading tilde are sure to mean a path. Of the cases above, "sub/"
            // and "~/my" qualify.
            if (c.word.find('/') != std::string::npos || c.word[0] == '~') {
                EXPECT_EQ(Complete({"dawnrun", "add", "startup", "N", c.word}, shell), c.replies)
                    << Name(shell) << ": program: " << c.what;
            }
        }
    }
    for (const auto& c : cases) {
        EXPECT_EQ(Complete({"dawnrun", "add", "startup", "N", "/bin/sh", c.word}, Shell::Zsh),
                  zshPaths)
            << "zsh: parameter: " << c.what;
        // The same condition as for the other shells; for a bare word the zsh script would list
        // matching commands instead of printing the marker.
        if (c.word.find('/') != std::string::npos || c.word[0] == '~') {
            EXPECT_EQ(Complete({"dawnrun", "add", "startup", "N", c.word}, Shell::Zsh), zshPaths)
                << "zsh: program: " << c.what;
        }
    }
    // The kind "path" takes one more word, and that word is completed as a path: "su" matches only
    // the folder sub.
    EXPECT_EQ(Complete({"dawnrun", "set", "startup", "0", "--wait", "path", "su"}, Shell::Zsh),
              zshPaths)
        << "zsh: a wait's path";
    EXPECT_EQ(Complete({"dawnrun", "set", "startup", "0", "--wait", "path", "su"}, Shell::Fish),
              Replies{"sub/"})
        << "fish: a wait's path";
}

// Needs no home folder and so does without the fixture. shellcheck exits with 0 only when it has
// nothing to report; its findings become the failure message. If it can't be started, the test
// fails too.
TEST(CliCompletionScript, IsShellcheckClean) {
    Ran ran = RunCollecting({"shellcheck", "--shell=bash", COMPLETION_FILE}, "/");
    EXPECT_EQ(ran.status, 0) << ran.out;
}

} // namespace
