/*
 * Starts programs for the fault tests, gathers what they print or report, and finds out how they
 * ended. Each program goes through Spawn, which merges the environment changes and wires the
 * output descriptors. RunToEnd then collects output in files and WatchedProgram reads it from a
 * pipe, and both learn of the end through WaitForEnd. Output, start reports and process ends are
 * awaited in WaitReadable, and callers that wait repeatedly fix one end point first, so that the
 * rounds share a single deadline. Loaded plug-ins sit in a static map guarded by a mutex.
 */
#include "FaultSupport.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "core/Looper.h"
#include "core/Message.h"
#include "dock/DockPlugin.h"
#include "gui/View.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace faults {

namespace {

using Clock = std::chrono::steady_clock;

// The kernel makes the descriptor close-on-exec. It is -1 once the pid has been reaped, while a
// zombie can still be opened.
int OpenPidfd(pid_t pid) {
    return int(syscall(SYS_pidfd_open, pid, 0));
}

int MillisecondsLeft(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() < 0 ? 0 : int(left.count());
}

// The environment of this process with `changes` applied ("NAME=value" or "NAME").
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    // Keyed by name but holding the whole "NAME=value" text, so a change replaces the old entry
    // and no name appears twice.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        variables[text.substr(0, equals)] = text;
    }
    for (const std::string& change : changes) {
        size_t equals = change.find('=');
        // "DISPLAY" removes that variable, and removing an absent one does nothing. "A=b=c" sets A
        // to "b=c", since the first '=' splits.
        if (equals == std::string::npos)
            variables.erase(change);
        else
            variables[change.substr(0, equals)] = change;
    }
    std::vector<std::string> result;
    for (auto& [name, text] : variables)
        result.push_back(text);
    return result;
}

