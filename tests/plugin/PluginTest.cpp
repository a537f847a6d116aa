// Dawnrun.so as the Dock drives it: its identifier, the view it hands over and withdraws,
// the icon from its own file, and the start-up run each attach starts.
#include <dlfcn.h>

#include "dockview/Commands.h"
#include "plugin/PluginHarness.h"
#include "plugin/RecordingLooper.h"

namespace {

using testhome::Home;
using testhome::ShellEntry;
using testhome::WaitForFile;

// Null comes back both for a missing field and for one that holds null, but only the missing one
// fails the test. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
void* PointerField(const os::Message& message, const char* name) {
    void* pointer = nullptr;
    EXPECT_EQ(message.FindPointer(name, &pointer), os::OK) << name;
    return pointer;
}

// The plug-in object without a Dock: its requests go to a looper that only records them,
// so its view is never attached.
class PluginAlone : public testing::Test {
protected:
    // Builds the plug-in as a host would: open the library, find its C entry point by name, and
    // take ownership of the object that it returns. The library handle is not closed, so the code
    // behind the plug-in and its views stays mapped.
    void SetUp() override {
        testhome::Home();
        testhome::ClearLists();
        void* handle = dlopen(DAWNRUN_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto entry = reinterpret_cast<init_dock_plugin_t>(dlsym(handle, "init_dock_plugin"));
        ASSERT_NE(entry, nullptr);
        app = new testhome::RecordingLooper();
        app->Run();
        plugin.reset(entry());
        // Has to be set before a test calls Initialize() or Delete(), since both post their
        // requests to this looper.
        plugin->SetApp(app);
        plugin->SetPluginId(os::register_image(DAWNRUN_PLUGIN_FILE));
    }
    // The looper goes last because the plug-in was given it as its app and may hold it until
    // destroyed. It is told to quit rather than deleted, as it disposes of itself.
    void TearDown() override {
        for (os::View* view : views)
            delete view;
        plugin.reset();
        app->Quit();
    }
    // Empties the recorder, so each call returns only what was posted since the one before. Views
    // are collected from DOCK_ADD_VIEW alone; DOCK_REMOVE_VIEW names the same view again, and
    // collecting it there too would make TearDown delete it twice.
    std::vector<os::Message> Drain() {
        std::vector<os::Message> messages = app->Drain();
        for (const os::Message& message : messages) {
            void* view = nullptr;
            if (message.GetCode() == os::DOCK_ADD_VIEW &&
                message.FindPointer("view", &view) == os::OK)
                views.push_back(static_cast<os::View*>(view));
        }
        return messages;
    }

    testhome::RecordingLooper* app = nullptr; // quits itself
    std::unique_ptr<os::DockPlugin> plugin;
    std::vector<os::View*> views; // handed over to "the Dock", that is this test
};

TEST_F(PluginAlone, IdentifierIsDawnrunBeforeAndAfterInitialize) {
    EXPECT_EQ(plugin->GetIdentifier(), "Dawnrun");
    ASSERT_EQ(plugin->Initialize(), os::OK);
    EXPECT_EQ(plugin->GetIdentifier(), "Dawnrun");
}

// Counting the messages first makes posted[0] valid and catches a request posted twice.
TEST_F(PluginAlone, InitializePostsOneAddViewNamingPluginAndView) {
    ASSERT_EQ(plugin->Initialize(), os::OK);
    std::vector<os::Message> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].GetCode(), os::DOCK_ADD_VIEW);
    EXPECT_EQ(PointerField(posted[0], "plugin"), plugin.get());
    auto* view = static_cast<os::View*>(PointerField(posted[0], "view"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "dawnrun");
}

TEST_F(PluginAlone, DeletePostsOneRemoveViewAndLeavesTheViewAlive) {
    ASSERT_EQ(plugin->Initialize(), os::OK);
    // This first Drain() also takes the add request out of the recorder, so the next one shows
    // only what Delete() posted. at(0) throws if nothing was posted.
    void* view = PointerField(Drain().at(0), "view");
    plugin->Delete();
    std::vector<os::Message> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].GetCode(), os::DOCK_REMOVE_VIEW);
    EXPECT_EQ(PointerField(posted[0], "plugin"), plugin.get());
    EXPECT_EQ(PointerField(posted[0], "view"), view);
    // Starts at 0, so the -1 expected below can only have come from the message.
    int32_t thread = 0;
    EXPECT_EQ(posted[0].FindInt32("thread", &thread), os::OK);
    EXPECT_EQ(thread, -1);
    // Still the Dock's to use: it answers as a live view does.
    EXPECT_EQ(static_cast<os::View*>(view)->GetName(), "dawnrun");
}

