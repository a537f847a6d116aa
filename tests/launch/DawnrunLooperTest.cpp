#include "launch/DawnrunLooper.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <future>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/ListFile.h"

namespace {

// Tells the test when the looper has deleted itself.
class ObservedLooper : public DawnrunLooper {
public:
    explicit ObservedLooper(std::promise<void>& gone) : gone(gone) {}
    ~ObservedLooper() override { gone.set_value(); }

private:
    std::promise<void>& gone;
};

// Reads what a started program writes into a FIFO, waiting at most `seconds`.
std::string ReadFifo(int fd, int seconds) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, seconds * 1000) != 1)
        return "";
    char buffer[64];
    ssize_t n = read(fd, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : "";
}

TEST(DawnrunLooperTest, RunsTheWalkAndEndsItsThreadAfterwards) {
    TempHome home;
    std::string fifo = home.path + "/started";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    SaveList(ListKind::Startup, {{"Probe", "/bin/sh", "-c 'echo walked > " + fifo + "'"}});

    std::promise<void> gone;
    std::future<void> ended = gone.get_future();
    auto looper = std::make_unique<ObservedLooper>(gone);
    EXPECT_EQ(looper->GetName(), "DelayedLooper");
    EXPECT_EQ(looper->GetPortSize(), 15);
    StartStartupRun(std::move(looper));

    EXPECT_EQ(ReadFifo(reader, 20), "walked\n");
    // The walk sleeps its second after the start, then the looper quits and deletes itself.
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    close(reader);
}

TEST(DawnrunLooperTest, RunWithoutAListEndsAtOnce) {
    TempHome home;
    std::promise<void> gone;
    std::future<void> ended = gone.get_future();
    StartStartupRun(std::make_unique<ObservedLooper>(gone));
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

} // namespace