// The result points into `texts`, which must stay alive and unchanged while it is used. The
// closing null is how the called program finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns argv with these descriptors as its 1 and 2 (-1: keep ours). Returns the pid or -1.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& environment, int out,
            int err) {
    std::vector<std::string> env = ChangedEnvironment(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across the exec, while the close-on-exec originals vanish,
    // so the child holds only 1 and 2.
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid = -1;
    std::vector<char*> args = Pointers(argv), envp = Pointers(env);
    // args[0] is taken as a path, with no search of PATH. The call returns an error number rather
    // than setting errno, and pid is not to be relied on then, hence the reset.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Turns a raw wait status into a result: exit code 3 gives signaled false and status 3, death by
// SIGKILL gives signaled true and status 9. The output texts stay empty for the caller to fill.
Finished Decode(int raw) {
    Finished result;
    result.ended = true;
    result.signaled = WIFSIGNALED(raw);
    result.status = result.signaled ? WTERMSIG(raw) : WEXITSTATUS(raw);
    return result;
}

// Waits for the end of `pid` through its pidfd, then takes its status.
std::optional<Finished> WaitForEnd(pid_t pid, int pidfd, std::chrono::milliseconds deadline) {
    // A pidfd turns readable when the process ends, before anyone reaps it, so the waitpid below
    // does not block. At a timeout the child is left unreaped and remains the caller's to kill and
    // collect.
    if (!WaitReadable(pidfd, deadline))
        return std::nullopt;
    int raw = 0;
    if (waitpid(pid, &raw, 0) != pid)
        return std::nullopt;
    return Decode(raw);
}

// Stands in for the Dock's application looper: keeps each view the plug-in hands over.
class ViewCatcher : public os::Looper {
public:
    ViewCatcher() : os::Looper("faults_app") {}

    // Runs on the looper's thread while the test waits on its own, so the list is touched only
    // under the lock.
    void HandleMessage(os::Message* message) override {
        void* view = nullptr;
        if (message->GetCode() != os::DOCK_ADD_VIEW ||
            message->FindPointer("view", &view) != os::OK)
            return;
        std::lock_guard hold(lock);
        views.push_back(static_cast<os::View*>(view));
        arrived.notify_all();
    }

    // `count` starts at 1 and follows the order of arrival: 2 returns views[1]. The wait tests the
    // size, so a view that came before the call is found at once.
    os::View* WaitForView(size_t count) {
        std::unique_lock hold(lock);
        if (!arrived.wait_for(hold, 20s, [&] { return views.size() >= count; }))
            throw std::runtime_error("the plug-in handed over no view");
        return views[count - 1];
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<os::View*> views; // guarded by lock
};

struct LoadedPlugin {
    ViewCatcher* app = nullptr; // runs for the life of the process
    os::DockPlugin* plugin = nullptr;
    // Initialize calls made so far, and so the number of the newest view to wait for.
    size_t views = 0;
};

} // namespace

ScratchFolder::ScratchFolder() {
    // A writable array, because mkdtemp puts the chosen name in place of the X's.
    char pattern[] = "/tmp/dawnrun-faults-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overloads keep a file system error from throwing out of the destructor.
    std::error_code ignored;
    // A test may have made parts read-only; the owner can still remove them.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

HomeScope::HomeScope(const std::optional<std::string>& home) {
    // Copied into a string before HOME changes, since setenv may invalidate the pointer from
    // getenv. An unset HOME leaves `previous` empty, which makes the destructor unset it again.
    if (const char* old = getenv("HOME"))
        previous = old;
    if (home)
        setenv("HOME", home->c_str(), 1);
    else
        unsetenv("HOME");
}

HomeScope::~HomeScope() {
    if (previous)
        setenv("HOME", previous->c_str(), 1);
    else
        unsetenv("HOME");
}

// A file that cannot be opened gives an empty string, the same as an empty file. The /proc scans
// rely on this when a process vanishes under them.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode) {
    // The temporary stream is flushed and closed at the end of this statement. A script still open
    // for writing could not be executed. The chmod then sets the exact mode, whatever the umask.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

void WriteScript(const std::string& path, const std::string& body) {
    WriteBytes(path, "#!/bin/sh\n" + body + "\n", 0755);
}

// Nothing can be escaped inside single quotes, so each quote closes the word, adds \' and opens it
// again: it's becomes 'it'\''s'. Empty text becomes '', still one word.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

StartSignal::StartSignal(const std::string& folder) : path(folder + "/started") {
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    // The reading end comes first: opened non-blocking it succeeds without a writer, whereas
    // opening the writing end would block until a reader exists.
    readFd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    keepOpenFd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (readFd < 0 || keepOpenFd < 0)
        throw std::runtime_error("cannot open the FIFO");
}

StartSignal::~StartSignal() {
    close(readFd);
    close(keepOpenFd);
}

std::string StartSignal::ReportCommand() const {
    return "echo $$ >> " + ShellQuote(path);
}

std::vector<std::string> StartSignal::WaitLines(size_t count, std::chrono::milliseconds deadline) {
    std::vector<std::string> lines;
    // Fixed once, so lines that trickle in do not extend the wait.
    Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        size_t newline;
        // Takes no more than `count` lines. If 25 are there and 20 are wanted, five stay in
        // `pending` for the next call, as does an unfinished line.
        while (lines.size() < count && (newline = pending.find('\n')) != std::string::npos) {
            lines.push_back(pending.substr(0, newline));
            pending.erase(0, newline + 1);
        }
        if (lines.size() >= count ||
            !WaitReadable(readFd, std::chrono::milliseconds(MillisecondsLeft(end))))
            return lines;
        char buffer[4096];
        // The descriptor is non-blocking, so a read that finds nothing fails at once and the loop
        // goes back to waiting.
        ssize_t got = read(readFd, buffer, sizeof buffer);
        if (got > 0)
            pending.append(buffer, size_t(got));
    }
}

std::vector<pid_t> ChildrenOfThisProcess() {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    pid_t self = getpid();
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        // Keeps only the numeric names, which are processes; "self" or "." stops strtol before the
        // end.
        if (*end != '\0' || pid <= 0)
            continue;
        std::string stat = ReadBytes("/proc/" + std::string(entry->d_name) + "/stat");
        // The command name is in parentheses and may hold anything; the fields follow it.
        size_t close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        // For "12 (a) b) S 7 1" the last parenthesis is the one after b, so this reads state S and
        // parent 7. A process gone since the readdir has an empty stat and is passed over.
        if (close != std::string::npos &&
            sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == self)
            children.push_back(pid_t(pid));
    }
    closedir(proc);
    return children;
}

std::vector<pid_t> ZombieChildrenOfThisProcess() {
    std::vector<pid_t> zombies;
    for (pid_t child : ChildrenOfThisProcess()) {
        std::string stat = ReadBytes("/proc/" + std::to_string(child) + "/stat");
        size_t close = stat.rfind(')');
        // The state letter stands two places after the parenthesis, as in ") Z".
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')
            zombies.push_back(child);
    }
    return zombies;
}

// Only watches and never reaps: a zombie whose status nobody takes holds this up until the
// deadline. The time is shared by the whole list, so if the first pid uses 5 s of 20, the others
// have 15.
bool WaitUntilReaped(const std::vector<pid_t>& pids, std::chrono::milliseconds deadline) {
    Clock::time_point end = Clock::now() + deadline;
    for (pid_t pid : pids) {
        int pidfd = OpenPidfd(pid);
        if (pidfd < 0)
            continue; // already reaped
        // With no events asked for, poll reports only POLLHUP: the process has been reaped.
        pollfd reaped{pidfd, 0, 0};
        int ready = poll(&reaped, 1, MillisecondsLeft(end));
        close(pidfd);
        if (ready <= 0)
            return false;
    }
    return true;
}

int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        // The folder has one entry per thread; the test on the first character leaves out "." and
        // "..".
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// A signal that interrupts poll restarts it with only the time left. A hang-up counts as readable
// too, so the caller goes on to read and sees the end of the output.
bool WaitReadable(int fd, std::chrono::milliseconds deadline) {
    Clock::time_point end = Clock::now() + deadline;
    pollfd ready{fd, POLLIN, 0};
    int result;
    do {
        result = poll(&ready, 1, MillisecondsLeft(end));
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

Finished RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  std::chrono::milliseconds deadline) {
    // Files, unlike a pipe, cannot fill up and stall a program whose output nobody reads while it
    // runs.
    ScratchFolder output;
    std::string outPath = output.Path() + "/out", errPath = output.Path() + "/err";
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = Spawn(argv, environment, out, err);
    close(out);
    close(err);
    // A program that could not be started also comes back with `ended` false.
    if (pid < 0)
        return Finished{};
    int pidfd = OpenPidfd(pid);
    std::optional<Finished> finished = WaitForEnd(pid, pidfd, deadline);
    // After SIGKILL the blocking waitpid reaps the child, so that no zombie is left for later
    // tests to find.
    if (!finished) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        finished = Finished{};
    }
    close(pidfd);
    // Read after the end, when the output is complete, and before `output` deletes the folder. A
    // killed program's partial output is returned as well.
    finished->out = ReadBytes(outPath);
    finished->err = ReadBytes(errPath);
    return *finished;
}

WatchedProgram::WatchedProgram(const std::vector<std::string>& argv,
                               const std::vector<std::string>& environment,
                               const std::string& errFile)
    : errFile(errFile) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid = Spawn(argv, environment, pipeFds[1], err);
    // With our copy of the writing end open, reading would never reach the end of the output.
    close(pipeFds[1]);
    close(err);
    outFd = pipeFds[0];
    if (pid < 0)
        throw std::runtime_error("cannot start " + argv[0]);
    pidfd = OpenPidfd(pid);
}

