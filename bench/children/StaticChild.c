/* The physical limit of a start: the same report as ReportingChild, from a static binary
   without libc, so that nothing runs between the kernel's exec and the first instruction but
   the kernel itself. x86-64 Linux system calls, made by hand. */
#include <asm/unistd.h>

#include "children/ChildReport.h"

#define CLOCK_MONOTONIC_ID 1
#define OPEN_WRITE_ONLY 1

static long SystemCall(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c)
                     : "rcx", "r11", "memory");
    return result;
}

/* The stack at _start: argc, then the argument pointers. */
__attribute__((used)) void StaticMain(long* stack) {
    struct ChildReport report;
    SystemCall(__NR_clock_gettime, CLOCK_MONOTONIC_ID, (long)&report.mainReached, 0);
    report.pid = SystemCall(__NR_getpid, 0, 0, 0);
    char** argv = (char**)(stack + 1);
    long status = 2;
    if (stack[0] >= 2) {
        long fd = SystemCall(__NR_open, (long)argv[1], OPEN_WRITE_ONLY, 0);
        status = fd >= 0 && SystemCall(__NR_write, fd, (long)&report, sizeof report) ==
                                (long)sizeof report
                     ? 0
                     : 1;
    }
    SystemCall(__NR_exit, status, 0, 0);
}

__asm__(".globl _start\n"
        "_start:\n"
        "  mov %rsp, %rdi\n"
        "  and $-16, %rsp\n"
        "  call StaticMain\n"
        "  hlt\n");
