// One field of a tab-separated line: backslash, tab, line feed, carriage return and NUL are
// written as \\, \t, \n, \r and \0, so every record stays on one line and splits at its tabs.
#pragma once

#include <string>

std::string EscapeTabField(const std::string& text);
// The field back; a backslash before any other character stands for that character.
std::string UnescapeTabField(const std::string& field);
