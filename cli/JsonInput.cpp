#include "cli/JsonInput.h"

#include <cstring>

#include "cli/Output.h"
#include "core/Translation.h"

namespace {

constexpr unsigned FIRST_NON_ASCII = 0x80;
constexpr unsigned LAST_BYTE = 0xff;
constexpr unsigned LOW_SURROGATES = 0xdc00;
constexpr unsigned LAST_SURROGATE = 0xdfff;

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text(text) {}

    std::vector<JsonObject> ReadArrayOfObjects() {
        std::vector<JsonObject> objects;
        Expect('[');
        // The empty array is handled apart because the loop reads an object before it looks for a
        // comma. For the same reason a comma before the closing bracket is an error: ReadObject
        // then meets ']' where it expects '{'.
        if (!Accept(']')) {
            do {
                objects.push_back(ReadObject());
            } while (Accept(','));
            Expect(']');
        }
        SkipBlanks();
        // Without this check "[] x" would pass as an empty array.
        if (at != text.size())
            Fail(os::Tr("text after the end of the array"));
        return objects;
    }

private:
    JsonObject ReadObject() {
        JsonObject object;
        ReadMembers(object, "", true);
        return object;
    }

    // The members of an object into `object`, their names after `prefix`. An entry's member
    // may be an object ("options") whose members are strings, whole numbers, true or false,
    // or arrays of strings: they are kept as "options.NAME" and "options.NAME.0", ....
    void ReadMembers(JsonObject& object, const std::string& prefix, bool nestingAllowed) {
        Expect('{');
        if (Accept('}'))
            return;
        do {
            std::string name = prefix + ReadString();
            Expect(':');
            SkipBlanks();
            // At the end of the text '\0' selects neither bracket branch, so ReadString or
            // ReadWord runs and reports the error.
            char next = at < text.size() ? text[at] : '\0';
            // At the top level a '[' or a bare number falls through to ReadString and is refused;
            // one level down a '{' ends in ReadWord and is refused there.
            if (next == '{' && nestingAllowed) {
                object[name] = ""; // that it was there, even when empty
                // Passing false limits the recursion to this one extra level, whatever the input.
                // {"options": {"wait": "bus"}} gives "options" = "" and "options.wait" = "bus".
                ReadMembers(object, name + ".", false);
            } else if (next == '[' && !nestingAllowed)
                ReadStringArray(object, name);
            else if (!nestingAllowed && next != '"')
                object[name] = ReadWord();
            else
                object[name] = ReadString();
        } while (Accept(','));
        Expect('}');
    }

    // ["a", "b"] under "options.only-on" becomes "options.only-on.0" = "a" and "options.only-on.1"
    // = "b". An empty array adds no key, so in the map it looks the same as an absent member.
    void ReadStringArray(JsonObject& object, const std::string& name) {
        Expect('[');
        if (Accept(']'))
            return;
        size_t index = 0;
        do {
            object[name + "." + std::to_string(index++)] = ReadString();
        } while (Accept(','));
        Expect(']');
    }

    // true, false or a whole number, as its text.
    std::string ReadWord() {
        for (const char* word : {"true", "false"}) {
            // compare stops at the end of the text, so a cut-off "tru" is simply no match.
            if (text.compare(at, std::strlen(word), word) == 0) {
                at += std::strlen(word);
                return word;
            }
        }
        size_t start = at;
        // What follows the digits is left to the caller: of "12.5" this takes 12, and the member
        // loop then fails on the '.' where it expects '}'. A minus sign fails here, as no digit
        // was read.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == start)
            Fail(os::Tr("expected a string, a whole number, true or false"));
        return text.substr(start, at - start);
    }

    std::string ReadString() {
        Expect('"');
        std::string out;
        while (true) {
            if (at >= text.size())
                Fail(os::Tr("unterminated string"));
            char c = text[at++];
            if (c == '"')
                return out;
            // The cast matters where char is signed: the bytes of a UTF-8 character would be
            // negative there and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail(os::Tr("a control character inside a string"));
            if (c == '\\')
                ReadEscape(out);
            else
                out += c;
        }
    }

