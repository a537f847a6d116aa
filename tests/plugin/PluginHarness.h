// The real Dawnrun.so in a Dock host on the headless display, with a private home folder,
// and what the plug-in posted to the Dock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "display/headless/HeadlessDisplay.h"
#include "dock/DockHost.h"
#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "plugin/TestHome.h"

namespace harness {

class PluginInHost : public testing::Test {
protected:
    void SetUp() override {
        testhome::Home();
        testhome::ClearLists();
    }
    void TearDown() override {
        if (host)
            host->Shutdown();
        if (os::HeadlessDisplay* display = os::Desktop::GetHeadless())
            display->SetButtonTime(std::nullopt); // the next test's presses: the real clock's
    }

    // Starts a host and loads the plug-in into it; returns once its view is on the strip.
    void Load(DockEdge edge = DockEdge::Top) {
        {
            std::lock_guard<std::mutex> hold(lock);
            posted.clear(); // a test that loads again asks about the new host only
        }
        os::Desktop::StartHeadless();
        host = std::make_unique<DockHost>(os::Desktop::Get().GetScreenSize(), edge);
        host->Run();
        host->GetApp()->SetObserver([this](const os::Message& message) {
            std::lock_guard<std::mutex> hold(lock);
            posted.push_back(message);
        });
        std::string error;
        ASSERT_TRUE(host->Load(DAWNRUN_PLUGIN_FILE, &error)) << error;
        host->WaitIdle();
        os::Desktop::Get().WaitIdle();
    }

    std::vector<os::Message> Posted() {
        host->WaitIdle();
        std::lock_guard<std::mutex> hold(lock);
        return posted;
    }

    os::DockPlugin* Plugin() const { return host->GetPlugins().at(0)->plugin.get(); }

    // The plug-in's view, as its DOCK_ADD_VIEW named it.
    DockDawnrun* View() {
        for (const os::Message& message : Posted()) {
            void* view = nullptr;
            if (message.GetCode() == os::DOCK_ADD_VIEW &&
                message.FindPointer("view", &view) == os::OK)
                return static_cast<DockDawnrun*>(static_cast<os::View*>(view));
        }
        return nullptr;
    }

    // A point on the icon, in screen coordinates.
    os::Point OnIcon() {
        os::LooperLock locked(host->GetWindow());
        return View()->ConvertToScreen(os::Point(12, 12));
    }

    // Sends the view a command as its menus do, and waits until it has been handled.
    void Command(int32_t code) {
        host->GetWindow()->PostMessage(os::Message(code), View());
        os::Desktop::Get().WaitIdle();
    }

    std::vector<os::String> QuickLabels() {
        std::vector<os::String> labels;
        os::LooperLock locked(host->GetWindow());
        os::Menu* menu = View()->GetQuickMenu();
        for (int i = 0; i < menu->GetItemCount(); ++i)
            labels.push_back(menu->GetItemAt(i)->GetLabel());
        return labels;
    }

    std::vector<int32_t> QuickCodes() {
        std::vector<int32_t> codes;
        os::LooperLock locked(host->GetWindow());
        os::Menu* menu = View()->GetQuickMenu();
        for (int i = 0; i < menu->GetItemCount(); ++i)
            codes.push_back(menu->GetItemAt(i)->GetMessage()->GetCode());
        return codes;
    }

    std::unique_ptr<DockHost> host;
    std::mutex lock;
    std::vector<os::Message> posted; // guarded by lock
};

} // namespace harness
