/*
 * Escapes the characters that would break a tab-separated line and turns them back, with one
 * lenient and one strict reader sharing the same table of escapes.
 */
#include "launch/TabFields.h"

std::string EscapeTabField(const std::string& text) {
    std::string out;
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
