/*
 * Turns a start-up step into a wait that ends when a Wayland window appears whose app id names the
 * step's program. WatchForWindow opens a toplevel watch for the step and hands it to a
 * WaylandWindowWait. That wait learns the program's pid through Started, then compares the app ids
 * of new windows in Holds with the names of the program's processes and of the entry's file.
 * AppIdNamesProgram does the comparing on lower-cased forms of both sides.
 */
#include "plugin/WaylandWindowWatcher.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "display/wayland/WaylandToplevelWatch.h"
#include "launch/ProcessTree.h"
#include "launch/StartupRun.h"

namespace {

constexpr const char* DESKTOP_SUFFIX = ".desktop";

std::string Folded(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// What a name may be written as in an app id: itself and, for "panel.sh", "panel".
std::vector<std::string> NameForms(const std::string& name) {
    std::vector<std::string> forms{Folded(name)};
    size_t dot = name.rfind('.');
    // A leading dot is no extension: ".tool" keeps one form, as cutting it would leave an empty
    // one.
    if (dot != std::string::npos && dot > 0)
        forms.push_back(Folded(name.substr(0, dot)));
    return forms;
}

// What of an app id may name a program: all of it and, in reverse-domain form, its last part.
std::vector<std::string> AppIdForms(std::string appId) {
    // Strictly longer, so ".desktop" alone is not cut down to nothing.
    // "org.gnome.Nautilus.desktop" has 26 characters and keeps 18.
    if (appId.size() > std::char_traits<char>::length(DESKTOP_SUFFIX) &&
        Folded(appId).ends_with(DESKTOP_SUFFIX))
        appId.resize(appId.size() - std::char_traits<char>::length(DESKTOP_SUFFIX));
    std::vector<std::string> forms{Folded(appId)};
    size_t dot = appId.rfind('.');
    // An app id that ends in a dot gets no empty last part.
    if (dot != std::string::npos && dot + 1 < appId.size())
        forms.push_back(Folded(appId.substr(dot + 1)));
    return forms;
}

class WaylandWindowWait : public ReadinessCondition {
public:
    WaylandWindowWait(std::unique_ptr<os::wayland::WaylandToplevelWatch> watch,
                      std::string entryProgram)
        : watch(std::move(watch)), entryProgram(std::move(entryProgram)) {}

    void Started(pid_t pid) override { program = pid; }
    int GetFd() const override { return watch ? watch->GetFd() : -1; }
    bool Holds() override {
        // Once shown, the answer stays true and the watch is no longer asked; without a watch it
        // stays false.
        if (!watch || shown)
            return shown;
        std::vector<std::string> appIds = watch->TakeNewWindows();
        if (appIds.empty() || program <= 0)
            return false;
        // Read when a window appears, not at the start: by now a launcher script may have
        // started the program whose window it is.
        std::vector<std::string> names = NamesOfProcessesStartedBy(program);
        // The entry's own file name counts too, even when no running process carries it.
        names.push_back(entryProgram);
        shown = std::any_of(appIds.begin(), appIds.end(), [&](const std::string& appId) {
            return WaylandWindowWatcher::AppIdNamesProgram(appId, names);
        });
        return shown;
    }

private:
    std::unique_ptr<os::wayland::WaylandToplevelWatch> watch; // null: nothing to watch
    std::string entryProgram;                                 // the file name of the entry's path
    pid_t program = 0;
    bool shown = false;
};

} // namespace

std::unique_ptr<ReadinessCondition> WaylandWindowWatcher::WatchForWindow(const RunStep& step) {
    std::unique_ptr<os::wayland::WaylandToplevelWatch> watch;
    try {
        watch = std::make_unique<os::wayland::WaylandToplevelWatch>(socketName.c_str());
    } catch (const std::runtime_error& error) {
        // exchange returns the old value, so of all the waits this watcher makes only the first
        // that fails prints, whichever thread it is on.
        if (!toldWhyNot.exchange(true))
            fprintf(stderr, "Dawnrun: window waits last until their timeout: %s\n", error.what());
    }
    // The wait is made with a null watch as well: its GetFd is then -1 and Holds stays false.
    return std::make_unique<WaylandWindowWait>(std::move(watch), FileName(step.entry.path.str()));
}

bool WaylandWindowWatcher::AppIdNamesProgram(const std::string& appId,
                                             const std::vector<std::string>& names) {
    if (appId.empty())
        return false;
    std::vector<std::string> appIdForms = AppIdForms(appId);
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        for (const std::string& form : NameForms(name)) {
            if (std::find(appIdForms.begin(), appIdForms.end(), form) != appIdForms.end())
                return true;
        }
    }
    return false;
}
