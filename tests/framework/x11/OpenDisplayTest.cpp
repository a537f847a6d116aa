/*
 * Checks which backend os::OpenDisplay picks from its argument and the DISPLAY variable: X11 when
 * a server answers, headless only when asked for, and otherwise an exception that gives the
 * reason. Each check sets DISPLAY through a scoped object, so the tests do not affect one another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "XvfbServer.h"
#include "display/Backend.h"

namespace {

// Sets DISPLAY for one test and puts the old value back.
class DisplayVariable {
public:
    // A null value unsets the variable, while "" sets it to nothing; the error cases need both.
    // The old value is copied first, as setenv may invalidate what getenv returned.
    explicit DisplayVariable(const char* value) {
        if (const char* old = getenv("DISPLAY"))
            saved = old;
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    ~DisplayVariable() {
        if (saved.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", saved.c_str(), 1);
    }

private:
    std::string saved;
};

} // namespace

TEST(OpenDisplayTest, ChoosesX11WhenTheServerAnswers) {
    std::string why;
    XvfbServer* server = SharedXvfb(&why);
    if (!server)
        GTEST_SKIP() << why;
    // Declared before the displays, so it is destroyed after them and DISPLAY stays valid while
    // they are open.
    DisplayVariable variable(server->GetDisplay().c_str());
    os::String description;
    auto display = os::OpenDisplay(false, &description);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(description, "X11 display " + server->GetDisplay());

    // DISPLAY still names a server that answers, so only the argument can lead to the headless
    // one. Searching backwards from position 0 tests for a prefix.
    auto forced = os::OpenDisplay(true, &description);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(description.str().rfind("headless", 0), 0u) << description.str();
}

TEST(OpenDisplayTest, ADisplayThatCannotBeReachedIsAnErrorNeverHeadless) {
    struct Case {
        const char* display;
        const char* reason;
    };
    const Case cases[] = {
        {nullptr, "DISPLAY is not set"},
        {"", "DISPLAY is not set"},
        {":9999", "cannot connect to the X server :9999"},
    };
    for (const Case& c : cases) {
        DisplayVariable variable(c.display);
        try {
            // Returning at all is the failure here, even with a headless display.
            os::OpenDisplay(false);
            ADD_FAILURE() << "opened a display for DISPLAY=" << (c.display ? c.display : "(unset)");
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}
