#include "launch/RunRecorder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/Translation.h"
#include "launch/ActivationThreads.h"
#include "launch/ChildReaper.h"
#include "launch/CommandLine.h"
#include "launch/DesktopLauncher.h"
#include "launch/JournalStream.h"
#include "launch/RecordWriter.h"
#include "launch/Restarter.h"
#include "launch/ScopeMove.h"
#include "launch/ScopeName.h"

namespace {

constexpr int SHELL_CANNOT_EXECUTE = 126;
constexpr int SHELL_NOT_FOUND = 127;

// Why the shell could not run the program, as it would say it. The shell's own words are
// not captured: that would need the program's error output to pass through the Dock, and
// a program must not lose its output (or die of SIGPIPE) when the Dock ends before it.
std::string NotStartedText(const std::string& program, int status) {
    if (program.empty())
        return status == SHELL_NOT_FOUND ? os::Tr("the program path is empty")
                                         : os::Tr("cannot be executed");
    // Existence is tested before permission, since access with X_OK fails for a missing file too.
    // When both tests pass, the status decides: 127 then points to a command inside the program.
    if (access(program.c_str(), F_OK) != 0)
        return program + ": " + std::strerror(ENOENT);
    if (access(program.c_str(), X_OK) != 0)
        return program + ": " + std::strerror(EACCES);
    return program + (status == SHELL_NOT_FOUND ? os::Tr(": a command it runs was not found")
                                                : os::Tr(": cannot be executed"));
}

// What is started for the program and how the record shows it: its desktop entry's start
// while the entry is installed, else its stored path and parameter.
struct StartChoice {
    std::optional<LaunchRequest> request;            // none: the stored path and parameter
    std::optional<ApplicationBusAddress> activation; // tried before the request
    std::string shown;                               // the start's text in the record
    std::string problem;      // not empty: nothing can be started, for this reason
    pid_t activatedOwner = 0; // the record's pid of an activated start: the name's owner
};

StartChoice ChooseStart(const RecordedProgram& program) {
    StartChoice choice{std::nullopt, std::nullopt, program.commandLine.str(), "", 0};
    if (program.desktopId.empty())
        return choice;
    DesktopStartPlan plan = PlanDesktopStart(program.desktopId.str());
    switch (plan.outcome) {
    case DesktopStartPlan::Outcome::Start: {
        std::vector<std::string> words(plan.request.argv.begin(), plan.request.argv.end());
        choice.shown = ShellQuoteWords(words);
        if (!plan.request.workingFolder.empty())
            choice.shown.append(" ").append(
                os::TrFormat("(in %s)", plan.request.workingFolder.c_str()));
        choice.request = std::move(plan.request);
        choice.activation = plan.activation;
        break;
    }
    case DesktopStartPlan::Outcome::EntryGone:
        // Appended piece by piece: `" " + std::string&&` inserts at the front, which GCC 12's
        // -Wrestrict misreads at -O3 as an overlapping copy.
        choice.shown.append(" ").append(os::TrFormat("(desktop entry %s not started: %s; its "
                                                     "stored program started instead)",
                                                     program.desktopId.c_str(),
                                                     plan.problem.c_str()));
        break;
    case DesktopStartPlan::Outcome::CannotStart:
        choice.problem =
            os::TrFormat("could not start %s from its desktop entry %s: %s", program.name.c_str(),
                         program.desktopId.c_str(), plan.problem.c_str());
        break;
    }
    return choice;
}

// An activated application is no child of ours: its start has pid 0.
constexpr pid_t ACTIVATED = 0;

// Tries the activation: true when the application answered. Else the reason goes into what
// the record shows, before the Exec line's start (or into the problem, without one).
// `answer`: what the bus said to it.
bool Activated(StartChoice& choice, const ActivationAnswer& answer) {
    const ApplicationBusAddress& address = *choice.activation;
    if (answer.problem.empty()) {
        choice.shown = os::TrFormat("activated %s on the session bus", address.busName.c_str());
        return true;
    }
    std::string notActivated =
        os::TrFormat("%s not activated: %s", address.busName.c_str(), answer.problem.c_str());
    if (choice.request->argv.empty())
        choice.problem = notActivated + os::Tr("; its desktop entry has no Exec line");
    else
        choice.shown += " (" + notActivated + ")";
    return false;
}

// `answer`: the activation's, when it was waited for before.
pid_t StartChosen(StartChoice& choice, const RecordedProgram& program, ExitCallback onExit,
                  int journal, const EnvironmentSettings& settings,
                  const std::optional<ActivationAnswer>& answer = std::nullopt) {
    if (!choice.problem.empty())
        return -1;
    if (!choice.request && program.plan)
        return StartPlannedProgram(*program.plan, program.path, program.parameter,
                                   std::move(onExit), journal, settings);
    if (!choice.request)
        return StartEntryProgram(program.path, program.parameter, std::move(onExit), journal,
                                 settings);
    if (choice.activation) {
        ActivationAnswer got =
            answer ? *answer : ActivateApplication(*choice.activation, *choice.request);
        if (Activated(choice, got)) {
            // No child of ours: the record shows the owner, the caller has nothing to wait for.
            choice.activatedOwner = got.owner > 0 ? got.owner : 0;
            return ACTIVATED;
        }
    }
    if (!choice.problem.empty())
        return -1;
    choice.request->outputFd = journal;
    pid_t pid = StartLaunchRequest(*choice.request, std::move(onExit));
    if (pid < 0)
        choice.problem = os::TrFormat("could not start %s", choice.shown.c_str());
    return pid;
}

// This process's identity does not change while it runs; reading it from /proc at every
// quick launch would stand between the click and the start.
std::string OwnIdentity() {
    static std::mutex lock;
    static pid_t known = 0;
    static std::string identity;
    const pid_t self = getpid();
    std::lock_guard guard(lock);
    if (known != self || identity.empty()) {
        identity = ProcessIdentity(self);
        known = self;
    }
    return identity;
}

RecordedProgram WithoutParameter(RecordedProgram program) {
    program.parameter = os::String();
    program.commandLine = os::String();
    program.plan.reset();
    return program;
}

void MarkStartRecorded(EndMark& end) {
    std::lock_guard guard(end.lock);
    end.startRecorded = true;
    end.changed.notify_all();
}

// Starts what was chosen, its end to be recorded after its start; moves a child into a scope
// of its own. `answer`: as for StartChosen.
pid_t StartChoiceNow(const RecordedProgram& program, StartChoice& choice, ExitCallback onExit,
                     const std::shared_ptr<EndMark>& end, const EnvironmentSettings& settings,
                     const std::optional<ActivationAnswer>& answer) {
    int journal =
        program.journalIdentifier.empty() ? -1 : OpenJournalStream(program.journalIdentifier.str());
    // The end's event needs the program's names and path, not its parameter: a long list's
    // parameters are not held twice over while its programs run.
    auto recordExit = [program = WithoutParameter(program), onExit = std::move(onExit),
                       end](pid_t pid, const ChildExit& exit) {
        // A program that ends at once is reaped while its start is being written: its end
        // goes after it, or the record would read as if it had started after it ended.
        // (Called on the starting thread itself only for a child the kernel reaped, whose
        // end is not known and not written.)
        if (std::this_thread::get_id() != end->starter) {
            std::unique_lock guard(end->lock);
            end->changed.wait(guard, [&] { return end->startRecorded; });
        }
        if (exit.known)
            PostRecord(OutcomeEvent(program, pid, exit), program.recordFolder);
        {
            std::lock_guard guard(end->lock);
            end->recorded = true;
        }
        if (onExit)
            onExit(pid, exit);
        std::lock_guard guard(end->lock);
        end->handled = true;
        end->changed.notify_all();
    };
    pid_t pid = StartChosen(choice, program, std::move(recordExit), journal, settings, answer);
    // Handed to the reaper's thread, which the start has just woken: the scope mover's wake
    // is not paid for on the starter's (a click's) time.
    if (pid > 0)
        ChildReaper::Get().RunOnThread(
            [pid, application = ScopeApplicationId(program.desktopId.str(), program.path.str()),
             name = program.name.str()] { MoveIntoScope(pid, application, name); });
    if (journal >= 0)
        close(journal);
    return pid;
}

// An activation the bus has answered, on its own thread: the start goes on from there.
struct AnsweredActivation {
    StartChoice choice;
    ActivationAnswer answer;
};

pid_t StartAndRecord(const RecordedProgram& program, ExitCallback onExit,
                     std::shared_ptr<EndMark> end, const EnvironmentSettings& settings = {},
                     std::string* whyNotStarted = nullptr, std::vector<RecordEvent>* held = nullptr,
                     std::optional<AnsweredActivation> answered = std::nullopt);

// Whether this start's activation is answered on a thread of its own.
bool AnswersLater(const StartChoice& choice) {
    return choice.activation && choice.request && choice.problem.empty() &&
           GetActivationWait() == ActivationWait::OnItsOwnThread;
}

// Sends the activation from a thread of its own. The start is recorded now, as activating;
// the answer is recorded after it: the owner's pid, or the Exec line started in its place,
// or why nothing could be started. False, with `choice` and `onExit` as they were, when no
// thread can be had: the starter then waits for the answer itself.
bool HandOffActivation(const RecordedProgram& program, StartChoice& choice, ExitCallback& onExit,
                       std::shared_ptr<EndMark> end) {
    StartChoice handed = choice;
    auto exitCallback = std::make_shared<ExitCallback>(std::move(onExit));
    std::function<void()> wait = [program, handed = std::move(handed), exitCallback,
                                  end]() mutable {
        ActivationAnswer answer = ActivateApplication(*handed.activation, *handed.request);
        {
            // The start it answers is posted by the starter (with its run's other events,
            // when they are held) once the starter has gone on: that is soon.
            std::unique_lock guard(end->lock);
            end->changed.wait_for(guard,
                                  std::chrono::microseconds(ACTIVATION_DEADLINE_MICROSECONDS),
                                  [&] { return end->startRecorded; });
        }
        StartAndRecord(program, std::move(*exitCallback), nullptr, {}, nullptr, nullptr,
                       AnsweredActivation{std::move(handed), std::move(answer)});
    };
    if (!ActivationThreads::Get().Run(wait)) {
        onExit = std::move(*exitCallback);
        return false;
    }
    choice.shown =
        os::TrFormat("activating %s on the session bus", choice.activation->busName.c_str());
    return true;
}

// `held`: where the start's event waits to be posted with the run's others (its EndMark's
// startRecorded is then set by whoever posts them); nullptr posts it now. `answered`: the
// answer to an activation handed to its own thread, from where the start goes on.
pid_t StartAndRecord(const RecordedProgram& program, ExitCallback onExit,
                     std::shared_ptr<EndMark> end, const EnvironmentSettings& settings,
                     std::string* whyNotStarted, std::vector<RecordEvent>* held,
                     std::optional<AnsweredActivation> answered) {
    if (!end)
        end = std::make_shared<EndMark>();
    end->starter = std::this_thread::get_id();
    StartChoice choice = answered ? std::move(answered->choice) : ChooseStart(program);
    // A click's launch feedback goes into the request's environment, and so into an
    // activation's platform data, once: an answered activation's choice has it already.
    if (!answered && choice.request)
        choice.request->setEnvironment.insert(choice.request->setEnvironment.end(),
                                              settings.begin(), settings.end());
    pid_t pid = ACTIVATED;
    if (answered || !AnswersLater(choice) || !HandOffActivation(program, choice, onExit, end))
        pid = StartChoiceNow(program, choice, std::move(onExit), end, settings,
                             answered ? std::optional(answered->answer) : std::nullopt);
    RecordEvent event =
        ProgramEvent(program, RecordEventKind::Start, pid > 0 ? pid : choice.activatedOwner);
    event.text = choice.shown;
    if (pid < 0) {
        event.kind = RecordEventKind::NotStarted;
        event.value = -1;
        event.text = choice.problem.empty()
                         ? os::TrFormat("could not start %s", choice.shown.c_str())
                         : choice.problem;
        if (whyNotStarted)
            *whyNotStarted = event.text.str();
    }
    if (held) {
        held->push_back(std::move(event));
        return pid;
    }
    PostRecord(event, program.recordFolder);
    MarkStartRecorded(*end);
    return pid;
}

} // namespace

