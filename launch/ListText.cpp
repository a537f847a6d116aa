/*
 * Parses the text form of a launch list, one entry per line with fields separated by tabs, into
 * LaunchEntry values. ParseListTextLines cuts the text into lines and hands each entry line to
 * ParseLine, which splits it, checks its key, undoes the escapes and has the options field read
 * word by word. The first problem throws ListTextError with the line number, so a caller gets the
 * whole list or nothing. NulByteProblem is the one check that other code can also call on an
 * entry.
 */
#include "launch/ListText.h"

#include <optional>
#include <utility>

#include "core/Translation.h"
#include "launch/EntryOptions.h"
#include "launch/TabFields.h"

namespace {

constexpr size_t FIELDS_PER_LINE = 4;
constexpr size_t FIELDS_WITH_OPTIONS = 5;

std::string UnescapeField(const std::string& field, size_t lineNumber) {
    if (std::optional<std::string> text = UnescapeTabFieldStrictly(field))
        return *text;
    throw ListTextError(
        os::TrFormat("line %zu: a backslash must be followed by \\, t, n, r or 0", lineNumber));
}

// Empty fields are kept, so n tabs give n + 1 fields: a line that ends in a tab after the path has
// an empty parameter, not a missing one.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Words separated by blanks, where 'single quotes' keep blanks and \' a quote in a word, as
// ShellQuoteWord writes them. nullopt when a quote is not closed.
std::optional<std::vector<std::string>> SplitQuotedWords(const std::string& field) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == ' ') {
            // inWord, not the length of the word, decides whether there is one to store: a run of
            // blanks adds nothing, while '' adds an empty word.
            if (inWord)
                words.push_back(std::exchange(word, {}));
            inWord = false;
            continue;
        }
        inWord = true;
        // Only a backslash right before a quote is special, and only outside quotes; elsewhere it
        // is an ordinary character. Thus 'it'\''s on' reads as the single word: it's on.
        if (c == '\\' && i + 1 < field.size() && field[i + 1] == '\'') {
            word += field[++i];
        } else if (c == '\'') {
            size_t close = field.find('\'', i + 1);
            if (close == std::string::npos)
                return std::nullopt;
            word += field.substr(i + 1, close - i - 1);
            // The loop's ++i then steps over the closing quote, and what follows without a blank
            // joins the same word.
            i = close;
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// Plain words between blanks: how lists written before options were quoted read.
std::vector<std::string> SplitAtBlanks(const std::string& field) {
    std::vector<std::string> words;
    size_t start = 0;
    // Taking the end of the field as a last blank stores the final word too, and start then passes
    // field.size(), which ends the loop.
    for (size_t blank; start <= field.size(); start = blank + 1) {
        blank = field.find(' ', start);
        if (blank == std::string::npos)
            blank = field.size();
        if (blank > start)
            words.push_back(field.substr(start, blank - start));
    }
    return words;
}

// The options as `dawnrun list` shows them: option words separated by blanks, a wait's
// target quoted for the shell where it needs to be. A field whose quotes do not pair up
// was written before targets were quoted, and reads word by word as it did then.
EntryOptions ParseOptionsField(const std::string& field, const std::string& where) {
    std::vector<std::string> words = SplitQuotedWords(field).value_or(SplitAtBlanks(field));
    EntryOptions options;
    // The loop does not step `at` itself: it relies on ApplyOptionWords to move it past the words
    // it used, and would not end otherwise.
    for (size_t at = 0; at < words.size();) {
        if (std::optional<std::string> error = ApplyOptionWords(options, words, at))
            throw ListTextError(where + *error);
    }
    return options;
}

LaunchEntry ParseLine(const std::string& line, size_t lineNumber, size_t position) {
    std::vector<std::string> fields = SplitFields(line);
    std::string where = os::TrFormat("line %zu: ", lineNumber);
    if (fields.size() != FIELDS_PER_LINE && fields.size() != FIELDS_WITH_OPTIONS)
        throw ListTextError(where + os::TrFormat("expected KEY, NAME, PATH, PARAMETER and "
                                                 "maybe OPTIONS separated by tabs, found %zu "
                                                 "field(s)",
                                                 fields.size()));
    // Compared as text, so "01" is refused where 1 comes next. A gap or a repeated key is refused
    // too, which keeps the entries in one unbroken run.
    if (fields[0] != std::to_string(position))
        throw ListTextError(where + os::TrFormat("key '%s' where %zu comes next (keys count up "
                                                 "from 0)",
                                                 fields[0].c_str(), position));
    // Escapes are undone only after the split, so a tab written as \t stays inside its field.
    LaunchEntry entry{UnescapeField(fields[1], lineNumber), UnescapeField(fields[2], lineNumber),
                      UnescapeField(fields[3], lineNumber)};
    if (entry.name.empty())
        throw ListTextError(where + os::Tr("the name is empty (an empty name would end the list)"));
    const std::string options =
        fields.size() == FIELDS_WITH_OPTIONS ? UnescapeField(fields[4], lineNumber) : "";
    // This must follow the unescaping, since that is what turns \0 into a NUL byte.
    if (std::optional<std::string> problem = NulByteProblem(entry, options))
        throw ListTextError(where + *problem);
    entry.options = ParseOptionsField(options, where);
    return entry;
}

} // namespace

std::optional<std::string> NulByteProblem(const LaunchEntry& entry,
                                          const std::string& optionsText) {
    // std::string::find looks through the full length, where a C string function would stop at the
    // NUL it is meant to find.
    auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (holdsNul(entry.name))
        return os::Tr("the name holds a NUL byte (\\0), which would cut it short");
    if (holdsNul(entry.path))
        return os::Tr("the path holds a NUL byte (\\0), which would cut it short and start "
                      "another program");
    if (holdsNul(entry.parameter))
        return os::Tr("the parameter holds a NUL byte (\\0), which would cut the program's "
                      "arguments short");
    if (holdsNul(optionsText))
        return os::Tr("the options hold a NUL byte (\\0), which would cut a wait's target short");
    return std::nullopt;
}

ParsedListText ParseListTextLines(const std::string& text) {
    ParsedListText parsed;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline. A newline at the very end adds no further line,
        // because start then equals text.size().
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Drops the carriage return of a CRLF line end, which would otherwise stick to the last
        // field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        parsed.entries.push_back(ParseLine(line, lineNumber, parsed.entries.size()));
        // Runs parallel to entries. An empty fifth field counts as given, which the parsed options
        // alone could not tell from a line with four fields.
        parsed.optionsGiven.push_back(SplitFields(line).size() == FIELDS_WITH_OPTIONS);
    }
    return parsed;
}

std::vector<LaunchEntry> ParseListText(const std::string& text) {
    return ParseListTextLines(text).entries;
}
