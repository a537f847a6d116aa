// The names of the scopes started programs run in, as the desktop's launchers name theirs:
// app-dawnrun-<application id>-<random>.scope, the id escaped as systemd escapes a part of a
// unit name (what `systemd-escape` prints).
#pragma once

#include <cstdint>
#include <string>

// `text` as systemd escapes a part of a unit name: letters, digits, ":", "_" and "." stay
// (but a leading "."), "/" becomes "-", every other byte "\xNN" in lower-case hex.
std::string EscapeUnitNamePart(const std::string& text);

// The application id a program's scope is named after: the desktop ID without its
// ".desktop" where the entry has one, else the file name of the program.
std::string ScopeApplicationId(const std::string& desktopId, const std::string& programPath);

// systemd refuses unit names of this length and more.
constexpr size_t UNIT_NAME_MAX = 256;

// "app-dawnrun-<escaped id>-<random as 16 hex digits>.scope", the escaped id cut (between
// escapes, never inside one) so that the whole stays a name systemd accepts.
std::string ScopeUnitName(const std::string& applicationId, uint64_t random);

// `text` as a scope's description can hold it (the bus carries UTF-8 only): every byte that
// is not part of a valid UTF-8 sequence, and every control character, becomes "?".
std::string ScopeDescriptionText(const std::string& text);
