// os::String: the framework's text type, UTF-8 bytes in a std::string.
// Converts implicitly from C strings and std::string so the API reads naturally.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace os {

// Sizes and indexes count bytes, not characters: a letter that takes two bytes in UTF-8 adds 2 to
// size().
class String {
public:
    String() = default;
    // A null pointer becomes the empty text, because std::string itself may not be built from
    // null.
    String(const char* text) : value(text ? text : "") {}
    // Takes exactly `length` bytes, so the text needs no terminator and may contain NULs.
    String(const char* text, size_t length) : value(text, length) {}
    String(std::string text) : value(std::move(text)) {}
    String(std::string_view text) : value(text) {}

    // printf-style formatting, e.g. String::Format("%i", 10) == "10".
    static String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* c_str() const { return value.c_str(); }
    const std::string& str() const { return value; }
    std::string& str() { return value; }
    operator const std::string&() const { return value; }
    // The view borrows this object's bytes: it must not outlive the String or be used after a
    // change to it.
    operator std::string_view() const { return value; }

    size_t size() const { return value.size(); }
    size_t Length() const { return value.size(); }
    bool empty() const { return value.empty(); }
    // Unchecked: `i` may be at most size(), where it reads the terminator.
    char operator[](size_t i) const { return value[i]; }

    String& operator+=(const String& other) {
        value += other.value;
        return *this;
    }
    friend String operator+(const String& a, const String& b) { return String(a.value + b.value); }
    // `b` goes straight to std::string, without the constructor's null check, so it must not be
    // null.
    friend String operator+(const String& a, const char* b) { return String(a.value + b); }
    friend String operator+(const char* a, const String& b) { return String(a + b.value); }
    friend bool operator==(const String& a, const String& b) { return a.value == b.value; }
    friend bool operator==(const String& a, const char* b) { return a.value == b; }
    friend bool operator<(const String& a, const String& b) { return a.value < b.value; }

private:
    std::string value;
};

} // namespace os
