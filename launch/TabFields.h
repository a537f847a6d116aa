// One field of a tab-separated line, as the record of starts, `dawnrun list` and the list text
// write it: backslash, tab, line feed, carriage return and NUL are written as \\, \t, \n, \r
// and \0, so every record stays on one line, splits at its tabs and keeps every byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string EscapeTabField(const std::string& text);
// The same written at the end of `line`, for writers that form a whole line at once.
void AppendTabField(std::string& line, std::string_view text);
// The field back; a backslash before any other character stands for that character, so a
// damaged line still reads as much as it can.
std::string UnescapeTabField(const std::string& field);
// The field back, or nothing when a backslash is followed by anything but \, t, n, r or 0 (or
// ends the field): for text a user wrote, where such a backslash is a mistake to report.
std::optional<std::string> UnescapeTabFieldStrictly(const std::string& field);
