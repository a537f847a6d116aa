// The signals that end a program arrive through a signalfd of the blocked set, and the wait
// on two descriptors says which of them woke it.
#include "core/EndSignals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
    int fd;
};

void Wake(int eventFd) {
    const uint64_t one = 1;
    ASSERT_EQ(write(eventFd, &one, sizeof(one)), static_cast<ssize_t>(sizeof(one)));
}

TEST(EndSignals, TheWaitSaysWhichDescriptorWokeIt) {
    struct Case {
        bool wakeFirst, wakeSecond;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        Descriptor a(eventfd(0, EFD_CLOEXEC)), b(eventfd(0, EFD_CLOEXEC));
        ASSERT_GE(a.fd, 0);
        ASSERT_GE(b.fd, 0);
        if (c.wakeFirst)
            Wake(a.fd);
        if (c.wakeSecond)
            Wake(b.fd);
        pollfd first = {a.fd, POLLIN, 0}, second = {b.fd, POLLIN, 0};
        ASSERT_TRUE(os::WaitForEither(first, second));
        EXPECT_EQ((first.revents & POLLIN) != 0, c.wakeFirst) << c.wakeFirst << c.wakeSecond;
        EXPECT_EQ((second.revents & POLLIN) != 0, c.wakeSecond) << c.wakeFirst << c.wakeSecond;
    }
}

TEST(EndSignals, BlockedSignalsArriveOnlyThroughTheSignalfd) {
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    const sigset_t endSignals = os::BlockEndSignals();
    for (int number : {SIGINT, SIGTERM}) {
        Descriptor told(signalfd(-1, &endSignals, SFD_CLOEXEC));
        ASSERT_GE(told.fd, 0);
        // Sent to this thread, which has it blocked: pending, not delivered.
        ASSERT_EQ(pthread_kill(pthread_self(), number), 0);
        signalfd_siginfo info{};
        ASSERT_EQ(read(told.fd, &info, sizeof(info)), static_cast<ssize_t>(sizeof(info)));
        EXPECT_EQ(static_cast<int>(info.ssi_signo), number);
    }
    // A write into a pipe nobody reads fails instead of ending the program.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    signal(SIGPIPE, SIG_DFL);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace
