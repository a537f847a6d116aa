/*
 * Checks a looper's contract: delivery order, refused targets, full ports, quitting, locking and
 * the identity of its thread. Handlers run on the looper's thread and report through a Log or
 * Signal, which the test thread waits for before it compares results. Loopers are created with new
 * because Quit deletes them. A handler living on the test's stack is taken out under the lock
 * before Quit, while handlers passed to Own go with their looper.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <functional>
#include <thread>

#include "LooperTestSupport.h"
#include "core/Messenger.h"
#include "core/Time.h"

using namespace os;
using namespace coretest;

namespace {

// Runs `action` on the looper's thread when it receives any message.
class ActionHandler : public Handler {
public:
    // What the action captures by reference must outlive its last delivery, since it is used from
    // the looper's thread.
    explicit ActionHandler(std::function<void(Message*)> action) : action(std::move(action)) {}
    void HandleMessage(Message* message) override { action(message); }

private:
    std::function<void(Message*)> action;
};

// Holds the looper's thread inside a message until released; then quits it if asked to.
class Gate : public Handler {
public:
    Gate(Signal* entered, Signal* released, bool quitAfterwards = false)
        : entered(entered), released(released), quitAfterwards(quitAfterwards) {}
    void HandleMessage(Message*) override {
        // Raised before the wait, so that a test which has seen `entered` knows the thread is held
        // here and takes nothing more from the port.
        entered->Raise();
        released->Wait();
        if (quitAfterwards)
            GetLooper()->Quit();
    }

private:
    Signal* entered;  // observer
    Signal* released; // observer
    bool quitAfterwards;
};

} // namespace

TEST(LooperTest, DeliversMessagesInPostingOrderToTheirTargets) {
    Log log;
    auto* looper = new TestLooper(&log, nullptr);
    Recorder first("first", &log), second("second", &log);
    looper->AddHandler(&first);
    looper->AddHandler(&second);
    looper->Run();
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        // The targets take turns, null meaning the looper itself: 0 gives "first:0", 1 "second:1",
        // 2 "looper:2". A separate queue per target would show up as a wrong order.
        Handler* target = i % 3 == 0   ? static_cast<Handler*>(&first)
                          : i % 3 == 1 ? static_cast<Handler*>(&second)
                                       : nullptr;
        ASSERT_EQ(looper->PostMessage(i, target), OK);
        expected.push_back((i % 3 == 0   ? "first:"
                            : i % 3 == 1 ? "second:"
                                         : "looper:") +
                           std::to_string(i));
    }
    ASSERT_TRUE(log.WaitForCount(expected.size()));
    EXPECT_EQ(log.Entries(), expected);
    // The loop is still running, so the handlers are removed under its lock. This has to come
    // before Quit, after which `looper` no longer points to anything.
    looper->Lock();
    looper->RemoveHandler(&first);
    looper->RemoveHandler(&second);
    looper->Unlock();
    looper->Quit();
}

TEST(LooperTest, RefusesATargetOfAnotherLooper) {
    Log log;
    auto* looper = new TestLooper(&log, nullptr);
    Recorder stray("stray", &log);
    // The handler was added to no looper at all, and the post itself is refused, before anything
    // runs.
    EXPECT_EQ(looper->PostMessage(1, &stray), E_BAD_HANDLER);
    looper->Quit();
}

TEST(LooperTest, AMessageToAHandlerDestroyedBeforeDeliveryIsDropped) {
    Log log;
    auto* looper = new TestLooper(&log, nullptr);
    // On the heap, so that the test can destroy it while its message is still queued.
    auto* doomed = new Recorder("doomed", &log);
    Recorder survivor("survivor", &log);
    looper->AddHandler(doomed);
    looper->AddHandler(&survivor);
    looper->Run();
    {
        LooperLock locked(looper); // the loop cannot deliver until the handler is gone
        ASSERT_EQ(looper->PostMessage(1, doomed), OK);
        ASSERT_EQ(looper->PostMessage(2, &survivor), OK);
        delete doomed;
    }
    // Message 2 was posted after message 1, so once it is logged, the first has already had its
    // turn and a delivery would stand before it.
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"survivor:2"});
    looper->Lock();
    looper->RemoveHandler(&survivor);
    looper->Unlock();
    looper->Quit();
}

TEST(LooperTest, AFullPortMakesOtherThreadsWaitUntilTheirTimeout) {
    Log log;
    auto* looper = new TestLooper(&log, nullptr, 2);
    Signal entered, released;
    Gate gate(&entered, &released);
    looper->AddHandler(&gate);
    looper->Run();
    // The gate takes message 0 out of the port and holds the thread, which leaves both places
    // free: 1 and 2 fill them and 3 finds no room.
    ASSERT_EQ(looper->PostMessage(0, &gate), OK);
    ASSERT_TRUE(entered.Wait());
    EXPECT_EQ(looper->PostMessage(1), OK);
    EXPECT_EQ(looper->PostMessage(2), OK);
    EXPECT_EQ(looper->PostMessage(3, nullptr, nullptr, 1000), E_TIMED_OUT);
    EXPECT_EQ(looper->PostMessage(3, nullptr, nullptr, 0), E_TIMED_OUT);

    // A poster without a timeout waits for room and gets in once the loop moves on.
    status_t waited = E_ERROR;
    // The result is the same whether this thread gets to the full port before the release or only
    // after it.
    std::thread poster([&] { waited = looper->PostMessage(4); });
    released.Raise();
    // The join also makes it safe to read `waited`, which the other thread writes.
    poster.join();
    EXPECT_EQ(waited, OK);
    ASSERT_TRUE(log.WaitForCount(3));
    // The refused message 3 left nothing in the queue, and 0 went to the gate, which does not log.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"looper:1", "looper:2", "looper:4"}));
    looper->Lock();
    looper->RemoveHandler(&gate);
    looper->Unlock();
    looper->Quit();
}

TEST(LooperTest, AFullPortFailsAtOnceOnTheLoopersOwnThread) {
    Log log;
    auto* looper = new TestLooper(&log, nullptr, 3);
    std::vector<status_t> results;
    Signal done;
    ActionHandler poster([&](Message*) {
        // Message 0 has left the port by now, so 10, 11 and 12 fill its three places. Waiting with
        // 13 would never end, as the only thread that could make room is this one.
        for (int i = 0; i < 4; ++i)
            results.push_back(looper->PostMessage(10 + i)); // no timeout: must not hang
        done.Raise();
    });
    looper->AddHandler(&poster);
    looper->Run();
    ASSERT_EQ(looper->PostMessage(0, &poster), OK);
    // `results` is filled on the looper's thread and may be read only after this.
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(results, (std::vector<status_t>{OK, OK, OK, E_WOULD_BLOCK}));
    ASSERT_TRUE(log.WaitForCount(3));
    looper->Lock();
    looper->RemoveHandler(&poster);
    looper->Unlock();
    looper->Quit();
}

TEST(LooperTest, QuitFromInsideEndsAfterTheCurrentMessageAndDeletesTheLooper) {
    Log log;
    Signal destroyed;
    auto* looper = new TestLooper(&log, &destroyed);
    // Owned by the looper, because the looper deletes itself and the test gets no chance to remove
    // the handler first.
    auto* quitter = looper->Own(std::make_unique<ActionHandler>([&](Message*) {
        log.Add("quit");
        looper->Quit();
    }));
    looper->Run();
    {
        // Holds delivery back until all three are queued, so that message 3 is surely waiting when
        // the quit comes.
        LooperLock locked(looper);
        ASSERT_EQ(looper->PostMessage(1), OK);
        ASSERT_EQ(looper->PostMessage(2, quitter), OK);
        ASSERT_EQ(looper->PostMessage(3), OK); // after the Quit: never delivered
    }
    // Until the looper is gone its thread may still use `log`, so this comes before the comparison
    // and before the locals go.
    ASSERT_TRUE(destroyed.Wait());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"looper:1", "quit"}));
}

TEST(LooperTest, QuitFromOutsideReturnsOnceTheLooperIsGone) {
    Log log;
    Signal destroyed;
    auto* looper = new TestLooper(&log, &destroyed);
    looper->Run();
    ASSERT_EQ(looper->PostMessage(1), OK);
    looper->Quit();
    // Checked without waiting: the deletion must be over by the time Quit returns. Whether message
    // 1 was still delivered is left open.
    EXPECT_TRUE(destroyed.IsRaised());
}

TEST(LooperTest, QuitDeletesALooperThatNeverRan) {
    Log log;
    Signal destroyed;
    auto* looper = new TestLooper(&log, &destroyed);
    ASSERT_EQ(looper->PostMessage(1), OK); // queued, then dropped with the looper
    // There is no thread here to end the loop and delete the looper, so Quit has to do it in the
    // calling thread.
    looper->Quit();
    EXPECT_TRUE(destroyed.IsRaised());
    EXPECT_TRUE(log.Entries().empty());
}

TEST(LooperTest, PostersWaitingWhenTheLoopEndsAreRefused) {
    Log log;
    Signal destroyed;
    auto* looper = new TestLooper(&log, &destroyed, 1);
    Signal entered, released;
    Gate* gate = looper->Own(std::make_unique<Gate>(&entered, &released, true));
    looper->Run();
    ASSERT_EQ(looper->PostMessage(0, gate), OK);
    ASSERT_TRUE(entered.Wait());
    ASSERT_EQ(looper->PostMessage(1), OK); // fills the port
    // The looper is deleted while the other thread may still be sending, so that thread goes
    // through a Messenger instead of the bare pointer.
    Messenger messenger(looper);
    // Starts as OK so that the refusal expected below can only come from the send.
    status_t waited = OK;
    std::thread poster([&] { waited = messenger.SendMessage(Message(2)); });
    released.Raise(); // the gate quits, and the looper destroys it
    poster.join();
    // Holds both for a poster already waiting for room and for one that comes after the end.
    EXPECT_EQ(waited, E_BAD_HANDLER);
    ASSERT_TRUE(destroyed.Wait());
    EXPECT_EQ(messenger.SendMessage(3), E_BAD_HANDLER);
    // Message 1 was still in the port when the gate quit, and was dropped.
    EXPECT_TRUE(log.Entries().empty());
}

TEST(LooperTest, LockIsRecursiveAndOwnedByOneThread) {
    Log log;
    auto* looper = new TestLooper(&log, nullptr);
    EXPECT_FALSE(looper->IsLocked());
    looper->Lock();
    looper->Lock();
    EXPECT_TRUE(looper->IsLocked());
    // Starts true, so the expectation below fails unless the other thread really got false:
    // IsLocked answers for the thread that asks.
    bool lockedElsewhere = true;
    std::thread([&] { lockedElsewhere = looper->IsLocked(); }).join();
    EXPECT_FALSE(lockedElsewhere);
    looper->Unlock();
    // Two Locks need two Unlocks; after the first the thread still holds it.
    EXPECT_TRUE(looper->IsLocked());
    looper->Unlock();
    EXPECT_FALSE(looper->IsLocked());
    looper->Quit();
}

TEST(LooperTest, TheThreadCarriesTheLoopersNamePriorityAndIdentity) {
    Log log;
    // The name is longer than Linux allows for a thread, and the priority is negative so that it
    // maps to a higher nice value, which needs no privilege.
    auto* looper = new Looper("a looper with a long name", -4);
    std::string threadName;
    int nice = 0;
    thread_id seenId = 0;
    bool current = false, onThread = false, locked = false;
    Signal done;
    ActionHandler probe([&](Message*) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        // On Linux a thread id given here yields the nice value of that one thread.
        nice = getpriority(PRIO_PROCESS, id_t(get_thread_id()));
        seenId = get_thread_id();
        current = Looper::GetCurrent() == looper;
        onThread = looper->IsOnLooperThread();
        // The handler takes no lock itself, so true means that the loop holds it during delivery.
        locked = looper->IsLocked();
        done.Raise();
    });
    looper->AddHandler(&probe);
    thread_id id = looper->Run();
    EXPECT_TRUE(looper->IsRunning());
    EXPECT_EQ(looper->GetThread(), id);
    ASSERT_EQ(looper->PostMessage(0, &probe), OK);
    ASSERT_TRUE(done.Wait());
    // Linux keeps 15 characters and a null, and "a looper with a" is exactly 15.
    EXPECT_EQ(threadName, "a looper with a");
    // The sign is turned round: priority -4 becomes nice 4.
    EXPECT_EQ(nice, 4);
    EXPECT_EQ(seenId, id);
    EXPECT_TRUE(current);
    EXPECT_TRUE(onThread);
    EXPECT_TRUE(locked);
    // Asked from the test's thread, which belongs to no looper.
    EXPECT_FALSE(looper->IsOnLooperThread());
    EXPECT_EQ(Looper::GetCurrent(), nullptr);
    looper->Lock();
    looper->RemoveHandler(&probe);
    looper->Unlock();
    looper->Quit();
}

TEST(LooperTest, AHandlerMovesBetweenLoopers) {
    Log log;
    auto* a = new TestLooper(&log, nullptr);
    auto* b = new TestLooper(&log, nullptr);
    {
        Recorder handler("h", &log);
        a->AddHandler(&handler);
        // Adding it to b also takes it out of a, with no RemoveHandler in between, so a refuses it
        // from here on.
        b->AddHandler(&handler);
        EXPECT_EQ(handler.GetLooper(), b);
        EXPECT_EQ(a->PostMessage(1, &handler), E_BAD_HANDLER);
        // Neither looper runs, so this message is still queued when the handler is destroyed at
        // the end of the block, ahead of both Quits.
        EXPECT_EQ(b->PostMessage(1, &handler), OK);
    } // its destructor takes it out of b
    a->Quit();
    b->Quit();
}
