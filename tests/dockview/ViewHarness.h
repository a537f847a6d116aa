// A dock icon view on a headless window, built directly (not through Dawnrun.so) so that a
// test can see its "sync" runs and paints, and arm its drag.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "display/headless/HeadlessDisplay.h"
#include "dock/DockPlugin.h"
#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "gui/Window.h"
#include "plugin/RecordingLooper.h"
#include "plugin/TestHome.h"

namespace harness {

// Stands in for the plug-in object: the view needs one only for its file (the icon).
class StubPlugin : public os::DockPlugin {
public:
    explicit StubPlugin(const os::String& file = DAWNRUN_PLUGIN_FILE) {
        SetPluginId(os::register_image(file));
    }
    ~StubPlugin() override { os::unregister_image(GetPluginId()); }
    os::status_t Initialize() override { return os::OK; }
    void Delete() override {}
    os::String GetIdentifier() override { return "Stub"; }
};

using testhome::RecordingLooper;

class ProbeView : public DockDawnrun {
public:
    using DockDawnrun::ArmDrag;
    using DockDawnrun::DockDawnrun;
    using DockDawnrun::IsDragging;

    int syncs = 0;
    int paints = 0;

    void Paint(const os::Rect& updateRect) override {
        ++paints;
        DockDawnrun::Paint(updateRect);
    }
    void HandleMessage(os::Message* message) override {
        DockDawnrun::HandleMessage(message);
        std::lock_guard guard(handledLock);
        handled.push_back(message->GetCode());
        handledChanged.notify_all();
    }
    // Waits until the view has handled a message of `code` (on its window's thread).
    bool WaitForHandled(int32_t code, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::unique_lock guard(handledLock);
        return handledChanged.wait_for(guard, timeout, [&] {
            return std::find(handled.begin(), handled.end(), code) != handled.end();
        });
    }

protected:
    void RunSync() override { ++syncs; }

private:
    std::mutex handledLock;
    std::condition_variable handledChanged;
    std::vector<int32_t> handled; // codes, in the order handled
};

// A window with one attached ProbeView of `size`, at the window's top-left corner.
class ViewOnWindow : public testing::Test {
protected:
    static constexpr float SIZE = 40;

    void SetUp() override {
        testhome::Home();
        testhome::ClearLists();
        os::Desktop::StartHeadless();
        dockLooper = new RecordingLooper();
        dockLooper->Run();
        window = new os::Window(os::Rect(100, 100, 100 + SIZE - 1, 100 + SIZE - 1), "probe",
                                "Probe", os::WND_NO_BORDER);
        window->Show(true); // starts its thread
        plugin = std::make_unique<StubPlugin>(PluginFile());
        view = new ProbeView(plugin.get(), dockLooper);
        view->SetFrame(os::Rect(0, 0, SIZE - 1, SIZE - 1));
        window->Lock();
        Attach();
        window->Flush(); // the first paint, so that later counts start from a painted view
        window->Unlock();
        os::Desktop::Get().WaitIdle();
        // What the attach told the Dock (its state for the session bus), kept apart from what
        // the tests' own steps post.
        attachPosted = dockLooper->Drain();
    }

    void TearDown() override {
        window->Lock();
        for (os::Menu* menu : {view->GetMainMenu(), view->GetQuickMenu()})
            if (menu->IsOpen())
                menu->Close();
        window->RemoveChild(view);
        window->Unlock();
        delete view;
        window->Quit();
        dockLooper->Quit();
        os::Desktop::GetHeadless()->SetButtonTime(std::nullopt); // the real clock's again
    }

    // The file the view takes for its plug-in's own: its icon comes from there.
    virtual os::String PluginFile() const { return DAWNRUN_PLUGIN_FILE; }
    // Puts the view on the window; the window is locked.
    virtual void Attach() { window->AddChild(view); }

    // Runs a view hook as the window's thread would: with the window locked.
    template <typename Hook> void OnWindow(Hook hook) {
        {
            os::LooperLock locked(window); // also when the hook throws
            hook();
        }
        os::Desktop::Get().WaitIdle();
    }

    std::unique_ptr<StubPlugin> plugin;
    RecordingLooper* dockLooper = nullptr; // quits itself
    std::vector<os::Message> attachPosted;
    os::Window* window = nullptr; // quits itself
    ProbeView* view = nullptr;
};

} // namespace harness
