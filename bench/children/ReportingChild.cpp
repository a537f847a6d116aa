// The program every launch benchmark starts: the first thing its main does is read
// CLOCK_MONOTONIC; it writes that moment and its pid to the FIFO named by its first argument
// and ends.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "children/ChildReport.h"

int main(int argc, char** argv) {
    ChildReport report;
    clock_gettime(CLOCK_MONOTONIC, &report.mainReached);
    report.pid = getpid();
    if (argc < 2)
        return 2;
    int fd = open(argv[1], O_WRONLY | O_CLOEXEC);
    if (fd < 0 || write(fd, &report, sizeof report) != sizeof report)
        return 1;
    return 0;
}
