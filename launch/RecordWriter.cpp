#include "launch/RecordWriter.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class RecordWriter {
public:
    // Never destroyed: the reaper's thread may post after the static objects are gone.
    static RecordWriter& Get() {
        static RecordWriter* writer = new RecordWriter;
        return *writer;
    }

    void Post(std::vector<RecordEvent> events, const os::String& folder, bool wakeNow) {
        for (RecordEvent& event : events) {
            if (event.time == 0)
                event.time = RecordTimeNow(); // when it happened, not when it is written
        }
        std::unique_lock guard(lock);
        if (!Queues()) {
            // No queue then, so writing at once keeps the order.
            guard.unlock();
            for (RecordEvent& event : events)
                AppendRecord(std::move(event), folder);
            return;
        }
        for (RecordEvent& event : events)
            pending.push_back(Pending{std::move(event), folder});
        posted += events.size();
        if (wakeNow)
            wake.notify_one();
    }

    void Wake() { wake.notify_one(); }

    void Flush() {
        std::unique_lock guard(lock);
        if (!StartedHere())
            return;
        const uint64_t target = posted;
        wake.notify_one(); // what was posted quietly is waited for now
        written.wait(guard, [&] { return done >= target || drained; });
    }

    // At exit: writes what is left, then ends the thread; later posts write at once.
    void Finish() {
        {
            std::lock_guard guard(lock);
            if (!StartedHere() || stopping)
                return;
            stopping = true;
            wake.notify_one();
        }
        thread.join();
    }

private:
    struct Pending {
        RecordEvent event;
        os::String folder;
    };

    // Whether a post goes through the thread, which the first post starts.
    bool Queues() {
        if (owner == 0 && !stopping)
            Start();
        return StartedHere() && !drained;
    }

    void Start() {
        try {
            thread = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            stopping = true; // none to be had: every post writes at once
            return;
        }
        owner = getpid();
        std::atexit([] { Get().Finish(); });
    }

    // A forked child has the queue's memory but not its thread.
    bool StartedHere() const { return owner != 0 && owner == getpid(); }

    void Loop() {
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return !pending.empty() || stopping; });
            if (pending.empty()) {
                drained = true; // stopping, and everything is written
                written.notify_all();
                return;
            }
            std::vector<Pending> batch;
            batch.swap(pending);
            guard.unlock();
            for (Pending& item : batch)
                AppendRecord(std::move(item.event), item.folder);
            guard.lock();
            done += batch.size();
            written.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake, written;
    std::vector<Pending> pending; // guarded by lock
    uint64_t posted = 0;          // guarded by lock
    uint64_t done = 0;            // guarded by lock
    bool stopping = false;        // guarded by lock
    bool drained = false;         // the thread has ended (guarded by lock)
    pid_t owner = 0;              // the process whose thread it is (guarded by lock)
    std::thread thread;
};

} // namespace

void PostRecord(RecordEvent event, const std::optional<os::String>& folder) {
    std::vector<RecordEvent> events;
    events.push_back(std::move(event));
    PostRecords(std::move(events), folder);
}

void PostRecords(std::vector<RecordEvent> events, const std::optional<os::String>& folder,
                 bool wake) {
    if (folder && !events.empty())
        RecordWriter::Get().Post(std::move(events), *folder, wake);
}

void WakeRecordWriter() {
    RecordWriter::Get().Wake();
}

void FlushRecord() {
    RecordWriter::Get().Flush();
}
