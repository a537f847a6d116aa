// Editors on the headless display with HOME in a fresh folder: helpers to fill and read the
// list files, drive the window as the user would, and read what it shows.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "display/headless/HeadlessDisplay.h"
#include "editors/DawnrunSettings.h"
#include "editors/QuickLaunchSettings.h"
#include "gui/Desktop.h"
#include "launch/ListFile.h"

namespace editors_test {

// Says when a window is gone, so a test can wait for the closing itself.
class Latch {
public:
    void Open() {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    bool Wait() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return open; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
};

template <class Editor> class Watched : public Editor {
public:
    explicit Watched(Latch* gone) : gone(gone) {}
    ~Watched() override { gone->Open(); }

private:
    Latch* gone;
};

// Says when the window's table took on other rows, so a test can wait for the table to
// follow its file.
template <class Editor> class Following : public Editor {
public:
    // True once the table shows `expected`; false when it did not within the deadline.
    bool WaitForRows(const std::vector<LaunchEntry>& expected);

protected:
    void RowsShown() override {
        std::lock_guard guard(lock);
        ++shown;
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int shown = 0; // guarded by lock
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dawnrun-editor-home-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("HOME", pattern, 1);
        display = os::Desktop::StartHeadless();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        // Ends the editors and whatever they opened; windows that close each other (an
        // editor its requesters) cannot be quit one by one from here.
        os::Desktop::Shutdown();
        std::filesystem::remove_all(home);
    }
    static void Idle() { ASSERT_EQ(os::Desktop::Get().WaitIdle(), os::OK); }

    // As the dock view opens an editor.
    template <class Editor> Editor* Open(Editor* editor) {
        editor->CenterInScreen();
        editor->Show(true);
        editor->MakeFocus(true);
        Idle();
        return editor;
    }
    static std::vector<LaunchEntry> Entries(std::initializer_list<const char*> names) {
        std::vector<LaunchEntry> entries;
        for (const char* name : names)
            entries.push_back({name, std::string("/bin/") + name, std::string("-") + name});
        return entries;
    }
    static std::vector<LaunchEntry> FileList(ListKind kind) {
        return ListFile::Load(kind).Walk(MAX_LIST_ENTRIES + 10);
    }
    std::filesystem::path FilePath(ListKind kind) const { return ListFilePath(kind)->str(); }

public:
    static std::vector<LaunchEntry> Rows(ListEditor* editor) {
        std::vector<LaunchEntry> rows;
        editor->Lock();
        os::ListView* list = editor->GetListView();
        for (int i = 0; i < list->GetRowCount(); ++i) {
            auto* row = dynamic_cast<os::ListViewStringRow*>(list->GetRow(i));
            rows.push_back({row->GetString(0), row->GetString(1), row->GetString(2)});
        }
        editor->Unlock();
        return rows;
    }

protected:
    static void Select(ListEditor* editor, std::initializer_list<int> rows) {
        editor->Lock();
        editor->GetListView()->ClearSelection();
        for (int row : rows)
            editor->GetListView()->Select(row, true);
        editor->Unlock();
    }
    static void SetFields(ListEditor* editor, const char* name, const char* parameter) {
        editor->Lock();
        Field(editor, "TextAddApp")->SetValue(name);
        Field(editor, "TextAddParm")->SetValue(parameter);
        editor->Unlock();
    }
    static std::string FieldText(ListEditor* editor, const char* name) {
        editor->Lock();
        std::string text = Field(editor, name)->GetValue().str();
        editor->Unlock();
        return text;
    }
    static os::TextView* Field(ListEditor* editor, const char* name) {
        return dynamic_cast<os::TextView*>(editor->FindView(name));
    }
    // Presses one of the editor's buttons with the mouse.
    void Click(ListEditor* editor, const char* buttonName) {
        editor->Lock();
        os::View* button = editor->FindView(buttonName);
        const os::Point screen = button->ConvertToScreen(os::Point(4, 4));
        editor->Unlock();
        display->Click(screen);
        Idle();
    }
    static void Command(ListEditor* editor, int32_t code) {
        editor->PostMessage(code, editor);
        Idle();
    }
    static void Reply(ListEditor* editor, const char* path) {
        os::Message reply(os::FILE_REQUESTER_REPLY);
        reply.AddString("file/path", path);
        editor->PostMessage(reply, editor);
        Idle();
    }
    static os::FileRequester* LastRequester(ListEditor* editor) {
        editor->Lock();
        os::FileRequester* requester = editor->GetLastRequester();
        editor->Unlock();
        return requester;
    }
    static int CountWindows(const char* name) {
        int count = 0;
        for (os::Window* window : os::Desktop::Get().GetWindows())
            count += window->GetName() == name ? 1 : 0;
        return count;
    }

    std::filesystem::path home;
    os::HeadlessDisplay* display = nullptr;
};

template <class Editor>
bool Following<Editor>::WaitForRows(const std::vector<LaunchEntry>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        std::unique_lock guard(lock);
        const int seen = shown;
        guard.unlock();
        if (EditorTest::Rows(this) == expected)
            return true;
        guard.lock();
        if (!changed.wait_until(guard, deadline, [&] { return shown != seen; }))
            return false;
    }
}

} // namespace editors_test
