// Reading and changing a list on behalf of a dawnrun command, with the refusals every
// command shares: HOME unset, a file that is not a list, a key that does not exist.
#pragma once

#include <string>
#include <vector>

#include "cli/CommandLineArgs.h"
#include "launch/ListChange.h"
#include "launch/ListFile.h"

// "startup" or "quick" on the command line.
ListKind ParseListKind(const CommandLineArgs& args, const std::string& word);
const char* ListKindWord(ListKind kind);  // "startup" or "quick"
const char* ListKindTitle(ListKind kind); // "start-up list" or "quick-launch list"

// The list file's path; refuses when HOME is unset.
os::String RequireListPath(ListKind kind);

struct LoadedList {
    ListKind kind = ListKind::Startup;
    os::String path;     // the user's own file, which every save writes
    os::String readFrom; // the file read: `path`, or the system default while there is none
    bool exists = false; // the user's own file exists
    ListFile file;
    std::vector<LaunchEntry> entries; // as walking readers see them
};

// A missing file is the system default of the list, if there is one, else an empty list; one
// that cannot be read as a list is refused, untouched.
LoadedList LoadList(ListKind kind);
// As LoadList, with `entries` left empty: for a reader that walks the file one entry at a time.
LoadedList ReadListFile(ListKind kind);
// As LoadList, for commands that start the list's programs: also refuses a list that other
// users can change.
LoadedList LoadListToRun(ListKind kind);

// The position a key names among `entries`, or a refusal.
int FindKey(ListKind kind, const std::vector<StoredEntry>& entries, const std::string& key);

// Applies `change` under the writers' lock (launch/ListChange.h), so that a change of another
// program meanwhile is never lost. A damaged list is refused untouched, and so (unless
// `force`) is one that holds fields the rewrite would drop: entries behind an empty name or
// past the walking limit; with `force` they are kept in a copy next to the list.
void ChangeListOrRefuse(ListKind kind, bool force, const ListChangeFunction& change);
