/*
 * Turns fields into text that fits the reader and prints rows of them as TSV, an aligned table or
 * JSON. Escaping happens once, inside the row printers, so callers pass raw cells; only the
 * `rawColumns` of PrintJson must arrive already encoded. TerminalField builds on TsvField, and
 * PrintTable measures and prints through it, so widths match what is shown. BufferLongOutput has
 * to run before the first output.
 */
#include "cli/Output.h"

#include <unistd.h>

#include <algorithm>

#include "launch/TabFields.h"

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    size_t length;
    unsigned minimum;
    unsigned value;
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, minimum = 0x80, value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, minimum = 0x800, value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, minimum = 0x10000, value = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3f);
    }
    // The bits are joined to catch what the lead byte lets through: e0 80 80 gives 0, below the
    // minimum 0x800; ed a0 80 gives 0xd800, a surrogate; f4 90 80 80 gives 0x110000, past the last
    // code point.
    bool surrogate = value >= 0xd800 && value <= 0xdfff;
    return value < minimum || value > 0x10ffff || surrogate ? 0 : length;
}

size_t DisplayWidth(const std::string& text) {
    // Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter is one column,
    // and so is a double-width character.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

} // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", SURROGATE_ESCAPE_BASE | c);
            out += escaped;
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
        i += length;
    }
    return out + "\"";
}

std::string TsvField(const std::string& text) {
    return EscapeTabField(text);
}

void AppendTsvField(std::string& line, const std::string& text) {
    AppendTabField(line, text);
}

std::string TerminalField(const std::string& text) {
    std::string tsv = TsvField(text);
    std::string out;
    out.reserve(tsv.size());
    char escaped[8];
    for (size_t i = 0; i < tsv.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(tsv[i]);
        unsigned char next = i + 1 < tsv.size() ? static_cast<unsigned char>(tsv[i + 1]) : 0;
        if (c < 0x20 || c == 0x7f) {
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            snprintf(escaped, sizeof escaped, "\\u%04x", next);
            out += escaped;
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string ShownField(const std::string& text) {
    // Decided by standard output alone, so the result is meant for text that goes there.
    return StdoutIsTerminal() ? TerminalField(text) : TsvField(text);
}

void PrintLine(const std::string& text, FILE* out) {
    fwrite(text.data(), 1, text.size(), out);
    fputc('\n', out);
}

void PrintTsv(const std::vector<TableRow>& rows, FILE* out) {
    std::string line;
    for (const TableRow& row : rows) {
        line.clear();
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                line += '\t';
            AppendTsvField(line, row[i]);
        }
        PrintLine(line, out);
    }
}

void BufferLongOutput() {
    // A pipe takes 64 KiB at a write; stdio's own buffer would make that sixteen writes.
    constexpr size_t LONG_OUTPUT_BUFFER_BYTES = 64 * 1024;
    // A terminal keeps its usual buffering, so lines still appear as they are printed.
    if (!StdoutIsTerminal())
        setvbuf(stdout, nullptr, _IOFBF, LONG_OUTPUT_BUFFER_BYTES);
}

void PrintTable(const TableRow& header, const std::vector<TableRow>& rows, FILE* out) {
    std::vector<size_t> widths(header.size(), 0);
    auto measure = [&](const TableRow& row) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(TerminalField(row[i])));
    };
    measure(header);
    for (const TableRow& row : rows)
        measure(row);
    auto print = [&](const TableRow& row) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            std::string cell = TerminalField(row[i]);
            line += cell;
            // Two spaces separate columns: in a column 5 wide, a 3-character cell is followed by 4
            // spaces.
            if (i + 1 < row.size())
                line += std::string(widths[i] - DisplayWidth(cell) + 2, ' ');
        }
        // Empty last cells would leave trailing blanks. For a line of blanks only, npos + 1 wraps
        // to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        PrintLine(line, out);
    };
    print(header);
    for (const TableRow& row : rows)
        print(row);
}

void PrintJson(const TableRow& names, const std::vector<TableRow>& rows, FILE* out,
               const std::vector<size_t>& rawColumns) {
    auto isRaw = [&](size_t column) {
        return std::find(rawColumns.begin(), rawColumns.end(), column) != rawColumns.end();
    };
    fputc('[', out);
    for (size_t r = 0; r < rows.size(); ++r) {
        fprintf(out, "%s\n  {", r ? "," : "");
        // A row shorter than the header simply lacks the remaining keys.
        for (size_t i = 0; i < names.size() && i < rows[r].size(); ++i)
            fprintf(out, "%s%s: %s", i ? ", " : "", JsonString(names[i]).c_str(),
                    isRaw(i) ? rows[r][i].c_str() : JsonString(rows[r][i]).c_str());
        fputc('}', out);
    }
    // No rows give `[]` on one line; otherwise the bracket closes on a line of its own.
    fprintf(out, "%s]\n", rows.empty() ? "" : "\n");
}
