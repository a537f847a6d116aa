/*
 * Checks how messages find their target: through a messenger, which must notice when its handler
 * or looper is gone, and through an invoker, which sends a copy of a stored message. The fixture
 * runs a looper on its own thread with one FieldRecorder attached. A send returns its status at
 * once, while delivery happens later on the looper's thread, so tests wait on the shared log
 * before reading its entries. The last test needs no looper and covers the handler tokens behind
 * this lookup.
 */
#include <gtest/gtest.h>

#include "LooperTestSupport.h"
#include "core/Invoker.h"
#include "core/Messenger.h"

using namespace os;
using namespace coretest;

namespace {

// Logs the code and the "extra" string field of each message.
class FieldRecorder : public Handler {
public:
    explicit FieldRecorder(Log* log) : log(log) {}
    void HandleMessage(Message* message) override {
        // A missing field leaves the output alone, so "-" stays in the log entry when the message
        // has no "extra".
        String extra = "-";
        message->FindString("extra", &extra);
        log->Add(std::to_string(message->GetCode()) + ":" + extra.str() +
                 (message->ReplyHandler() == this ? ":reply-to-me" : ""));
    }

private:
    Log* log; // observer
};

class MessengerTest : public testing::Test {
protected:
    void SetUp() override {
        looper = new TestLooper(&log, nullptr);
        handler = new FieldRecorder(&log);
        looper->AddHandler(handler);
        looper->Run();
    }
    // The handler is deleted before Quit(), while the looper still exists and can be locked.
    void TearDown() override {
        DeleteHandler();
        looper->Quit();
    }
    // Holds the looper's lock so that its thread is not delivering to the handler during the
    // delete. After a test has called this itself, the call from TearDown() deletes null, which
    // does nothing.
    void DeleteHandler() {
        looper->Lock();
        delete handler;
        handler = nullptr;
        looper->Unlock();
    }

    Log log;
    TestLooper* looper = nullptr;
    FieldRecorder* handler = nullptr;
};

} // namespace

TEST_F(MessengerTest, SendsToALiveHandlerAndRefusesOnceItIsGone) {
    Messenger messenger(handler);
    EXPECT_TRUE(messenger.IsValid());
    EXPECT_EQ(messenger.GetTargetToken(), handler->GetToken());
    // The handler is passed as reply handler too, which is what produces the ":reply-to-me"
    // suffix.
    EXPECT_EQ(messenger.SendMessage(Message(5), handler), OK);
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.Entries()[0], "5:-:reply-to-me");

    // The token has to be read now, because DeleteHandler() sets `handler` to null.
    handler_token token = handler->GetToken();
    DeleteHandler();
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage(6), E_BAD_HANDLER);
    EXPECT_EQ(Messenger::FromToken(token).SendMessage(7), E_BAD_HANDLER);
}

TEST_F(MessengerTest, AMessengerFromATokenReachesTheHandler) {
    Messenger messenger = Messenger::FromToken(handler->GetToken(), looper->GetToken());
    EXPECT_EQ(messenger.SendMessage(4), OK);
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.Entries()[0], "4:-");
}

TEST_F(MessengerTest, AnExplicitLooperMustStillHoldTheHandler) {
    // Naming a looper binds the messenger to that pair. Removing the handler makes it invalid
    // although the handler is alive, and adding it back makes the same messenger work again.
    Messenger messenger(handler, looper);
    EXPECT_TRUE(messenger.IsValid());
    looper->Lock();
    looper->RemoveHandler(handler);
    looper->Unlock();
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage(1), E_BAD_HANDLER);
    looper->AddHandler(handler);
    EXPECT_EQ(messenger.SendMessage(2), OK);
    ASSERT_TRUE(log.WaitForCount(1));
    // The refused message 1 left no trace, so the first entry is message 2.
    EXPECT_EQ(log.Entries()[0], "2:-");
}

TEST_F(MessengerTest, AMessengerOutlivesItsLooper) {
    Signal destroyed;
    auto* other = new TestLooper(&log, &destroyed);
    other->Run();
    Messenger messenger(nullptr, other); // the looper itself
    EXPECT_TRUE(messenger.IsValid());
    other->Quit();
    // Uses IsRaised() and not Wait(), so Quit() must return only after the looper's destructor has
    // run.
    ASSERT_TRUE(destroyed.IsRaised());
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage(1), E_BAD_HANDLER);
    EXPECT_EQ(Messenger().SendMessage(1), E_BAD_HANDLER);
}

TEST_F(MessengerTest, AnInvokerSendsACopyWithTheExtraFields) {
    Invoker invoker(new Message(9), handler);
    invoker.GetMessage()->AddString("kept", "yes");
    Message extra;
    extra.AddString("extra", "added");
    EXPECT_EQ(invoker.Invoke(&extra), OK);
    EXPECT_EQ(invoker.Invoke(), OK);
    ASSERT_TRUE(log.WaitForCount(2));
    // The "-" in the second entry shows that the extra field went into the sent copy and did not
    // stay in the invoker's message.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"9:added", "9:-"}));
    EXPECT_FALSE(invoker.GetMessage()->CountNames() != 1); // the invoker's own stays as it was

    Message clash;
    clash.AddInt32("kept", 1);
    // "kept" already holds a string, so merging an int32 under that name fails and Invoke() passes
    // the error on.
    EXPECT_EQ(invoker.Invoke(&clash), E_BAD_TYPE);
}

TEST_F(MessengerTest, AnInvokerWithoutAMessageSendsNothing) {
    Invoker empty(nullptr, handler);
    // Having no message counts as success, whereas a message without a target is an error, as the
    // next invoker shows.
    EXPECT_EQ(empty.Invoke(), OK);

    Invoker retargeted(new Message(3));
    EXPECT_EQ(retargeted.Invoke(), E_BAD_HANDLER);
    retargeted.SetTarget(handler);
    EXPECT_EQ(retargeted.Invoke(), OK);
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"3:-"});
}

TEST(HandlerTest, TokensFindLiveHandlersOnlyAndAreNeverReused) {
    auto* first = new Handler("first");
    handler_token token = first->GetToken();
    EXPECT_EQ(Handler::FindByToken(token), first);
    delete first;
    EXPECT_EQ(Handler::FindByToken(token), nullptr);
    Handler second("second");
    EXPECT_NE(second.GetToken(), token);
    // Token 0 finds nothing even while `second` is alive.
    EXPECT_EQ(Handler::FindByToken(0), nullptr);
}
