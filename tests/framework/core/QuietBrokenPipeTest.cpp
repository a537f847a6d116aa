// A write to a pipe whose reader has gone, made while the guard lives, fails with EPIPE in a
// program that left SIGPIPE at its default, and leaves no signal behind; a SIGPIPE that was
// pending before is left pending, and the thread's mask is as it was.
#include "core/QuietBrokenPipe.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool PipeSignalPending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool PipeSignalBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// Writes into a pipe nobody reads; the errno of the write.
int WriteToAGonePipe() {
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    close(ends[0]);
    int error = write(ends[1], "x", 1) < 0 ? errno : 0;
    close(ends[1]);
    return error;
}

TEST(QuietBrokenPipe, AWriteToAGoneReaderFailsAndEndsNothing) {
    signal(SIGPIPE, SIG_DFL);
    ASSERT_FALSE(PipeSignalBlocked());
    {
        os::QuietBrokenPipe quiet;
        EXPECT_EQ(WriteToAGonePipe(), EPIPE);
        EXPECT_EQ(WriteToAGonePipe(), EPIPE); // twice, one signal pending: still one taken
    }
    // Still here, nothing left to arrive later, and the mask is the thread's own again.
    EXPECT_FALSE(PipeSignalPending());
    EXPECT_FALSE(PipeSignalBlocked());
}

TEST(QuietBrokenPipe, ASignalPendingBeforeIsLeftAndTheMaskRestored) {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
    {
        os::QuietBrokenPipe quiet;
        EXPECT_EQ(WriteToAGonePipe(), EPIPE);
    }
    EXPECT_TRUE(PipeSignalBlocked());
    EXPECT_TRUE(PipeSignalPending());
    const timespec now{0, 0};
    EXPECT_EQ(sigtimedwait(&brokenPipe, nullptr, &now), SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &brokenPipe, nullptr);
}

} // namespace
