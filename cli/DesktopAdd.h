// What `add` makes of desktop entries, and its warning about programs that will not start.
#pragma once

#include <string>

#include "launch/ListFile.h"

// The launch entry of an application given by desktop ID or desktop entry file, named
// `name` or, when that is empty, by the entry's own (localised) name. Refuses with the
// reason when there is no such application.
LaunchEntry EntryForDesktop(const std::string& idOrFile, const std::string& name);

// "dawnrun: warning: ..." on stderr when the entry's program will not start, saying why.
void WarnIfCannotStart(const LaunchEntry& entry);
