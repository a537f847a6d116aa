// The record's writer thread: what is posted is read back whole and in each poster's order,
// also where the thread is not there (a forked child), and a quick launch, whose events are
// posted together after its start, still reads as it happened.
#include "launch/RecordWriter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/RunRecorder.h"

namespace {

RecordEvent Numbered(const std::string& poster, long long number) {
    RecordEvent event;
    event.run = "r-" + poster;
    event.list = "startup";
    event.key = poster;
    event.kind = RecordEventKind::Planned;
    event.value = number;
    return event;
}

// Each key's values in the order the record holds them.
std::map<std::string, std::vector<long long>> ValuesByKey(const std::vector<RecordEvent>& events) {
    std::map<std::string, std::vector<long long>> values;
    for (const RecordEvent& event : events)
        values[event.key.str()].push_back(event.value);
    return values;
}

std::vector<long long> Counting(long long count) {
    std::vector<long long> numbers(size_t(count), 0);
    for (long long i = 0; i < count; ++i)
        numbers[size_t(i)] = i;
    return numbers;
}

class RecordWriting : public testing::Test {
protected:
    TempHome home;
};

TEST_F(RecordWriting, WhatThreadsPostIsReadWholeAndInEachThreadsOrder) {
    constexpr int POSTERS = 4;
    constexpr long long EACH = 300; // single posts and batches of three, alternately
    std::vector<std::thread> posters;
    for (int poster = 0; poster < POSTERS; ++poster) {
        posters.emplace_back([poster] {
            std::string key = std::to_string(poster);
            for (long long i = 0; i < EACH;) {
                if (i % 2 == 0) {
                    PostRecord(Numbered(key, i++), StateFolder());
                    continue;
                }
                std::vector<RecordEvent> batch;
                for (int n = 0; n < 3 && i < EACH; ++n)
                    batch.push_back(Numbered(key, i++));
                PostRecords(std::move(batch), StateFolder());
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    // Read at once: the reading waits for what this process has posted.
    std::map<std::string, std::vector<long long>> values = ValuesByKey(ReadRecord());
    ASSERT_EQ(values.size(), size_t(POSTERS));
    for (const auto& [key, numbers] : values)
        EXPECT_EQ(numbers, Counting(EACH)) << "poster " << key;
}

TEST_F(RecordWriting, AForkedChildWritesAtOnceWithoutTheParentsThread) {
    PostRecord(Numbered("parent", 0), StateFolder()); // the parent's thread is running
    FlushRecord();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PostRecord(Numbered("child", 0), StateFolder());
        FlushRecord(); // must not wait for a thread that is not in this process
        _exit(0);      // no exit handlers: the event is written already, or lost
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    std::map<std::string, std::vector<long long>> values = ValuesByKey(ReadRecord());
    EXPECT_EQ(values["parent"], Counting(1));
    EXPECT_EQ(values["child"], Counting(1));
}

// A quick launch posts its run, its start and the run's end together after the spawn; a
// program that ends at once must still have its end after its start.
TEST_F(RecordWriting, AQuickLaunchReadsInTheOrderItHappened) {
    for (const char* program : {"/bin/true", "/bin/false", "/no/such/program"}) {
        ExitWaiter waiter;
        LaunchEntry entry{"Quick", program, ""};
        pid_t pid = StartQuickLaunch("3", entry, "test", waiter.Callback());
        ASSERT_GT(pid, 0) << program;
        ASSERT_TRUE(waiter.Wait(pid)) << program;
        std::vector<RecordEvent> events = ReadRecord();
        auto start = std::find_if(events.begin(), events.end(), [&](const RecordEvent& e) {
            return e.pid == pid && e.kind == RecordEventKind::Start;
        });
        ASSERT_NE(start, events.end()) << program;
        auto run = std::find_if(events.begin(), events.end(), [&](const RecordEvent& e) {
            return e.run == start->run && e.kind == RecordEventKind::Run;
        });
        auto end = std::find_if(events.begin(), events.end(), [&](const RecordEvent& e) {
            return e.run == start->run && e.pid == pid && e.kind != RecordEventKind::Start;
        });
        auto runEnd = std::find_if(events.begin(), events.end(), [&](const RecordEvent& e) {
            return e.run == start->run && e.kind == RecordEventKind::RunEnded;
        });
        EXPECT_LT(run, start) << program;
        EXPECT_LT(start, end) << program << ": the end is missing or before the start";
        EXPECT_LT(start, runEnd) << program;
        EXPECT_NE(runEnd, events.end()) << program;
    }
}

} // namespace
