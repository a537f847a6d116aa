// dock: the Dock program. It shows the strip, loads the plug-ins and then waits, on one
// thread, for SIGINT, SIGTERM or the loss of the display; everything else runs on the
// loopers' threads.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "accessibility/AccessibilityBridge.h"
#include "core/EndSignals.h"
#include "core/Log.h"
#include "core/Translation.h"
#include "dock/DockBusService.h"
#include "dock/DockHost.h"
#include "dock/DockLock.h"
#include "dock/DockOptions.h"
#include "gui/Desktop.h"

namespace {

// Why the display went away, handed from the display's thread to the main thread.
struct DisplayLoss {
    int eventFd = -1;
    std::mutex lock;
    std::string reason; // guarded by lock
};

// Flushes what was printed and ends at once: threads the plug-ins started (a start-up run
// in the middle of a pause, an editor window) must not hold the Dock up, and the programs
// they started are not ours to stop. What the plug-ins must write they write as they
// withdraw, before this.
[[noreturn]] void End(int status) {
    std::fflush(nullptr);
    _exit(status);
}

// A message for the person who started the Dock, in their language. The lines the Dock
// prints on stdout ("dock: loaded ...", "dock: display: ...") stay in English: scripts read
// them.
void Say(const std::string& text) {
    os::Log(os::LogLevel::Error, "dock", "%s", text.c_str());
}

// The name a Dock claims on its X display (as <name>_S<screen>), and the key of the lock
// file a headless Dock takes instead.
constexpr const char* DOCK_SELECTION = "_DAWNRUN_DOCK";
constexpr const char* HEADLESS_LOCK_KEY = "headless";
// How long the plug-ins' windows have to handle what they were sent when the Dock ends, and
// how long the plug-ins have for all of it, their withdrawal included.
constexpr int64_t WINDOWS_IDLE_DEADLINE_MICROSECONDS = 5 * 1000000;
constexpr std::chrono::seconds SHUTDOWN_DEADLINE{15};
// How long the Dock waits for the bus daemon to give it its name before it says it is up.
constexpr int64_t BUS_NAME_DEADLINE = 5 * 1000000;

// Claims the display for this Dock, before any plug-in is loaded, so that a second Dock
// never runs a start-up list again. The claim lasts as long as the process (the selection
// goes with the display connection, the lock with `lock`). Returns false having said why.
bool ClaimDisplay(os::DisplayBackend& display, const std::string& description,
                  std::unique_ptr<DockLock>* lock) {
    os::String why;
    os::status_t claimed = display.ClaimDisplayName(DOCK_SELECTION, &why);
    if (claimed == os::OK)
        return true;
    if (claimed == os::E_EXISTS) {
        Say(os::TrFormat("a Dock runs already on %s (%s); ending", description.c_str(),
                         why.c_str()));
        return false;
    }
    if (claimed != os::E_NOT_SUPPORTED) {
        Say(os::TrFormat("cannot claim %s: %s", description.c_str(), why.c_str()));
        return false;
    }
    // Displays without names of their own are claimed by a lock file: a headless Dock by
    // one per user, a Wayland one by one per compositor socket (WaylandDockLockKey).
    std::string socket = display.GetSocketName().str();
    std::string key = socket.empty() ? HEADLESS_LOCK_KEY : WaylandDockLockKey(socket);
    std::string reason;
    switch (DockLock::Take(key, lock, &reason)) {
    case DockLock::Result::Held:
        return true;
    case DockLock::Result::TakenByAnother:
        if (socket.empty())
            Say(os::TrFormat("a headless Dock of this user runs already (%s); ending",
                             reason.c_str()));
        else
            Say(os::TrFormat("a Dock runs already on %s (%s); ending", description.c_str(),
                             reason.c_str()));
        return false;
    case DockLock::Result::Failed:
        break;
    }
    Say(os::TrFormat("cannot take the lock of the headless Dock: %s", reason.c_str()));
    return false;
}

// Opens the display, claims it and starts the window system on it with its loss reported
// to `loss`. Returns false having said why.
bool OpenDesktop(os::DisplayChoice choice, DisplayLoss* loss, std::unique_ptr<DockLock>* lock,
                 std::string* description) {
    std::unique_ptr<os::DisplayBackend> display;
    try {
        os::String name;
        display = os::OpenDisplay(choice, &name);
        *description = name.str();
    } catch (const std::exception& e) {
        Say(os::TrFormat("cannot open the display: %s (--headless runs without one)", e.what()));
        return false;
    }
    if (!ClaimDisplay(*display, *description, lock))
        return false;
    auto onLost = [loss](const os::String& why) {
        {
            std::lock_guard<std::mutex> hold(loss->lock);
            loss->reason = why.str();
        }
        uint64_t one = 1;
        ssize_t written = write(loss->eventFd, &one, sizeof(one));
        (void)written; // a full counter already says the same
    };
    try {
        os::Desktop::Initialize(std::move(display), onLost);
        // The Dock follows the desktop's colours on every display, a headless one too
        // (where the window system alone would not).
        os::Desktop::Get().FollowDesktopColours();
    } catch (const std::system_error&) {
        throw; // no thread for the display's events: said as such by the caller
    } catch (const std::exception& e) {
        Say(os::TrFormat("cannot open the display: %s", e.what()));
        return false;
    }
    return true;
}

int LoadPlugins(DockHost& host, const DockOptions& options) {
    std::vector<std::string> files = options.plugins;
    if (files.empty())
        files = FindPluginFiles(DefaultPluginFolder());
    int loaded = 0;
    for (const std::string& file : files) {
        std::string error;
        if (!host.Load(file, &error)) {
            os::Log(os::LogLevel::Error, "dock", "%s: %s", file.c_str(), error.c_str());
            continue;
        }
        ++loaded;
        if (!options.quiet) {
            std::printf("dock: loaded %s from %s\n", host.GetPlugins().back()->identifier.c_str(),
                        file.c_str());
            std::fflush(stdout);
        }
    }
    return loaded;
}

// Blocks until a signal or the loss of the display; returns the exit status.
int WaitForEnd(int signalFd, DisplayLoss& loss) {
    pollfd told = {signalFd, POLLIN, 0};
    pollfd lost = {loss.eventFd, POLLIN, 0};
    if (!os::WaitForEither(told, lost)) {
        Say(os::TrFormat("cannot wait for signals: %s",
                         std::generic_category().message(errno).c_str()));
        return 1;
    }
    if (lost.revents & POLLIN) {
        std::lock_guard<std::mutex> hold(loss.lock);
        Say(os::TrFormat("the display went away (%s); ending", loss.reason.c_str()));
        return 1;
    }
    signalfd_siginfo info{};
    ssize_t got = read(signalFd, &info, sizeof(info));
    (void)got;
    return 0;
}

// Takes the host apart, or ends the process with `status` if that does not end in time: a
// Dock that cannot end is worse than one whose plug-ins could not finish. Without a thread
// to keep the time, a host told to end (`displayLost` false) is taken apart all the same, as
// it always was; one whose display went away is left as it is.
void ShutDownWithin(DockHost& host, int status, bool displayLost) {
    struct Done {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false; // guarded by lock
    };
    auto done = std::make_shared<Done>();
    try {
        std::thread([done, status] {
            std::unique_lock guard(done->lock);
            if (!done->changed.wait_for(guard, SHUTDOWN_DEADLINE, [&] { return done->done; })) {
                Say(os::Tr("the plug-ins did not withdraw in time; ending"));
                End(status);
            }
        }).detach();
    } catch (const std::system_error&) {
        if (!displayLost)
            host.Shutdown();
        return;
    }
    host.Shutdown();
    // The plug-ins' own windows (an editor) handle what reached them before the end (a click
    // on "Add", the close a lost display asked for), with the saves it makes.
    os::Desktop::Get().WaitIdle(WINDOWS_IDLE_DEADLINE_MICROSECONDS);
    std::lock_guard guard(done->lock);
    done->done = true;
    done->changed.notify_all();
}

// The Dock on the session bus, with the plug-ins' state shown there; null, having said why,
// without a session bus: the Dock works without one.
std::unique_ptr<DockBusService> StartBusService(DockHost& host) {
    std::string why;
    std::string name = DockBusNameFor(*os::Desktop::Get().GetBackend());
    std::unique_ptr<DockBusService> bus = DockBusService::Start(name, host.GetApp(), &why);
    if (!bus) {
        Say(os::TrFormat("not on the session bus: %s", why.c_str()));
        return nullptr;
    }
    host.GetApp()->SetStateObserver(
        [service = bus.get()](const os::Message& state) { service->SetState(state); });
    return bus;
}

// A user at the limit of processes (RLIMIT_NPROC): the Dock cannot work, and a half-started
// one would look to the user like one that runs.
[[noreturn]] void EndWithoutThreads(const std::system_error& error) {
    if (error.code() == std::errc::resource_unavailable_try_again)
        Say(os::TrFormat("cannot start a thread (%s); ending", error.what()));
    else
        Say(os::TrFormat("%s; ending", error.what()));
    End(1);
}

// The strip's monitor, told to the window system; a name the display does not have is said
// and kept, so the strip moves there should that monitor appear.
void ChooseMonitor(const std::string& name) {
    if (name.empty())
        return;
    os::Desktop& desktop = os::Desktop::Get();
    std::vector<os::DisplayMonitor> monitors = desktop.GetMonitors();
    bool found =
        std::any_of(monitors.begin(), monitors.end(),
                    [&](const os::DisplayMonitor& monitor) { return monitor.name == name; });
    if (!found) {
        std::string names;
        for (const os::DisplayMonitor& monitor : monitors)
            names += (names.empty() ? "" : ", ") + monitor.name.str();
        Say(os::TrFormat("no monitor is called \"%s\" (there are: %s); the strip goes where "
                         "it goes without --monitor",
                         name.c_str(), names.c_str()));
    }
    desktop.SetHomeMonitor(name);
}

// The Dock from its display to its end, which ends the process; returns only when the
// display cannot be had (the status to end with). Throws std::system_error when a thread it
// needs cannot be started before the host exists.
int RunDock(const DockOptions& options, int signalFd, DisplayLoss& loss, const os::OwnLaunch& own) {
    std::unique_ptr<DockLock> dockLock;
    std::string display;
    if (!OpenDesktop(options.display, &loss, &dockLock, &display))
        return 1;

    ChooseMonitor(options.monitor);
    DockHost host(os::Desktop::Get().GetHomeMonitorFrame(), options.edge);
    std::unique_ptr<DockBusService> bus;
    std::unique_ptr<os::AccessibilityBridge> accessibility;
    // Ended here, not by unwinding: taking apart a host whose looper never ran would wait
    // for it for ever.
    try {
        if (LoadPlugins(host, options) == 0) {
            Say(os::Tr("no plug-in loaded; ending"));
            host.Shutdown();
            End(1);
        }
        // Before the looper runs, so that the plug-ins' first state reaches the bus.
        bus = StartBusService(host);
        // Screen readers know the Dock by the plug-in it is shipped for. Without a session
        // bus the line above has said so already.
        accessibility = os::AccessibilityBridge::Start("Dawnrun");
        // The strip and the plug-ins' views are on screen before the Dock says it is up, so
        // a script that waits for the line can look at them at once.
        host.Run();
        host.WaitIdle();
        os::Desktop::Get().WaitIdle();
        // The launcher that started the Dock stops its feedback once the strip is there.
        if (host.GetWindow())
            os::Desktop::Get().GetBackend()->CompleteOwnLaunch(own, host.GetWindow()->GetSurface());
        os::Desktop::Get().GetBackend()->Sync();
        if (host.GetApp()->MissedAThread())
            EndWithoutThreads(std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again), "a plug-in's"));
    } catch (const std::system_error& error) {
        EndWithoutThreads(error);
    }
    // A script that waits for the line below can call the Dock over the bus at once.
    if (bus)
        bus->WaitForName(BUS_NAME_DEADLINE);
    if (!options.quiet) {
        std::printf("dock: display: %s\n", display.c_str());
        std::fflush(stdout);
    }

    int status = WaitForEnd(signalFd, loss);
    // No command reaches the host while it is taken apart, and no state the service.
    host.GetApp()->SetStateObserver(nullptr);
    bus.reset();
    accessibility.reset(); // no window is read while the host is taken apart
    // Also when the display went away: the plug-ins withdraw as they do when told to end, so
    // what they still have to write (the record of their runs) is written. The windows'
    // threads live on without a display: nothing of the withdrawal waits for the server.
    ShutDownWithin(host, status, status != 0);
    End(status); // never returns
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that the signals arrive only through the signalfd below.
    const sigset_t endSignals = os::BlockEndSignals();
    os::UseUserLanguage();
    // No program the Dock starts may take the launch that started the Dock for its own.
    const os::OwnLaunch own = os::TakeOwnLaunch();

    std::string error;
    std::optional<DockOptions> options = ParseDockOptions(argc, argv, &error);
    if (!options) {
        Say(os::TrFormat("%s (see dawnrun-dock --help)", error.c_str()));
        return 2;
    }
    if (options->help) {
        std::fputs(DockUsage(DefaultPluginFolder()).c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("dawnrun-dock %s\n", DOCK_VERSION);
        return 0;
    }

    int signalFd = signalfd(-1, &endSignals, SFD_CLOEXEC);
    DisplayLoss loss;
    loss.eventFd = eventfd(0, EFD_CLOEXEC);
    if (signalFd < 0 || loss.eventFd < 0) {
        Say(os::TrFormat("cannot wait for signals: %s",
                         std::generic_category().message(errno).c_str()));
        return 1;
    }

    try {
        End(RunDock(*options, signalFd, loss, own));
    } catch (const std::system_error& error) {
        EndWithoutThreads(error);
    }
}