RecordEvent ProgramEvent(const RecordedProgram& program, RecordEventKind kind, pid_t pid) {
    RecordEvent event;
    event.run = program.run;
    event.list = program.list;
    event.key = program.key;
    event.name = program.name;
    event.kind = kind;
    event.pid = pid;
    return event;
}

// An unknown end is no failure, so it sets off no restart; a signal or a nonzero status is one,
// 126 and 127 included.
bool IsFailure(const ChildExit& exit) {
    return exit.known && (exit.signaled || (exit.exited && exit.status != 0));
}

// The value holds the exit status or, for a killed program, the signal number. Status 127 after
// 200000 microseconds gives NotStarted; the same status after 5000000 is an ordinary Exited.
RecordEvent OutcomeEvent(const RecordedProgram& program, pid_t pid, const ChildExit& exit) {
    RecordEvent event = ProgramEvent(program, RecordEventKind::Exited, pid);
    event.value = exit.status;
    if (exit.signaled) {
        event.kind = RecordEventKind::Killed;
        event.text = strsignal(exit.status);
    } else if ((exit.status == SHELL_CANNOT_EXECUTE || exit.status == SHELL_NOT_FOUND) &&
               exit.ranFor < FIRST_SECOND_MICROSECONDS) {
        event.kind = RecordEventKind::NotStarted;
        event.text = NotStartedText(program.path.str(), exit.status);
    }
    return event;
}

