/*
 * Queues failed programs for another start and carries the restarts out on one thread.
 * ProgramFailed() looks at the entry's recent restarts and either posts a giving-up event or
 * queues a due time, which Loop() sleeps towards. Restart() ties the new program's exit back to
 * ProgramFailed(), so repeated failures meet the same limit. One lock guards the queue, the
 * history and the stop flag, and is released while a program is started.
 */
#include "launch/Restarter.h"
#include "launch/RecordWriter.h"

#include <algorithm>

namespace {

// Restarts are counted per entry of a run's list: its list, key, name and command line.
std::string HistoryKey(const RecordedProgram& program) {
    // The run's id is left out, so an entry that fails in two runs of this process uses up one
    // shared limit.
    return program.list.str() + '\n' + program.key.str() + '\n' + program.name.str() + '\n' +
           program.commandLine.str();
}

} // namespace

Restarter& Restarter::Get() {
    static Restarter restarter(FIRST_RESTART_DELAY);
    return restarter;
}

Restarter::~Restarter() {
    // Stop() has released the lock before the join, as Loop() needs it to wake up and return.
    Stop();
    if (thread.joinable())
        thread.join();
}

Restarter::Clock::duration Restarter::DelayAfter(int earlierRestarts) const {
    // The clamp keeps the shift count within 0 to 3. With a first delay of 1 s, 0, 1 and 2 earlier
    // restarts give 1, 2 and 4 s.
    return firstDelay * (1 << std::clamp(earlierRestarts, 0, MAX_RESTARTS));
}

void Restarter::Stop() {
    std::lock_guard guard(lock);
    stopping = true;
    pending.clear();
    wake.notify_all();
}

void Restarter::ProgramFailed(const RecordedProgram& program) {
    std::lock_guard guard(lock);
    if (stopping)
        return;
    Clock::time_point now = Clock::now();
    std::vector<Clock::time_point>& restarts = history[HistoryKey(program)];
    // The times are due times. With restarts due at 1, 10 and 20 s, a failure at 61 s drops the
    // first (61 - 1 >= 60) and leaves two, so another is allowed, 4 s later.
    std::erase_if(restarts, [&](Clock::time_point at) { return now - at >= RESTART_WINDOW; });
    if (int(restarts.size()) >= MAX_RESTARTS) {
        RecordEvent event = ProgramEvent(program, RecordEventKind::Restarted);
        event.text = "given up: " + std::to_string(MAX_RESTARTS) + " restarts within " +
                     std::to_string(RESTART_WINDOW.count()) + " s";
        PostRecord(event, program.recordFolder);
        return;
    }
    Clock::time_point due = now + DelayAfter(int(restarts.size()));
    // Counted when scheduled, so a program that fails again before its restart is not
    // restarted twice over.
    restarts.push_back(due);
    // The size is taken after the push, so attempts count from 1; the history reads a Restarted
    // event without a positive value as giving up.
    pending.push_back(Pending{due, program, int(restarts.size())});
    if (!thread.joinable()) {
        try {
            thread = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            pending.clear(); // no thread to be had: no restarts
            return;
        }
    }
    wake.notify_all();
}

void Restarter::Loop() {
    std::unique_lock guard(lock);
    while (!stopping) {
        if (pending.empty()) {
            wake.wait(guard);
            continue;
        }
        auto next =
            std::min_element(pending.begin(), pending.end(),
                             [](const Pending& a, const Pending& b) { return a.due < b.due; });
        if (Clock::now() < next->due) {
            wake.wait_until(guard, next->due);
            continue;
        }
        // Taken out of the queue before the lock is released, since ProgramFailed() or Stop() may
        // change the queue during the start.
        Pending due = std::move(*next);
        pending.erase(next);
        guard.unlock();
        Restart(due.program, due.attempt);
        guard.lock();
    }
}

void Restarter::Restart(const RecordedProgram& program, int attempt) {
    RecordEvent event = ProgramEvent(program, RecordEventKind::Restarted);
    event.value = attempt;
    PostRecord(event, program.recordFolder);
    StartRecordedProgram(program, [this, program](pid_t, const ChildExit& exit) {
        if (IsFailure(exit))
            ProgramFailed(program);
    });
}