WatchedProgram::~WatchedProgram() {
    // Once the status has been taken the pid may belong to another process, so it is signalled
    // only while unreaped.
    if (!finished) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(pidfd);
    close(outFd);
}

// Lines before the match are read and discarded, and the next wait starts after the matching line.
bool WatchedProgram::WaitForLine(const std::string& prefix, std::chrono::milliseconds deadline) {
    Clock::time_point end = Clock::now() + deadline;
    while (std::optional<std::string> line =
               WaitForAnyLine(std::chrono::milliseconds(MillisecondsLeft(end)))) {
        if (line->compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// Looks in `buffered` first, so a line that has already arrived is returned even with no time
// left. Text without a closing newline is not handed out as a line.
std::optional<std::string> WatchedProgram::WaitForAnyLine(std::chrono::milliseconds deadline) {
    Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        size_t newline = buffered.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered.substr(0, newline);
            buffered.erase(0, newline + 1);
            return line;
        }
        if (!WaitReadable(outFd, std::chrono::milliseconds(MillisecondsLeft(end))))
            return std::nullopt;
        char chunk[4096];
        ssize_t got = read(outFd, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        buffered.append(chunk, size_t(got));
    }
}

// A status can be taken only once, so it is kept and later calls return it again. After a timeout
// `finished` stays empty and the caller may wait again. `out` stays empty, as that output went
// through the pipe.
std::optional<Finished> WatchedProgram::Wait(std::chrono::milliseconds deadline) {
    if (!finished)
        finished = WaitForEnd(pid, pidfd, deadline);
    if (finished)
        finished->err = ReadBytes(errFile);
    return finished;
}

bool HavePlugin() {
    return access(DAWNRUN_PLUGIN_FILE, R_OK) == 0;
}

os::View* NewDawnrunView(const std::string& file) {
    static std::mutex lock;
    // Never destroyed: the Dock owns the plug-in objects and keeps them to its end, and so
    // does this stand-in, whatever becomes of their views.
    static auto* loaded = new std::map<std::string, LoadedPlugin>;
    std::lock_guard hold(lock);
    LoadedPlugin& entry = (*loaded)[file];
    if (!entry.plugin) {
        // RTLD_NOW resolves every function here, so a missing one is reported as a load error
        // instead of ending the process at its first call.
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            throw std::runtime_error(dlerror());
        auto init = reinterpret_cast<init_dock_plugin_t>(dlsym(module, "init_dock_plugin"));
        if (!init)
            throw std::runtime_error(file + " has no init_dock_plugin");
        entry.app = new ViewCatcher;
        // The looper has to run, and be known to the plug-in, before Initialize, because the view
        // arrives as a message to it.
        entry.app->Run();
        entry.plugin = init();
        entry.plugin->SetApp(entry.app);
        entry.plugin->SetPluginId(os::register_image(file));
    }
    entry.plugin->Initialize();
    // The first call waits for view 1, the second for view 2. The mutex is held throughout, so two
    // callers cannot get each other's view.
    return entry.app->WaitForView(++entry.views);
}

// Handled directly on the calling thread, without a looper's queue; key 3 sends code 10.
void QuickLaunch(os::View* view, int key) {
    os::Message command(7 + key);
    view->HandleMessage(&command);
}

} // namespace faults