RunRecorder::RunRecorder(const char* list, const char* begunBy, Posting posting)
    : runId(NewRunId()), list(list), holding(posting == Posting::AtTheEnd) {
    RecordEvent event = Event(OwnIdentity(), "", RecordEventKind::Run);
    event.pid = getpid();
    event.text = begunBy;
    Record(std::move(event));
}

RunRecorder::~RunRecorder() {
    PostHeld(); // a program's end is never written before its start
}

void RunRecorder::Record(RecordEvent event) {
    if (holding)
        held.push_back(std::move(event));
    else
        PostRecord(std::move(event), folder);
}

void RunRecorder::PostHeld() {
    if (!holding)
        return;
    holding = false;
    // The reaper's thread, which the start has just woken, wakes the writer.
    PostRecords(std::move(held), folder, false);
    ChildReaper::Get().RunOnThread(WakeRecordWriter);
    held.clear();
    for (Started& program : started)
        MarkStartRecorded(*program.end);
    for (const std::shared_ptr<EndMark>& end : activated)
        MarkStartRecorded(*end);
}

RecordEvent RunRecorder::Event(const os::String& key, const os::String& name,
                               RecordEventKind kind) const {
    return ProgramEvent(
        RecordedProgram{
            .run = runId, .list = list, .key = key, .name = name, .recordFolder = folder},
        kind, 0);
}

