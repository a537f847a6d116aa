// Writes how it was started to the file named by its first argument: its pid and parent, its
// argument vector, its working folder and its environment (sorted), one item a line. Then
// ends as an argument "--exit=N" or "--signal=N" asks.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2)
        return 100;
    FILE* out = fopen(argv[1], "w");
    if (!out)
        return 101;
    fprintf(out, "pid %d\nparent %d\n", int(getpid()), int(getppid()));
    for (int i = 0; i < argc; ++i)
        fprintf(out, "arg [%s]\n", argv[i]);
    char cwd[4096];
    fprintf(out, "cwd %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::sort(environment.begin(), environment.end());
    for (const std::string& entry : environment)
        fprintf(out, "env %s\n", entry.c_str());
    fclose(out);
    for (int i = 2; i < argc; ++i) {
        if (strncmp(argv[i], "--exit=", 7) == 0)
            return atoi(argv[i] + 7);
        if (strncmp(argv[i], "--signal=", 9) == 0)
            raise(atoi(argv[i] + 9));
    }
    return 0;
}
