// Which display OpenDisplay picks from the choice and the environment, where no compositor
// or X server answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "display/Backend.h"

namespace {

// Sets (or, with null, unsets) an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        // The old value is copied before the variable changes, because the pointer from getenv
        // need not stay valid after setenv.
        if (const char* old = getenv(name))
            saved = old, hadValue = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (hadValue)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    std::string saved;
    // Tells a variable that was set to an empty string from one that was not set at all.
    bool hadValue = false;
};

// An absolute path is used by libwayland as it stands, without XDG_RUNTIME_DIR in front.
constexpr const char* NO_COMPOSITOR = "/nonexistent/dawnrun-test-wayland-socket";

// Gives the text of the runtime_error, or an empty string if a display opened. Other exception
// types pass through and fail the test.
std::string ErrorOf(os::DisplayChoice choice) {
    try {
        os::OpenDisplay(choice);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(OpenDisplayChoice, WaylandWithoutACompositorOrDisplayIsAnErrorThatSaysWhatToDo) {
    ScopedVariable wayland("WAYLAND_DISPLAY", NO_COMPOSITOR);
    // With DISPLAY unset there is no X server to try, so the message has to name the missing
    // variable.
    ScopedVariable x11("DISPLAY", nullptr);
    std::string automatic = ErrorOf(os::DisplayChoice::Automatic);
    EXPECT_NE(automatic.find(NO_COMPOSITOR), std::string::npos) << automatic;
    EXPECT_NE(automatic.find("set DISPLAY"), std::string::npos) << automatic;
    EXPECT_NE(ErrorOf(os::DisplayChoice::Wayland), "");
}

TEST(OpenDisplayChoice, WaylandThatFailsTriesX11AndNeverGoesHeadless) {
    ScopedVariable wayland("WAYLAND_DISPLAY", NO_COMPOSITOR);
    ScopedVariable x11("DISPLAY", ":65000"); // no server there either
    // A silent fall back to headless would not throw; the text would be empty and both searches
    // below would fail.
    std::string automatic = ErrorOf(os::DisplayChoice::Automatic);
    EXPECT_NE(automatic.find(NO_COMPOSITOR), std::string::npos) << automatic;
    EXPECT_NE(automatic.find(":65000"), std::string::npos) << automatic;
}

TEST(OpenDisplayChoice, AnExplicitChoiceIsNeverSwapped) {
    ScopedVariable wayland("WAYLAND_DISPLAY", NO_COMPOSITOR);
    ScopedVariable x11("DISPLAY", ":65000");
    EXPECT_NE(ErrorOf(os::DisplayChoice::X11), "");
    EXPECT_NE(ErrorOf(os::DisplayChoice::Wayland), "");
    os::String description;
    os::OpenDisplay(os::DisplayChoice::Headless, &description);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(description.str().rfind("headless", 0), 0u) << description.str();
}

} // namespace
