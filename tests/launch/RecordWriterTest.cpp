// The record's writer thread: what is posted is read back whole and in each poster's order,
// also where the thread is not there (a forked child), and a quick launch, whose events are
// posted together after its start, still reads as it happened.
#include "launch/RecordWriter.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>
#include <tuple>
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
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's runtime may hold its own locks at the fork of a threaded
    // process, and its child then hangs in instrumented code before it reaches ours.
    GTEST_SKIP() << "a fork of a threaded process is not supported under the thread sanitizer";
#endif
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

// What a start's record says of it: the start's text and how its program ended.
struct StartOutcome {
    std::string text;
    RecordEventKind end = RecordEventKind::Start;
    long long value = 0;
    friend bool operator==(const StartOutcome&, const StartOutcome&) = default;
};

StartOutcome QuickLaunchOutcome(const LaunchEntry& entry, const EntryStart* prepared) {
    ExitWaiter waiter;
    pid_t pid = StartQuickLaunch("1", entry, "test", waiter.Callback(), {}, nullptr, prepared);
    EXPECT_GT(pid, 0) << entry.name.str();
    EXPECT_TRUE(waiter.Wait(pid)) << entry.name.str();
    StartOutcome outcome;
    for (const RecordEvent& event : ReadRecord()) {
        if (event.pid != pid)
            continue;
        if (event.kind == RecordEventKind::Start)
            outcome.text = event.text.str();
        else
            std::tie(outcome.end, outcome.value) = std::pair(event.kind, event.value);
    }
    return outcome;
}

// A start made ready when the list was read starts and records each kind of entry as a
// start that works it all out at the click; the desktop entry is still looked up at the
// start (the entry may have been installed or removed since the list was read).
TEST_F(RecordWriting, APreparedQuickLaunchStartsAndRecordsWhatAnUnpreparedOneDoes) {
    LaunchEntry fromDesktop{"From desktop", "/bin/sh", "-c 'exit 4'"};
    fromDesktop.options.desktopId = "org.example.NotInstalled.desktop";
    const LaunchEntry entries[] = {
        {"Plain words", "/bin/sh", "-c exit"}, // started directly
        {"Shell syntax", "/bin/sh", "-c 'exit 3'"},
        {"Missing", "/no/such/program", "--flag"}, // the shell's 127
        fromDesktop,
    };
    for (const LaunchEntry& entry : entries) {
        SCOPED_TRACE(entry.name.str());
        const EntryStart prepared = PrepareEntryStart(entry);
        StartOutcome unprepared = QuickLaunchOutcome(entry, nullptr);
        EXPECT_EQ(QuickLaunchOutcome(entry, &prepared), unprepared);
        EXPECT_NE(unprepared.end, RecordEventKind::Start) << "no end was recorded";
    }
    const EntryStart prepared = PrepareEntryStart(fromDesktop);
    EXPECT_NE(
        QuickLaunchOutcome(fromDesktop, &prepared).text.find(fromDesktop.options.desktopId.str()),
        std::string::npos);
}

// The record file's lines as another process reads them: without this process's flush.
std::vector<RecordEvent> ReadFileAsAnotherProcess(const std::string& path) {
    std::vector<RecordEvent> events;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (std::optional<RecordEvent> event = ParseRecordLine(line))
            events.push_back(*event);
    }
    return events;
}

// A quick launch leaves the writer asleep and has the reaper's thread wake it: what another
// process reads (`dawnrun status` beside the Dock) must still come, with no flush here.
TEST_F(RecordWriting, AQuickLaunchReachesTheFileWithoutAFlush) {
    PostRecord(Numbered("before", 0), StateFolder()); // the writer runs, and is asleep again
    FlushRecord();
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    inotify_add_watch(watch, home.State().c_str(), IN_MODIFY | IN_CREATE);
    LaunchEntry entry{"Sleeper", "/bin/sleep", "30"}; // running while the record is read
    pid_t pid = StartQuickLaunch("0", entry, "test");
    ASSERT_GT(pid, 0);
    auto written = [&] {
        std::vector<RecordEvent> events = ReadFileAsAnotherProcess(home.Record());
        return std::any_of(events.begin(), events.end(), [&](const RecordEvent& e) {
            return e.kind == RecordEventKind::RunEnded;
        });
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool arrived = written();
    while (!arrived && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{watch, POLLIN, 0};
        poll(&ready, 1,
             int(std::chrono::duration_cast<std::chrono::milliseconds>(
                     deadline - std::chrono::steady_clock::now())
                     .count()));
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
        arrived = written();
    }
    close(watch);
    kill(pid, SIGKILL);
    EXPECT_TRUE(arrived) << "the quick launch's events stayed queued";
}

} // namespace
