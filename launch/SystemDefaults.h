// The lists an administrator ships for every user of the machine: $XDG_CONFIG_DIRS (by
// default /etc/xdg) + "/dawnrun/startup.tsv" and "/dawnrun/quick.tsv", in the text form of
// ListText.h. A user who has no list file of their own reads the first of these that exists
// and that no other user can have changed; the first edit writes the user's own file, which
// from then on is the one read.
//
// Every call reads the environment and the files afresh; any thread may call these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launch/ListFile.h"

// The absolute folders of a colon-separated list such as $XDG_DATA_DIRS, in their order;
// relative ones are left out, as the base directory rules say.
std::vector<std::string> AbsoluteFolders(const std::string& colonList);

// The folders of $XDG_CONFIG_DIRS in their order (only absolute ones, as the base directory
// rules say); "/etc/xdg" when it is unset or empty.
std::vector<std::string> SystemConfigFolders();

// "dawnrun/startup.tsv" or "dawnrun/quick.tsv".
const char* SystemListName(ListKind kind);

// Every system default of the list that exists and may be read (launch/ListTrust.h), most
// important first. One that another user could have changed is passed over as if it were
// not there: it is read for every user of the machine.
std::vector<os::String> SystemListPaths(ListKind kind);
// Those passed over, with the reason.
struct RefusedSystemList {
    os::String path;
    std::string reason;
};
std::vector<RefusedSystemList> RefusedSystemLists(ListKind kind);
// The one that is read: the first of SystemListPaths. Each default passed over on the way
// to it is named on stderr, once per process.
std::optional<os::String> SystemListPath(ListKind kind);

// The entries of a system default file. Throws os::FileError when it cannot be read and
// os::DamagedData (naming the file and the line) when it is not a list or is too large.
std::vector<LaunchEntry> LoadSystemList(const os::String& path);

// The file a reader of the list uses now: the user's own when it exists (or when there is no
// system default), else the system default. Nothing when HOME is unset.
struct ListSource {
    os::String path;
    bool systemDefault = false;
};
std::optional<ListSource> ListSourceInUse(ListKind kind);
