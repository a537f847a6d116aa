// import-autostart: the desktop's autostart entries into the start-up list.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "cli/DesktopModule.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "core/Translation.h"

namespace {

// Names are not compared: an entry with the same path and parameter counts as present even if the
// user has renamed it.
bool InList(const std::vector<StoredEntry>& entries, const LaunchEntry& entry) {
    return std::any_of(entries.begin(), entries.end(), [&](const StoredEntry& present) {
        return present.Launch().path == entry.path && present.Launch().parameter == entry.parameter;
    });
}

void Report(const std::string& line) {
    PrintLine(ShownField(line));
}

// `written` empty: a dry run. A symbolic link of the user's own gives way to the override;
// the line names the file it led to, which is left as it is, so the user can link it again.
void ReportDisabling(const AutostartEntry& autostart, const std::string& written,
                     const std::string& linkTarget) {
    if (linkTarget.empty())
        Report(written.empty() ? os::TrFormat("would switch off %s", autostart.file.c_str())
                               : os::TrFormat("switched off with %s", written.c_str()));
    else if (written.empty())
        Report(os::TrFormat("would switch off %s, a symbolic link to %s, with an override in "
                            "the link's place (that file is left as it is)",
                            autostart.file.c_str(), linkTarget.c_str()));
    else
        Report(os::TrFormat("switched off with %s, which takes the place of a symbolic link to "
                            "%s (that file is left as it is)",
                            written.c_str(), linkTarget.c_str()));
}

std::string AddedLine(bool dryRun, size_t key, const std::string& what) {
    return dryRun ? os::TrFormat("would add key %zu: %s", key, what.c_str())
                  : os::TrFormat("added key %zu: %s", key, what.c_str());
}

void RefuseWhenFull(const std::vector<StoredEntry>& entries) {
    if (entries.size() >= size_t(MAX_LIST_ENTRIES))
        throw CliError(EXIT_REFUSED, os::Tr("the start-up list is full: only its first 1000 "
                                            "entries are read; nothing was imported"));
}

// Appends to `entries` the autostart entries not in it yet, each after a pause of its own
// delay, and says line by line what it adds and why, and why it leaves the others out.
std::vector<std::string> AppendAutostart(const AutostartScan& scan,
                                         std::vector<StoredEntry>& entries, bool dryRun) {
    std::vector<std::string> lines;
    for (const AutostartEntry& autostart : scan.entries) {
        const LaunchEntry& entry = autostart.application.entry;
        if (InList(entries, entry)) {
            lines.push_back(os::TrFormat("already in the list: %s", autostart.file.c_str()));
            continue;
        }
        if (autostart.delaySeconds > 0) {
            RefuseWhenFull(entries);
            std::string seconds = std::to_string(autostart.delaySeconds);
            lines.push_back(AddedLine(dryRun, entries.size(),
                                      os::TrFormat("a delay of %s seconds before %s "
                                                   "(X-GNOME-Autostart-Delay)",
                                                   seconds.c_str(), entry.name.c_str())));
            entries.emplace_back(LaunchEntry{PAUSE_ENTRY_NAME, "", seconds});
        }
        RefuseWhenFull(entries);
        lines.push_back(AddedLine(dryRun, entries.size(),
                                  os::TrFormat("%s (%s): %s", entry.name.c_str(),
                                               autostart.file.c_str(), autostart.reason.c_str())));
        entries.emplace_back(entry);
    }
    for (const SkippedAutostartEntry& skipped : scan.skipped)
        lines.push_back(
            os::TrFormat("skipped %s: %s", skipped.file.c_str(), skipped.reason.c_str()));
    return lines;
}

} // namespace

int ImportAutostartCommand(const CommandLineArgs& args) {
    const DesktopFunctions& desktop = DesktopModule();
    bool dryRun = args.Has("--dry-run");
    AutostartScan scan = desktop.scanAutostart();
    std::vector<std::string> lines;
    if (dryRun) {
        std::vector<StoredEntry> entries;
        for (const LaunchEntry& entry : LoadList(ListKind::Startup).entries)
            entries.emplace_back(entry);
        lines = AppendAutostart(scan, entries, true);
    } else {
        // Decided against the list as it is under the writers' lock.
        ChangeListOrRefuse(ListKind::Startup, args.Has("--force"),
                           [&](std::vector<StoredEntry>& entries) {
                               size_t before = entries.size();
                               lines = AppendAutostart(scan, entries, false);
                               return entries.size() != before;
                           });
    }
    for (const std::string& line : lines)
        Report(line);
    std::vector<const AutostartEntry*> toDisable;
    for (const AutostartEntry& autostart : scan.entries)
        toDisable.push_back(&autostart);
    if (!args.Has("--disable"))
        return 0;
    int failures = 0;
    for (const AutostartEntry* autostart : toDisable) {
        if (dryRun) {
            ReportDisabling(*autostart, "", autostart->linkTarget);
            continue;
        }
        DisableResult result = desktop.disableAutostart(*autostart);
        if (result.error.empty()) {
            ReportDisabling(*autostart, result.file, result.replacedLinkTo);
        } else {
            PrintLine("dawnrun: " + os::TrFormat("could not switch off %s: %s",
                                                 autostart->file.c_str(), result.error.c_str()),
                      stderr);
            ++failures;
        }
    }
    return failures ? EXIT_REFUSED : 0;
}