pid_t RunRecorder::Start(const os::String& key, const LaunchEntry& entry, ExitCallback onExit,
                         bool restartOnFailure, const EnvironmentSettings& settings,
                         const EntryStart* prepared) {
    RecordedProgram program{
        .run = runId,
        .list = list,
        .key = key,
        .name = entry.name,
        .path = entry.path,
        .parameter = entry.parameter,
        .commandLine =
            prepared ? prepared->commandLine : BuildLaunchCommandLine(entry.path, entry.parameter),
        .journalIdentifier = prepared ? prepared->journalIdentifier
                                      : os::String(JournalIdentifier(entry.name.str())),
        .desktopId = entry.options.desktopId,
        .recordFolder = folder,
        .plan = prepared ? prepared->plan : nullptr};
    auto end = std::make_shared<EndMark>();
    if (restartOnFailure) {
        onExit = [program, onExit = std::move(onExit)](pid_t pid, const ChildExit& exit) {
            if (IsFailure(exit))
                Restarter::Get().ProgramFailed(program);
            if (onExit)
                onExit(pid, exit);
        };
    }
    lastStartProblem.clear();
    pid_t pid = StartAndRecord(program, std::move(onExit), end, settings, &lastStartProblem,
                               holding ? &held : nullptr);
    if (pid > 0)
        started.push_back(Started{WithoutParameter(std::move(program)), pid, end});
    else if (holding && pid == 0)
        activated.push_back(end); // its answer may be waiting for this start to be posted
    else if (holding)
        MarkStartRecorded(*end); // no reaper waits for it
    return pid;
}

