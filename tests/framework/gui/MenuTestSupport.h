// The fixture of the menu tests: a shown window holding a view that the menu's items are
// aimed at, which collects the codes of the messages that reach it.
// Threading: the test's thread; the target's codes are written on the window's thread and
// read under its lock.
#pragma once

#include <memory>
#include <vector>

#include "GuiTestSupport.h"

#include "gui/Menu.h"

namespace os::test {

// Collects the codes of the messages that reach it, with the thread they arrive on.
class MenuTarget : public View {
public:
    MenuTarget() : View({0, 0, 9, 9}, "target") {}
    void HandleMessage(Message* message) override {
        codes.push_back(message->GetCode());
        thread = get_thread_id();
    }
    std::vector<int> codes;
    thread_id thread = -1;
};

class MenuHostTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        host = Open({0, 0, 99, 99}, "host");
        target = new MenuTarget;
        host->AddChild(target);
        Show(host);
    }
    void TearDown() override {
        menu.reset();
        GuiTest::TearDown();
    }

    Window* host = nullptr;
    MenuTarget* target = nullptr;
    std::unique_ptr<Menu> menu;
};

} // namespace os::test
