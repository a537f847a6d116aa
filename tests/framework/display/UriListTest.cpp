// The text/uri-list of a drop, as the X11 and Wayland drag sources write it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/UriList.h"

namespace {

TEST(ParseUriList, TakesTheLinesAsSourcesWriteThem) {
    struct Case {
        std::string text;
        std::vector<os::String> uris;
    };
    const Case cases[] = {
        {"file:///a\r\n#c\r\n\r\nfile:///b\nfile:///c", {"file:///a", "file:///b", "file:///c"}},
        {std::string("file:///a\r\n\0", 12), {"file:///a"}}, // the NUL some sources end with
        {std::string("file:///a\0", 10), {"file:///a"}},
        {"#only a comment\n", {}},
        {"\n\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::ParseUriList(c.text), c.uris) << c.text;
}

} // namespace
