// Its own program: the shutdown signal is raised here until a reset.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/ShutdownSignal.h"
#include "launch/DawnrunLooper.h"
#include "launch/ListFile.h"
#include "launch/StartupRun.h"
#include "launch/TestSupport.h"

namespace {

TEST(ShutdownSignal, WakesEverySleepingRunAndStartsNothingMore) {
    TempHome home;
    std::string fifo = home.path + "/started";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Our own writer keeps the FIFO from reading as ended between the programs' writes.
    int keepOpen = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(keepOpen, 0);
    SaveList(ListKind::Startup, {{"Probe", "/bin/sh", "-c 'echo first > " + fifo + "'"},
                                 {"Delay", "", "86400"},
                                 {"Never", "/bin/sh", "-c 'echo second > " + fifo + "'"}});
    // A copy of the launch library inside a module, as in a plug-in, sleeps as well; it
    // hears the same signal, which lives in the framework.
    void* module = dlopen(STOP_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto probeWait = reinterpret_cast<int (*)(int)>(dlsym(module, "StopProbeWait"));
    ASSERT_NE(probeWait, nullptr);
    // Detached, so that a failure cannot hold the test for the sleep's full day.
    auto moduleWake = std::make_shared<std::promise<int>>();
    std::future<int> moduleWoke = moduleWake->get_future();
    std::thread([=] { moduleWake->set_value(probeWait(MAX_PAUSE_SECONDS)); }).detach();

    // One run on a looper as the plug-in starts it, one on a plain thread we can join.
    StartStartupRun();
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread walker([&] {
        RealPacer pacer;
        RunStartupList(pacer);
        done.set_value();
    });

    std::string seen;
    while (seen != "first\nfirst\n") {
        pollfd wait{reader, POLLIN, 0};
        ASSERT_EQ(poll(&wait, 1, 20000), 1) << "the runs did not start their first program";
        char buffer[64];
        ssize_t n = read(reader, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        seen.append(buffer, size_t(n));
    }
    os::ShutdownSignal::Raise();
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    walker.join();
    ASSERT_EQ(moduleWoke.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(moduleWoke.get(), 0);

    RealPacer later;
    int started = 0;
    EXPECT_FALSE(ExecuteStartupRun(PlanStartupRun({{"X", "", ""}}), later,
                                   [&](const RunStep&) { return ++started; }));
    EXPECT_EQ(started, 0);
    close(keepOpen);
    close(reader);
}

TEST(ShutdownSignal, CallsLaterListenersAtOnceUntilItIsReset) {
    os::ShutdownSignal::Raise();
    int calls = 0;
    {
        os::ShutdownSignal::Listener late([&] { ++calls; });
        EXPECT_EQ(calls, 1);
    }
    os::ShutdownSignal::Reset();
    EXPECT_FALSE(os::ShutdownSignal::IsRaised());
    os::ShutdownSignal::Listener afresh([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    RealPacer pacer;
    int started = 0;
    EXPECT_TRUE(ExecuteStartupRun(PlanStartupRun({{"X", "", ""}}), pacer,
                                  [&](const RunStep&) { return ++started; }));
    EXPECT_EQ(started, 1);
    os::ShutdownSignal::Raise();
    EXPECT_EQ(calls, 2);
}

} // namespace
