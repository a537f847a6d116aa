// EntryStart: what starting a list entry's program needs that follows from the entry alone,
// made once when the list is read so that a click does not work it out again.
//
// Nothing here depends on the moment of the start: the way the parameter is started (see
// PlanLaunch), the line the record shows and the journal's name for the program. What does
// depend on it is still looked at by each start: a desktop entry is looked up afresh (it may
// have been changed or removed since the list was read), and so are PATH and the files a
// search would find.
#pragma once

#include <memory>
#include <vector>

#include "launch/CommandLine.h"
#include "launch/ListFile.h"

struct EntryStart {
    LaunchEntry entry; // the entry this was made from
    // PlanLaunch(entry.path, entry.parameter); shared with the starts that use it.
    std::shared_ptr<const LaunchPlan> plan;
    os::String commandLine;       // BuildLaunchCommandLine(entry.path, entry.parameter)
    os::String journalIdentifier; // JournalIdentifier(entry.name)
};

EntryStart PrepareEntryStart(const LaunchEntry& entry);

// One for each named entry of the list.
std::vector<EntryStart> PrepareEntryStarts(const ListFile& list);
// The first start made for an entry equal to `entry`, or nullptr when there is none.
const EntryStart* FindEntryStart(const std::vector<EntryStart>& starts, const LaunchEntry& entry);
