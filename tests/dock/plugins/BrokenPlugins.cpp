// Plug-ins that misbehave in one way each, chosen by BROKEN_KIND at build time, for the
// Dock's tests: the Dock must report each and go on with the others.
#include <stdexcept>

#include "dock/DockPlugin.h"
#include "gui/View.h"

#define KIND_THROWS_IN_INITIALIZE 1
#define KIND_THROWS_IN_ATTACH 2
#define KIND_NO_ENTRY 3

namespace {

// A view whose hooks throw: attaching it, and pressing a button on it.
class ThrowingView : public os::View {
public:
    ThrowingView() : os::View(os::Rect(), "throwing") {}
    void AttachedToWindow() override { throw std::runtime_error("attach refused"); }
    void MouseDown(const os::Point&, uint32_t) override {
        throw std::runtime_error("press refused");
    }
    os::Point GetPreferredSize(bool) const override { return {10, 10}; }
};

class BrokenPlugin : public os::DockPlugin {
public:
    os::status_t Initialize() override {
        if (BROKEN_KIND == KIND_THROWS_IN_INITIALIZE)
            throw std::runtime_error("no resources today");
        AddView(new ThrowingView());
        return os::OK;
    }
    void Delete() override {}
    os::String GetIdentifier() override { return "Broken"; }
};

} // namespace

#if BROKEN_KIND != KIND_NO_ENTRY
extern "C" __attribute__((visibility("default"))) os::DockPlugin* init_dock_plugin() {
    return new BrokenPlugin();
}
#endif