TEST_F(PluginAlone, UnattachedViewHasItsMenusAndTheIconSize) {
    ASSERT_EQ(plugin->Initialize(), os::OK);
    // The message carries an untyped pointer to an os::View, so it is cast back to that type first
    // and only then down to the derived class.
    auto* view =
        static_cast<DockDawnrun*>(static_cast<os::View*>(PointerField(Drain().at(0), "view")));
    EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24));
    EXPECT_EQ(view->GetMainMenu()->GetItemCount(), 10);
    // SetUp cleared the lists, so the quick menu exists but has no items, while the main menu's
    // ten rows do not depend on a list.
    EXPECT_EQ(view->GetQuickMenu()->GetItemCount(), 0);
}

TEST_F(PluginAlone, DeleteBeforeInitializeNamesNoView) {
    plugin->Delete();
    std::vector<os::Message> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    // The field must still be present and hold null: PointerField fails the test if it is missing.
    EXPECT_EQ(PointerField(posted[0], "view"), nullptr);
}

// Here a real host handles the requests, so the view does get attached to a window.
class PluginAttached : public harness::PluginInHost {};

TEST_F(PluginAttached, ViewIsOnTheStripWithTheIconsSize) {
    Load();
    DockDawnrun* view = View();
    ASSERT_NE(view, nullptr);
    host->GetWindow()->Lock();
    EXPECT_EQ(view->GetWindow(), host->GetWindow());
    EXPECT_EQ(view->GetPreferredSize(true), os::Point(24, 24));
    EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24));
    // A rectangle's right edge is its last pixel, so an icon 24 pixels wide spans 0 to 23 and its
    // width reads 23.
    EXPECT_EQ(view->GetFrame().Width(), 23.0f);
    host->GetWindow()->Unlock();
}

TEST_F(PluginAttached, AttachStartsTheStartupRun) {
    // Written before Load(), because attaching the view is what starts the run over this list.
    testhome::WriteList(ListKind::Startup, {ShellEntry("First", "touch " + Home() / "first")});
    Load();
    EXPECT_TRUE(WaitForFile(Home() / "first"));
}

// A host's shutdown tells every walk to stop, for good while it lasts; a host started after
// it in the same process (as every test here is) runs its list again.
TEST_F(PluginAttached, AHostStartedAfterAnotherShutDownRunsItsStartupList) {
    Load();
    host.reset();
    // Written only once the first host is gone, so the file "next" shows that the second host ran
    // the list.
    testhome::WriteList(ListKind::Startup, {ShellEntry("Next", "touch " + Home() / "next")});
    Load();
    EXPECT_TRUE(WaitForFile(Home() / "next"));
}

TEST_F(PluginAttached, WithdrawnViewIsDetachedAndAttachingAgainStartsASecondRun) {
    Load();
    DockDawnrun* view = View();
    {
        // The lock is held across the detach and the check, and the closing brace releases it
        // before the list is written.
        os::LooperLock locked(host->GetWindow());
        ASSERT_NE(host->GetWindow()->DetachPluginView(view), nullptr);
        EXPECT_EQ(view->GetWindow(), nullptr);
    }

    // Load() attached the view with no start-up entries, so the file "again" marks the run started
    // by the second attach.
    testhome::WriteList(ListKind::Startup, {ShellEntry("Again", "touch " + Home() / "again")});
    host->GetWindow()->Lock();
    host->GetWindow()->AttachPluginView(view);
    EXPECT_EQ(view->GetPreferredSize(false), os::Point(24, 24)) << "the icon is loaded again";
    // Released before the wait for the file, so that the window's thread is not held up meanwhile.
    host->GetWindow()->Unlock();
    EXPECT_TRUE(WaitForFile(Home() / "again"));
}

TEST_F(PluginAttached, DeleteTakesTheViewOffTheStrip) {
    Load();
    Plugin()->Delete();
    // Delete() only posts a request; the strip can be checked once the host has handled it.
    host->WaitIdle();
    host->GetWindow()->Lock();
    EXPECT_TRUE(host->GetWindow()->GetPluginViews().empty());
    host->GetWindow()->Unlock();
}

} // namespace
