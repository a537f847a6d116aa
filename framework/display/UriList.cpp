/*
 * Splits a dropped URI list into lines, strips each line's ending and keeps the URIs in order.
 */
#include "display/UriList.h"

namespace os {

std::vector<String> ParseUriList(const std::string& text) {
    std::vector<String> uris;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        while (!line.empty() && line.back() == '\0')
            line.pop_back();
        // A last line of nothing but NULs is empty by now and goes too.
        if (!line.empty() && line[0] != '#')
            uris.emplace_back(line);
    }
    return uris;
}

} // namespace os
