/*
 * Checks when a looper's timers fire, and that replaced, removed or orphaned ones do not. The
 * looper runs on its own thread and its ticks reach the shared log through the recorder or the
 * looper itself. To show that something did not happen, tests wait for a later tick and then
 * compare the log, or ask RemoveTimer(), which returns false when no such timer is left.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "LooperTestSupport.h"

using namespace os;
using namespace coretest;

namespace {

constexpr bigtime_t kMillisecond = 1000;
// The LL suffix makes the product 64-bit, since 3,600,000,000 overflows a 32-bit int. Timers this
// long stay pending for the whole test.
constexpr bigtime_t kHour = 3600LL * 1000 * 1000;

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        looper = new TestLooper(&log, nullptr);
        looper->AddHandler(&recorder);
        looper->Run();
    }
    // The recorder is a member of the fixture and not owned by the looper, so it is detached under
    // the lock before the looper ends.
    void TearDown() override {
        looper->Lock();
        looper->RemoveHandler(&recorder);
        looper->Unlock();
        looper->Quit();
    }
    size_t Count(const std::string& entry) {
        auto entries = log.Entries();
        return size_t(std::count(entries.begin(), entries.end(), entry));
    }

    Log log;
    Recorder recorder{"r", &log};
    TestLooper* looper = nullptr;
};

} // namespace

TEST_F(TimerTest, AOneShotTimerFiresOnceAndAPeriodicOneKeepsFiring) {
    looper->AddTimer(&recorder, 1, 0, true);
    looper->AddTimer(&recorder, 2, kMillisecond, false);
    // The one-shot timer can supply only one of the six entries, so at least five come from the
    // periodic one.
    ASSERT_TRUE(log.WaitForCount(6));
    EXPECT_TRUE(looper->RemoveTimer(&recorder, 2));
    EXPECT_EQ(Count("r:tick:1"), 1u);
    EXPECT_GE(Count("r:tick:2"), 5u);
    EXPECT_FALSE(looper->RemoveTimer(&recorder, 1)); // a fired one-shot timer is gone
}

TEST_F(TimerTest, APeriodicTimerWithPeriodZeroFiresOnce) {
    looper->AddTimer(&recorder, 1, 0, false);
    // Serves as the end marker. If timer 1 repeated, its further ticks would fill the log before
    // this one arrives 20 ms later.
    looper->AddTimer(&recorder, 2, 20 * kMillisecond, true);
    ASSERT_TRUE(log.WaitForCount(2));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"r:tick:1", "r:tick:2"}));
}

TEST_F(TimerTest, AddingTheSameIdReplacesTheTimer) {
    looper->AddTimer(&recorder, 7, kHour, true);
    looper->AddTimer(&recorder, 7, 0, true);
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_FALSE(looper->RemoveTimer(&recorder, 7)); // the hour-long one went with it
    // The same id on another handler is another timer.
    looper->AddTimer(&recorder, 8, kHour, true);
    // A null handler stands for the looper itself, so this does not replace the recorder's timer
    // 8, which the last line still finds.
    looper->AddTimer(nullptr, 8, 0, true);
    ASSERT_TRUE(log.WaitForCount(2));
    EXPECT_EQ(log.Entries()[1], "looper:tick:8");
    EXPECT_TRUE(looper->RemoveTimer(&recorder, 8));
}

TEST_F(TimerTest, ARemovedTimerNeverFires) {
    looper->AddTimer(&recorder, 1, 10 * kMillisecond, true);
    EXPECT_TRUE(looper->RemoveTimer(&recorder, 1));
    EXPECT_FALSE(looper->RemoveTimer(&recorder, 1));
    looper->AddTimer(&recorder, 2, 30 * kMillisecond, true); // due after the removed one
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"r:tick:2"});
}

TEST_F(TimerTest, TimersGoWithTheirHandler) {
    Recorder other("other", &log);
    looper->AddHandler(&other);
    // An hour is too long to expire here, so the failed removal below can only mean that the timer
    // left with its handler.
    looper->AddTimer(&other, 1, kHour, true);
    looper->Lock();
    looper->RemoveHandler(&other);
    looper->Unlock();
    EXPECT_FALSE(looper->RemoveTimer(&other, 1));

    // A handler destroyed while its timer is pending never gets the tick.
    auto* doomed = new Recorder("doomed", &log);
    looper->AddHandler(doomed);
    // The lock is held from adding the timer, which is due at once, until the delete. Without it
    // the looper could deliver a tick first.
    looper->Lock();
    looper->AddTimer(doomed, 1, 0, false);
    looper->AddTimer(&recorder, 2, 5 * kMillisecond, true);
    delete doomed;
    looper->Unlock();
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"r:tick:2"});
}

TEST_F(TimerTest, ATimerThatIsAlwaysDueDoesNotStarveThePort) {
    // With a period of one microsecond, the next tick is practically always due by the time the
    // last one is handled.
    looper->AddTimer(&recorder, 1, 1, false);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(looper->PostMessage(i, &recorder), OK);
    // Waits for the last message by name, because ticks mixed into the log make a count
    // meaningless.
    EXPECT_TRUE(log.WaitForEntry("r:19"));
    looper->RemoveTimer(&recorder, 1);
}
