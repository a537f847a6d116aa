// The X11 backend's scale: read from the resource database the desktop loaded (xrdb), the
// toolkits' variables winning over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "X11Fixture.h"

namespace {

// Sets (or, with nothing, deletes) a variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name))
            saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

class X11ScaleTest : public X11DisplayTest {
protected:
    void TearDown() override {
        if (probe)
            SetResources(std::nullopt); // other tests on this server see no database
        X11DisplayTest::TearDown();
    }
    void SetResources(const std::optional<std::string>& resources) {
        if (resources)
            xcb_change_property(probe->Get(), XCB_PROP_MODE_REPLACE, probe->GetRoot(),
                                XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                                uint32_t(resources->size()), resources->data());
        else
            xcb_delete_property(probe->Get(), probe->GetRoot(), XCB_ATOM_RESOURCE_MANAGER);
        probe->Sync();
    }
    double ScaleOfANewConnection() {
        return os::X11Display(server->GetDisplay().c_str()).GetScale();
    }
};

TEST_F(X11ScaleTest, FollowsXftDpiUnlessAToolkitScaleIsSet) {
    struct Case {
        std::optional<std::string> resources;
        const char* gdkScale;
        double scale;
    };
    // A database longer than one read of the property, with the resolution at its end.
    std::string busy;
    for (int i = 0; i < 40000; ++i)
        busy += "app" + std::to_string(i) + ".background:\t#202020\n";
    busy += "Xft.dpi:\t192\n";
    const Case cases[] = {
        {std::nullopt, nullptr, 1},
        {"Xft.dpi:\t96\n", nullptr, 1},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", nullptr, 2},
        {"Xft.dpi:\t144\n", nullptr, 1.5},
        {busy, nullptr, 2},
        {"Xft.dpi:\t192\n", "1", 1},
        {std::nullopt, "2", 2},
    };
    ScopedVariable noQtScale("QT_SCALE_FACTOR", nullptr);
    for (const Case& c : cases) {
        ScopedVariable gdkScale("GDK_SCALE", c.gdkScale);
        SetResources(c.resources);
        EXPECT_EQ(ScaleOfANewConnection(), c.scale)
            << (c.resources ? c.resources->substr(0, 40) : "(no database)") << " GDK_SCALE "
            << (c.gdkScale ? c.gdkScale : "(unset)");
    }
}

} // namespace
