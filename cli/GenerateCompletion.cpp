// Prints dawnrun's completion for the shell named by the argument (bash, zsh or fish); the
// build writes each next to the programs.
#include <cstdio>
#include <cstring>

#include "cli/BashCompletion.h"
#include "cli/FishCompletion.h"
#include "cli/ZshCompletion.h"

int main(int argc, char** argv) {
    const char* shell = argc == 2 ? argv[1] : "";
    if (std::strcmp(shell, "bash") == 0)
        fputs(BashCompletionScript().c_str(), stdout);
    else if (std::strcmp(shell, "zsh") == 0)
        fputs(ZshCompletionScript().c_str(), stdout);
    else if (std::strcmp(shell, "fish") == 0)
        fputs(FishCompletionScript().c_str(), stdout);
    else {
        fprintf(stderr, "usage: %s bash|zsh|fish\n", argv[0]);
        return 2;
    }
    return 0;
}
