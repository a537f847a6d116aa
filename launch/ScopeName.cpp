/*
 * Builds the texts that describe a program's systemd scope: an application id, a unit name made
 * from it, and a printable description. The id comes from the desktop entry or the program's path,
 * and ScopeUnitName escapes it, cuts it to the room left and puts it between a fixed prefix and a
 * random tail. The functions share no state, so they can be called in any order.
 */
#include "launch/ScopeName.h"

#include <cstdio>

namespace {

constexpr const char* SCOPE_PREFIX = "app-dawnrun-";
constexpr const char* SCOPE_SUFFIX = ".scope";
constexpr size_t RANDOM_HEX_DIGITS = 16;
// An id that escapes to nothing would leave "app-dawnrun--…", which reads as a typo.
constexpr const char* UNNAMED_APPLICATION = "program";

// Explicit ranges keep the result independent of the locale. '-' and the backslash are left out on
// purpose: '-' stands for '/', and a backslash in the output must always begin an escape.
bool KeptAsItIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '.';
}

void AppendEscaped(std::string& out, unsigned char c) {
    // Holds a backslash, 'x', two hex digits and the closing null.
    char escape[5];
    snprintf(escape, sizeof escape, "\\x%02x", c);
    out += escape;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The longest start of an escaped text that is at most `limit` bytes and ends between two
// escapes, not inside one.
std::string CutBetweenEscapes(const std::string& escaped, size_t limit) {
    size_t end = 0;
    while (end < escaped.size()) {
        // Relies on each backslash beginning a four-byte escape. With limit 5, "ab\x2dc" is cut to
        // "ab", since the escape would end at 6.
        size_t next = escaped[end] == '\\' ? end + 4 : end + 1;
        if (next > limit)
            break;
        end = next;
    }
    return escaped.substr(0, end);
}

} // namespace

std::string EscapeUnitNamePart(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A unit whose name starts with "." would be hidden, as a dot file is.
        if (c == '/')
            out += '-';
        else if (KeptAsItIs(c) && !(i == 0 && c == '.'))
            out += char(c);
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string ScopeApplicationId(const std::string& desktopId, const std::string& programPath) {
    static const std::string DESKTOP_SUFFIX = ".desktop";
    if (!desktopId.empty())
        return EndsWith(desktopId, DESKTOP_SUFFIX)
                   ? desktopId.substr(0, desktopId.size() - DESKTOP_SUFFIX.size())
                   : desktopId;
    // A path ending in '/' gives an empty id, which ScopeUnitName replaces.
    size_t slash = programPath.rfind('/');
    return slash == std::string::npos ? programPath : programPath.substr(slash + 1);
}

std::string ScopeUnitName(const std::string& applicationId, uint64_t random) {
    // The two extra bytes are for the leading '-' and the closing null.
    char tail[RANDOM_HEX_DIGITS + 2];
    snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(random));
    std::string escaped = EscapeUnitNamePart(applicationId);
    if (escaped.empty())
        escaped = UNNAMED_APPLICATION;
    // Only the id is shortened, so the random tail and the suffix survive whole. The deductions
    // are 1 + 12 + 17 + 6 = 36 bytes.
    size_t room = UNIT_NAME_MAX - 1 - std::string(SCOPE_PREFIX).size() - std::string(tail).size() -
                  std::string(SCOPE_SUFFIX).size();
    return SCOPE_PREFIX + CutBetweenEscapes(escaped, room) + tail + SCOPE_SUFFIX;
}

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and
// values past U+10FFFF are not valid).
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // 0xc0 and 0xc1 could only begin overlong forms, and 0x80 to 0xbf are continuation bytes.
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xc2 && lead <= 0xdf ? 2
                    : lead >= 0xe0 && lead <= 0xef ? 3
                    : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
    }
    // For these four leads the second byte alone settles validity: 0xed 0xa0 would begin a
    // surrogate.
    unsigned char second = length > 1 ? byte(at + 1) : 0;
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0) ||
        (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second >= 0x90))
        return 0;
    return length;
}

} // namespace

std::string ScopeDescriptionText(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t length = Utf8SequenceAt(text, at);
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
            out += '?';
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}
