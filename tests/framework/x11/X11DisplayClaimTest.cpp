// A name claimed on an X display: one owner at a time, another client is told so, and the
// name is free again the moment its owner lets it go (as when the process ends).
#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "display/x11/X11Display.h"

namespace {

TEST(X11DisplayClaimTest, OneOwnerAtATimeAndFreeAgainWhenItGoes) {
    std::string why;
    XvfbServer* server = SharedXvfb(&why);
    if (!server)
        GTEST_SKIP() << why;
    const std::string name = "_DAWNRUN_TEST_CLAIM";
    auto first = std::make_unique<os::X11Display>(server->GetDisplay().c_str());
    os::X11Display second(server->GetDisplay().c_str());
    os::String reason;
    ASSERT_EQ(first->ClaimDisplayName(name, &reason), os::OK) << reason.str();
    EXPECT_EQ(first->ClaimDisplayName(name, &reason), os::OK) << "claiming again is harmless";
    EXPECT_EQ(second.ClaimDisplayName(name, &reason), os::E_EXISTS);
    EXPECT_NE(reason.str().find(name + "_S0"), std::string::npos) << reason.str();
    EXPECT_EQ(second.ClaimDisplayName("_DAWNRUN_TEST_OTHER", &reason), os::OK) << reason.str();
    first.reset();
    EXPECT_EQ(second.ClaimDisplayName(name, &reason), os::OK) << reason.str();
}

TEST(X11DisplayClaimTest, HeadlessHasNoNamesToClaim) {
    auto display = os::OpenDisplay(true);
    os::String reason;
    EXPECT_EQ(display->ClaimDisplayName("_DAWNRUN_TEST_CLAIM", &reason), os::E_NOT_SUPPORTED);
}

} // namespace
