// Output formats shared by the dawnrun commands: tab-separated lines for scripts, aligned
// columns for people, JSON for programs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

bool StdoutIsTerminal();

// A JSON string literal, quotes included. Valid UTF-8 is kept as it is; a byte that is not
// part of valid UTF-8 becomes U+FFFD, so the output is always valid JSON.
std::string JsonString(const std::string& text);

// One field of a tab-separated line: backslash, tab, line feed and carriage return are
// written as \\, \t, \n and \r, so every record stays on one line.
std::string TsvField(const std::string& text);

using TableRow = std::vector<std::string>;

void PrintTsv(const std::vector<TableRow>& rows, FILE* out = stdout);
// Columns padded to their widest cell (counted in characters); the last column is not.
void PrintTable(const TableRow& header, const std::vector<TableRow>& rows, FILE* out = stdout);
// An array of objects, one per row, with the header's names as keys. The cells of the
// columns in `rawColumns` are JSON already and are written as they are.
void PrintJson(const TableRow& names, const std::vector<TableRow>& rows, FILE* out = stdout,
               const std::vector<size_t>& rawColumns = {});
