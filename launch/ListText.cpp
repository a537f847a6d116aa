#include "launch/ListText.h"

#include "core/Translation.h"

namespace {

constexpr size_t FIELDS_PER_LINE = 4;

std::string UnescapeField(const std::string& field, size_t lineNumber) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        char next = i + 1 < field.size() ? field[++i] : '\0';
        switch (next) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '0':
            out += '\0';
            break;
        default:
            throw ListTextError(os::TrFormat(
                "line %zu: a backslash must be followed by \\, t, n, r or 0", lineNumber));
        }
    }
    return out;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

LaunchEntry ParseLine(const std::string& line, size_t lineNumber, size_t position) {
    std::vector<std::string> fields = SplitFields(line);
    std::string where = os::TrFormat("line %zu: ", lineNumber);
    if (fields.size() != FIELDS_PER_LINE)
        throw ListTextError(where + os::TrFormat("expected KEY, NAME, PATH and PARAMETER "
                                                 "separated by tabs, found %zu field(s)",
                                                 fields.size()));
    if (fields[0] != std::to_string(position))
        throw ListTextError(where + os::TrFormat("key '%s' where %zu comes next (keys count up "
                                                 "from 0)",
                                                 fields[0].c_str(), position));
    LaunchEntry entry{UnescapeField(fields[1], lineNumber), UnescapeField(fields[2], lineNumber),
                      UnescapeField(fields[3], lineNumber)};
    if (entry.name.empty())
        throw ListTextError(where + os::Tr("the name is empty (an empty name would end the list)"));
    return entry;
}

} // namespace

std::string EscapeListField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string FormatListText(const std::vector<LaunchEntry>& entries) {
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        text += std::to_string(i) + '\t' + EscapeListField(entries[i].name.str()) + '\t' +
                EscapeListField(entries[i].path.str()) + '\t' +
                EscapeListField(entries[i].parameter.str()) + '\n';
    }
    return text;
}

std::vector<LaunchEntry> ParseListText(const std::string& text) {
    std::vector<LaunchEntry> entries;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        entries.push_back(ParseLine(line, lineNumber, entries.size()));
    }
    return entries;
}
