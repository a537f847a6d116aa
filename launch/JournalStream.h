// Programs' standard output and error as a stream into the systemd journal.
#pragma once

#include <string>

// The journal's identifier for an entry: "dawnrun-" and the name with every character but
// letters, digits, "." , "_" and "-" made "_", so `journalctl --user -t` finds it as shown.
std::string JournalIdentifier(const std::string& entryName);

// A close-on-exec stream descriptor whose lines the journal stores under `identifier`, or
// -1 when no journal listens (no systemd, a container, a test).
int OpenJournalStream(const std::string& identifier);
