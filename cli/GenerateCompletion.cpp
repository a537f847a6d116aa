// Prints dawnrun's bash completion; the build writes it next to the programs.
#include <cstdio>

#include "cli/BashCompletion.h"

int main() {
    fputs(BashCompletionScript().c_str(), stdout);
    return 0;
}
