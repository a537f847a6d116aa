// Reading the JSON that `dawnrun list --json` prints back: an array of objects whose members
// are strings, or one level of objects below them (an entry's "options"). Only what that output
// holds is accepted; anything else is an error naming the byte offset.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using JsonObject = std::map<std::string, std::string>;

// Throws JsonError. A member given twice keeps its last value, as most readers do. A lone
// surrogate \udc80 to \udcff reads as the byte 0x80 to 0xff, as JsonString writes one.
std::vector<JsonObject> ParseJsonObjects(const std::string& text);
