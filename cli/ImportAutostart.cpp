// import-autostart: the desktop's autostart entries into the start-up list.
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "desktop/Autostart.h"

namespace {

bool InList(const std::vector<LaunchEntry>& entries, const LaunchEntry& entry) {
    return std::any_of(entries.begin(), entries.end(), [&](const LaunchEntry& present) {
        return present.path == entry.path && present.parameter == entry.parameter;
    });
}

void Report(const char* what, const std::string& detail) {
    printf("%s %s\n", what, TsvField(detail).c_str());
}

} // namespace

int ImportAutostartCommand(const Words& words) {
    CommandLineArgs args("import-autostart", words, {"--dry-run", "--disable", "--force"});
    args.RequireOperands(0, 0);
    bool dryRun = args.Has("--dry-run");
    LoadedList list = LoadList(ListKind::Startup);
    AutostartScan scan = ScanAutostart();
    std::vector<LaunchEntry> entries = list.entries;
    std::vector<const AutostartEntry*> toDisable;
    for (const AutostartEntry& autostart : scan.entries) {
        const LaunchEntry& entry = autostart.application.entry;
        toDisable.push_back(&autostart);
        if (InList(entries, entry)) {
            Report("already in the list:", autostart.file);
            continue;
        }
        if (entries.size() >= size_t(MAX_LIST_ENTRIES))
            throw CliError(EXIT_REFUSED, "the start-up list is full: only its first 1000 "
                                         "entries are read; nothing was imported");
        Report(dryRun ? "would add key" : "added key", std::to_string(entries.size()) + ": " +
                                                           entry.name.str() + " (" +
                                                           autostart.file + ")");
        entries.push_back(entry);
    }
    for (const SkippedAutostartEntry& skipped : scan.skipped)
        Report("skipped", skipped.file + ": " + skipped.reason);
    if (!dryRun && entries.size() != list.entries.size())
        SaveEditedList(list, entries, args.Has("--force"));
    if (!args.Has("--disable"))
        return 0;
    int failures = 0;
    for (const AutostartEntry* autostart : toDisable) {
        if (dryRun) {
            Report("would switch off", autostart->file);
            continue;
        }
        DisableResult result = DisableAutostart(*autostart);
        if (result.error.empty()) {
            Report("switched off with", result.file);
        } else {
            fprintf(stderr, "dawnrun: could not switch off %s: %s\n", autostart->file.c_str(),
                    result.error.c_str());
            ++failures;
        }
    }
    return failures ? EXIT_REFUSED : 0;
}
