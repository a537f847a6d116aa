// import-autostart: the desktop's autostart entries into the start-up list.
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/DesktopModule.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "core/Translation.h"

namespace {

bool InList(const std::vector<LaunchEntry>& entries, const LaunchEntry& entry) {
    return std::any_of(entries.begin(), entries.end(), [&](const LaunchEntry& present) {
        return present.path == entry.path && present.parameter == entry.parameter;
    });
}

void Report(const std::string& line) {
    PrintLine(ShownField(line));
}

} // namespace

int ImportAutostartCommand(const CommandLineArgs& args) {
    const DesktopFunctions& desktop = DesktopModule();
    bool dryRun = args.Has("--dry-run");
    LoadedList list = LoadList(ListKind::Startup);
    AutostartScan scan = desktop.scanAutostart();
    std::vector<LaunchEntry> entries = list.entries;
    std::vector<const AutostartEntry*> toDisable;
    for (const AutostartEntry& autostart : scan.entries) {
        const LaunchEntry& entry = autostart.application.entry;
        toDisable.push_back(&autostart);
        if (InList(entries, entry)) {
            Report(os::TrFormat("already in the list: %s", autostart.file.c_str()));
            continue;
        }
        if (entries.size() >= size_t(MAX_LIST_ENTRIES))
            throw CliError(EXIT_REFUSED, os::Tr("the start-up list is full: only its first 1000 "
                                                "entries are read; nothing was imported"));
        if (dryRun)
            Report(os::TrFormat("would add key %zu: %s (%s)", entries.size(), entry.name.c_str(),
                                autostart.file.c_str()));
        else
            Report(os::TrFormat("added key %zu: %s (%s)", entries.size(), entry.name.c_str(),
                                autostart.file.c_str()));
        entries.push_back(entry);
    }
    for (const SkippedAutostartEntry& skipped : scan.skipped)
        Report(os::TrFormat("skipped %s: %s", skipped.file.c_str(), skipped.reason.c_str()));
    if (!dryRun && entries.size() != list.entries.size())
        SaveEditedList(list, entries, args.Has("--force"));
    if (!args.Has("--disable"))
        return 0;
    int failures = 0;
    for (const AutostartEntry* autostart : toDisable) {
        if (dryRun) {
            Report(os::TrFormat("would switch off %s", autostart->file.c_str()));
            continue;
        }
        DisableResult result = desktop.disableAutostart(*autostart);
        if (result.error.empty()) {
            Report(os::TrFormat("switched off with %s", result.file.c_str()));
        } else {
            PrintLine("dawnrun: " + os::TrFormat("could not switch off %s: %s",
                                                 autostart->file.c_str(), result.error.c_str()),
                      stderr);
            ++failures;
        }
    }
    return failures ? EXIT_REFUSED : 0;
}
