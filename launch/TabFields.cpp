#include "launch/TabFields.h"

std::string EscapeTabField(const std::string& text) {
    std::string out;
    AppendTabField(out, text);
    return out;
}

void AppendTabField(std::string& line, std::string_view text) {
    // Most fields hold none of the five: they are copied in runs, not a byte at a time.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* escape = nullptr;
        switch (text[i]) {
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\0':
            escape = "\\0";
            break;
        default:
            continue;
        }
        line.append(text.data() + run, i - run);
        line += escape;
        run = i + 1;
    }
    line.append(text.data() + run, text.size() - run);
}

namespace {

// The character an escape stands for; nothing for a character that is not an escape.
std::optional<char> Unescaped(char escaped) {
    // The '0' case returns an optional that holds NUL, which is not the same as an empty one;
    // callers must test the optional, not the character.
    switch (escaped) {
    case '\\':
        return '\\';
    case 't':
        return '\t';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case '0':
        return '\0';
    default:
        return std::nullopt;
    }
}

} // namespace

std::string UnescapeTabField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing to escape and is kept as it is.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
        } else {
            // Each escape is consumed as a pair, left to right, so an escaped backslash followed
            // by t gives a backslash and a t, not a tab.
            ++i;
            out += Unescaped(field[i]).value_or(field[i]);
        }
    }
    return out;
}

std::optional<std::string> UnescapeTabFieldStrictly(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // The bound is tested before i moves on, so a trailing backslash gives nothing instead of
        // reading past the end.
        std::optional<char> unescaped = i + 1 < field.size() ? Unescaped(field[++i]) : std::nullopt;
        if (!unescaped)
            return std::nullopt;
        out += *unescaped;
    }
    return out;
}