void RunRecorder::RecordStillRunning() {
    for (Started& program : started) {
        bool recorded;
        {
            std::lock_guard guard(program.end->lock);
            recorded = program.end->recorded;
        }
        if (program.reported || recorded)
            continue;
        program.reported = true;
        Record(ProgramEvent(program.program, RecordEventKind::Running, program.pid));
    }
}

namespace {

// Whether the child has ended: it is waiting to be reaped (looked at without reaping it), or
// the reaper has reaped it already.
bool HasEnded(pid_t pid) {
    // Zeroed because waitid with WNOHANG also succeeds while the child still runs; si_pid then
    // stays 0 and differs from pid. WNOWAIT leaves the child for the reaper, and ECHILD means it
    // was reaped already.
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

} // namespace

bool RunRecorder::WaitForEndedPrograms(os::bigtime_t timeout) const {
    // One deadline for the whole list, so ten programs do not wait ten times the timeout.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
    for (const Started& program : started) {
        if (!HasEnded(program.pid))
            continue;
        std::unique_lock guard(program.end->lock);
        if (!program.end->changed.wait_until(guard, deadline, [&] { return program.end->handled; }))
            return false;
    }
    return true;
}

void RunRecorder::RecordWait(const os::String& key, const os::String& name, pid_t pid, bool met,
                             os::bigtime_t waitedMicroseconds, const char* why) {
    RecordEvent event =
        Event(key, name, met ? RecordEventKind::WaitMet : RecordEventKind::WaitTimedOut);
    event.pid = pid;
    event.value = waitedMicroseconds / 1000;
    if (why)
        event.text = why;
    Record(std::move(event));
}

void RunRecorder::RecordSkip(const os::String& key, const os::String& name, const char* reason) {
    RecordEvent event = Event(key, name, RecordEventKind::Skipped);
    event.text = reason;
    Record(std::move(event));
}

void RunRecorder::RecordPlanned(const os::String& key, const os::String& name) {
    Record(Event(key, name, RecordEventKind::Planned));
}

void RunRecorder::RecordEnd(bool finished) {
    RecordEvent event = Event("", "", RecordEventKind::RunEnded);
    event.pid = getpid();
    event.value = finished ? 1 : 0;
    Record(std::move(event));
    PostHeld();
}

pid_t StartRecordedProgram(const RecordedProgram& program, ExitCallback onExit) {
    return StartAndRecord(program, std::move(onExit), nullptr);
}

pid_t StartQuickLaunch(const os::String& key, const LaunchEntry& entry, const char* begunBy,
                       ExitCallback onExit, const EnvironmentSettings& settings,
                       std::string* whyNotStarted, const EntryStart* prepared) {
    // Its three events go to the writer together, after the start: the caller (a click)
    // waits for the spawn alone.
    RunRecorder run("quick", begunBy, RunRecorder::Posting::AtTheEnd);
    pid_t pid = run.Start(key, entry, std::move(onExit), false, settings, prepared);
    if (pid < 0 && whyNotStarted)
        *whyNotStarted = run.GetLastStartProblem();
    run.RecordEnd(true);
    return pid;
}
