/*
 * Tests path handling as plain text: no file is touched, so the paths need not exist. Two tables
 * of cases feed the parameterized tests, one for joining a component to a base and one for
 * splitting a path into its leaf and its directory. A last test covers conversion to a string and
 * comparison.
 */
#include "storage/Path.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct AppendCase {
    const char* base;
    const char* component;
    const char* expected;
    // gtest finds this function through the argument's type and uses it to show the case in its
    // output.
    friend void PrintTo(const AppendCase& c, std::ostream* out) {
        *out << '"' << c.base << "\" + \"" << c.component << '"';
    }
};

class PathAppend : public testing::TestWithParam<AppendCase> {};

TEST_P(PathAppend, JoinsWithOneSlash) {
    os::Path path(GetParam().base);
    path.Append(GetParam().component);
    EXPECT_EQ(path.GetPath().str(), GetParam().expected);
}

// Slashes at the seam collapse into one, even when both sides bring several. An empty base adds no
// slash, so "rel" stays relative and "/abs" stays absolute. A component that is empty or only a
// slash leaves the base "a" unchanged.
INSTANTIATE_TEST_SUITE_P(Storage, PathAppend,
                         testing::Values(AppendCase{"/home/u", "Settings", "/home/u/Settings"},
                                         AppendCase{"/home/u/", "Settings", "/home/u/Settings"},
                                         AppendCase{"/home/u", "/Settings", "/home/u/Settings"},
                                         AppendCase{"/home/u//", "//Settings", "/home/u/Settings"},
                                         AppendCase{"/", "etc", "/etc"},
                                         AppendCase{"", "rel", "rel"},
                                         AppendCase{"", "/abs", "/abs"},
                                         AppendCase{"a", "b/c", "a/b/c"}, AppendCase{"a", "", "a"},
                                         AppendCase{"a", "/", "a"}));

struct SplitCase {
    const char* path;
    const char* leaf;
    const char* dir;
    friend void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }
};

class PathSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, LeafAndDir) {
    os::Path path(GetParam().path);
    EXPECT_EQ(path.GetLeaf().str(), GetParam().leaf);
    EXPECT_EQ(path.GetDir().GetPath().str(), GetParam().dir);
}

// A trailing slash does not make an empty leaf: "/a/b/" splits like "/a/b". The directory of "/x"
// keeps its slash, because "" would mean a relative path, as it does for "file". The root itself
// has neither leaf nor directory.
INSTANTIATE_TEST_SUITE_P(Storage, PathSplit,
                         testing::Values(SplitCase{"/home/u/Settings", "Settings", "/home/u"},
                                         SplitCase{"/x", "x", "/"}, SplitCase{"/a/b/", "b", "/a"},
                                         SplitCase{"/a//b", "b", "/a"},
                                         SplitCase{"dir/file", "file", "dir"},
                                         SplitCase{"file", "file", ""}, SplitCase{"/", "", ""},
                                         SplitCase{"", "", ""}));

TEST(Path, ConvertsAndCompares) {
    os::Path path("/a");
    os::String text = path;
    EXPECT_EQ(text, "/a");
    EXPECT_TRUE(os::Path().IsEmpty());
    EXPECT_EQ(os::Path("/a/b").GetDir(), path);
}

} // namespace
