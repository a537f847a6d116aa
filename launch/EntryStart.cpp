/*
 * Turns list entries into start records ahead of time and finds a record again by comparing
 * entries for equality, not by key or position.
 */
#include "launch/EntryStart.h"

#include <algorithm>

#include "launch/JournalStream.h"

EntryStart PrepareEntryStart(const LaunchEntry& entry) {
    return EntryStart{
        .entry = entry,
        .plan = std::make_shared<const LaunchPlan>(PlanLaunch(entry.path, entry.parameter)),
        .commandLine = BuildLaunchCommandLine(entry.path, entry.parameter),
        .journalIdentifier = JournalIdentifier(entry.name.str())};
}

std::vector<EntryStart> PrepareEntryStarts(const ListFile& list) {
    std::vector<EntryStart> starts;
    for (const os::String& key : list.GetKeys()) {
        LaunchEntry entry = list.Get(key);
        // Unnamed entries are skipped, so an index into the result can differ from the key's index
        // in the list.
        if (!entry.name.empty())
            starts.push_back(PrepareEntryStart(entry));
    }
    return starts;
}

// The result points into the caller's vector, so it dangles once that vector reallocates or is
// destroyed.
const EntryStart* FindEntryStart(const std::vector<EntryStart>& starts, const LaunchEntry& entry) {
    auto found = std::find_if(starts.begin(), starts.end(),
                              [&](const EntryStart& start) { return start.entry == entry; });
    return found == starts.end() ? nullptr : &*found;
}