    void ReadEscape(std::string& out) {
        if (at >= text.size())
            Fail(os::Tr("unterminated escape"));
        char c = text[at++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            AppendCodePoint(out, ReadCodePoint());
            return;
        default:
            Fail(os::TrFormat("unknown escape \\%c", c));
        }
    }

    // A \u escape, joined with the low half that must follow a high surrogate. A lone low
    // surrogate from \udc80 to \udcff is a byte that is not UTF-8 (see JsonString).
    unsigned ReadCodePoint() {
        unsigned value = ReadHex4();
        if (IsEscapedByte(value))
            return value;
        if (value >= LOW_SURROGATES && value <= LAST_SURROGATE)
            Fail(os::Tr("a lone low surrogate"));
        if (value < 0xd800 || value > 0xdbff)
            return value;
        if (text.compare(at, 2, "\\u") != 0)
            Fail(os::Tr("a high surrogate without its low half"));
        at += 2;
        unsigned low = ReadHex4();
        if (low < 0xdc00 || low > 0xdfff)
            Fail(os::Tr("a high surrogate without its low half"));
        return 0x10000 + ((value - 0xd800) << 10) + (low - 0xdc00);
    }

    unsigned ReadHex4() {
        // Checked once for all four digits, so the loop can index the text without a test of its
        // own.
        if (at + 4 > text.size())
            Fail(os::Tr("a short \\u escape"));
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text[at++];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0)
                Fail(os::Tr("a \\u escape that is not four hex digits"));
            value = value * 16 + unsigned(digit);
        }
        return value;
    }

    static bool IsEscapedByte(unsigned value) {
        return value >= (SURROGATE_ESCAPE_BASE | FIRST_NON_ASCII) &&
               value <= (SURROGATE_ESCAPE_BASE | LAST_BYTE);
    }

    static void AppendCodePoint(std::string& out, unsigned value) {
        if (IsEscapedByte(value))
            out += char(value & LAST_BYTE);
        else
            AppendUtf8(out, value);
    }

    // Expects a code point that is no surrogate and at most 0x10ffff, which ReadCodePoint ensures.
    // For example 0xe9 gives 0xc0 | 3 and 0x80 | 0x29, the bytes c3 a9.
    static void AppendUtf8(std::string& out, unsigned value) {
        if (value < 0x80) {
            out += char(value);
        } else if (value < 0x800) {
            out += char(0xc0 | (value >> 6));
            out += char(0x80 | (value & 0x3f));
        } else if (value < 0x10000) {
            out += char(0xe0 | (value >> 12));
            out += char(0x80 | ((value >> 6) & 0x3f));
            out += char(0x80 | (value & 0x3f));
        } else {
            out += char(0xf0 | (value >> 18));
            out += char(0x80 | ((value >> 12) & 0x3f));
            out += char(0x80 | ((value >> 6) & 0x3f));
            out += char(0x80 | (value & 0x3f));
        }
    }

    void SkipBlanks() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    }

    // Moves past the character only on a match, but past the blanks either way, so an error raised
    // by Expect names the offset of the unexpected character itself.
    bool Accept(char c) {
        SkipBlanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }

    void Expect(char c) {
        if (!Accept(c))
            Fail(os::TrFormat("expected '%c'", c));
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw JsonError(os::TrFormat("JSON at byte %zu: %s", at, what.c_str()));
    }

    const std::string& text;
    // Stays at or below text.size(). The compare calls depend on that, because
    // std::string::compare throws when its start lies past the end.
    size_t at = 0;
};

} // namespace

std::vector<JsonObject> ParseJsonObjects(const std::string& text) {
    return JsonReader(text).ReadArrayOfObjects();
}
