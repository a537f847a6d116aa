// Output formats shared by the dawnrun commands: tab-separated lines for scripts, aligned
// columns for people, JSON for programs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

bool StdoutIsTerminal();

// A JSON string literal, quotes included. Valid UTF-8 is kept as it is. A byte that is not
// part of valid UTF-8 (0x80 to 0xff) is written as the lone surrogate \udc80 to \udcff, as
// Python's "surrogateescape" does: valid UTF-8 never encodes a surrogate, so the escape
// cannot stand for text anyone wrote, the output is still valid JSON, and every byte of a
// path or a parameter comes back through ParseJsonObjects.
std::string JsonString(const std::string& text);

// The surrogate a byte that is not UTF-8 is written as: SURROGATE_ESCAPE_BASE | byte.
constexpr unsigned SURROGATE_ESCAPE_BASE = 0xdc00;

// One field of a tab-separated line: backslash, tab, line feed, carriage return and NUL
// are written as \\, \t, \n, \r and \0, so every record stays on one line and whole.
std::string TsvField(const std::string& text);
// The same written at the end of a line being formed.
void AppendTsvField(std::string& line, const std::string& text);
// A field shown on a terminal: as TsvField, and every other control character (escape
// sequences included) written as \xHH, or \u00HH for the C1 controls, so a name cannot move
// the cursor, retitle the window or hide itself.
std::string TerminalField(const std::string& text);
// The field as the output wants it: TerminalField on a terminal, TsvField otherwise.
std::string ShownField(const std::string& text);

// Writes the text and a line break, NUL bytes included.
void PrintLine(const std::string& text, FILE* out = stdout);

using TableRow = std::vector<std::string>;

void PrintTsv(const std::vector<TableRow>& rows, FILE* out = stdout);
// Gives standard output, when it is no terminal, a buffer large enough for a long listing
// to go out in a few writes. Only before anything is written to it.
void BufferLongOutput();
// Columns padded to their widest cell (counted in characters); the last column is not.
void PrintTable(const TableRow& header, const std::vector<TableRow>& rows, FILE* out = stdout);
// An array of objects, one per row, with the header's names as keys. The cells of the
// columns in `rawColumns` are JSON already and are written as they are.
void PrintJson(const TableRow& names, const std::vector<TableRow>& rows, FILE* out = stdout,
               const std::vector<size_t>& rawColumns = {});
