// What the widgets tell assistive technology, and the requests that come back: the tree a
// window builds of them, the listener that gets it, and actions, selections and text carried
// out on the window's thread.
#include <condition_variable>

#include "WidgetHarness.h"
#include "core/Messenger.h"
#include "gui/AccessibleNode.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/StringView.h"
#include "gui/widgets/TextView.h"

namespace widgets_test {
namespace {

using os::AccessibleNode;
using os::AccessibleRequest;
using os::AccessibleRole;
using os::Rect;

constexpr int32_t PRESSED = 42;

// Keeps what the windows publish, and wakes a test that waits for a window's next tree.
class RecordingListener : public os::AccessibleListener {
public:
    void WindowPublished(std::shared_ptr<const os::AccessibleWindow> tree) override {
        std::lock_guard guard(mutex);
        last = std::move(tree);
        ++published;
        changed.notify_all();
    }
    void WindowWithdrawn(os::handler_token window) override {
        std::lock_guard guard(mutex);
        withdrawn.push_back(window);
        changed.notify_all();
    }
    // The first tree published after `count` trees; null at the deadline.
    std::shared_ptr<const os::AccessibleWindow> WaitBeyond(int count) {
        std::unique_lock guard(mutex);
        changed.wait_for(guard, std::chrono::seconds(5), [&] { return published > count; });
        return published > count ? last : nullptr;
    }
    int Published() {
        std::lock_guard guard(mutex);
        return published;
    }
    std::vector<os::handler_token> Withdrawn() {
        std::lock_guard guard(mutex);
        return withdrawn;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<const os::AccessibleWindow> last;
    int published = 0;
    std::vector<os::handler_token> withdrawn;
};

const AccessibleNode* FindNode(const AccessibleNode& node, os::handler_token owner,
                               int part = AccessibleNode::WHOLE_VIEW) {
    if (node.owner == owner && node.part == part)
        return &node;
    for (const AccessibleNode& child : node.children)
        if (const AccessibleNode* found = FindNode(child, owner, part))
            return found;
    return nullptr;
}

class AccessibleWidgetsTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        button =
            Add(new os::Button(Rect(10, 10, 89, 33), "Go", "_Go on", new os::Message(PRESSED)));
        field = Add(new os::TextView(Rect(10, 40, 189, 63), "Field", "grüße"));
        label = Add(new os::StringView(Rect(10, 70, 189, 93), "Label", "Name:"));
        // A label and the field right of it, as the editors lay them out.
        Add(new os::StringView(Rect(10, 110, 69, 133), "CommandLabel", "Command:"));
        commandField = Add(new os::TextView(Rect(75, 110, 189, 133), "Command", ""));
        list = Add(new os::ListView(Rect(200, 10, 399, 199), "List"));
        window->Lock();
        list->InsertColumn("Name", 80);
        list->InsertColumn("Command", 100);
        for (const char* name : {"Editor", "Terminal"}) {
            auto* row = new os::ListViewStringRow;
            row->AppendString(name);
            row->AppendString(std::string("/usr/bin/") + name);
            list->InsertRow(row);
        }
        list->Select(1);
        window->Unlock();
        ShowAndFocus(field);
    }
    os::AccessibleWindow Build() {
        os::LooperLock guard(window);
        return os::AccessibleTree::Build(window);
    }
    void Request(AccessibleRequest::Kind kind, os::View* view, int part = -1, int index = 0,
                 const os::String& text = "") {
        AccessibleRequest request;
        request.kind = kind;
        request.owner = view->GetToken();
        request.part = part;
        request.index = index;
        request.text = text;
        ASSERT_EQ(os::Messenger(window).SendMessage(os::AccessibleTree::RequestMessage(request)),
                  os::OK);
        Idle();
    }
    os::Button* button = nullptr;
    os::TextView* field = nullptr;
    os::TextView* commandField = nullptr;
    os::StringView* label = nullptr;
    os::ListView* list = nullptr;
};

TEST_F(AccessibleWidgetsTest, EachWidgetSaysItsRoleNameStatesAndActions) {
    const os::AccessibleWindow tree = Build();
    EXPECT_EQ(tree.root.role, AccessibleRole::Frame);
    EXPECT_EQ(tree.root.name, "Test");
    EXPECT_TRUE(tree.root.Has(os::STATE_ACTIVE));
    const struct {
        os::View* view;
        AccessibleRole role;
        const char* name;
        std::vector<os::String> actions;
        bool focused;
    } cases[] = {
        // The underscore that marks the keyboard letter is not read out.
        {button, AccessibleRole::PushButton, "Go on", {"click"}, false},
        // A field is named by the label on its left, not by one above or below it.
        {field, AccessibleRole::Entry, "", {}, true},
        {commandField, AccessibleRole::Entry, "Command:", {}, false},
        {label, AccessibleRole::Label, "Name:", {}, false},
        {list, AccessibleRole::Table, "", {}, false},
    };
    for (const auto& c : cases) {
        const AccessibleNode* node = FindNode(tree.root, c.view->GetToken());
        ASSERT_NE(node, nullptr) << c.view->GetName().str();
        EXPECT_EQ(node->role, c.role) << c.view->GetName().str();
        EXPECT_EQ(node->name, c.name) << c.view->GetName().str();
        EXPECT_EQ(node->actions, c.actions) << c.view->GetName().str();
        EXPECT_EQ(node->Has(os::STATE_FOCUSED), c.focused) << c.view->GetName().str();
        EXPECT_TRUE(node->Has(os::STATE_SHOWING) && node->Has(os::STATE_ENABLED))
            << c.view->GetName().str();
    }
    const AccessibleNode* field = FindNode(tree.root, this->field->GetToken());
    EXPECT_TRUE(field->editable && field->Has(os::STATE_EDITABLE));
    EXPECT_EQ(field->text, "grüße");
    EXPECT_EQ(field->caret, std::string("grüße").size()); // a byte offset: the bridge counts
}

TEST_F(AccessibleWidgetsTest, AListIsATableOfRowsOfCellsWithItsSelection) {
    const os::AccessibleWindow tree = Build();
    const AccessibleNode* table = FindNode(tree.root, list->GetToken());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isTable);
    EXPECT_EQ(table->columnTitles, (std::vector<os::String>{"Name", "Command"}));
    ASSERT_EQ(table->children.size(), 2u);
    const char* names[] = {"Editor", "Terminal"};
    for (int row = 0; row < 2; ++row) {
        const AccessibleNode& node = table->children[size_t(row)];
        EXPECT_EQ(node.role, AccessibleRole::TableRow);
        EXPECT_EQ(node.part, row);
        EXPECT_EQ(node.Has(os::STATE_SELECTED), row == 1) << row;
        ASSERT_EQ(node.children.size(), 2u);
        EXPECT_EQ(node.children[0].name, names[row]);
        EXPECT_EQ(node.children[1].name, std::string("/usr/bin/") + names[row]);
        EXPECT_EQ(node.children[0].role, AccessibleRole::TableCell);
        // Every node keeps an id of its own.
        EXPECT_NE(node.GetId(), node.children[0].GetId());
        EXPECT_NE(node.children[0].GetId(), node.children[1].GetId());
    }
    // The rows lie one under the other inside the list, on the screen.
    EXPECT_LT(table->children[0].extents.bottom, table->children[1].extents.top);
    EXPECT_GE(table->children[0].extents.left, table->extents.left);
}

TEST_F(AccessibleWidgetsTest, RequestsAreCarriedOutOnTheWindowsThread) {
    Request(AccessibleRequest::DO_ACTION, button, -1, 0);
    EXPECT_EQ(Codes(), std::vector<int32_t>{PRESSED});
    Request(AccessibleRequest::DO_ACTION, button, -1, 1); // a button has one action
    EXPECT_TRUE(Codes().empty());

    Request(AccessibleRequest::SET_TEXT, field, -1, 0, "new text");
    Request(AccessibleRequest::SELECT, list, 0);
    window->Lock();
    EXPECT_EQ(field->GetValue(), "new text");
    EXPECT_TRUE(list->IsSelected(0));
    EXPECT_FALSE(list->IsSelected(1)); // the list selects one row at a time
    window->Unlock();
    Request(AccessibleRequest::DESELECT, list, 0);
    Request(AccessibleRequest::SELECT, list, 7); // no such row
    window->Lock();
    EXPECT_EQ(list->GetFirstSelected(), -1);
    window->Unlock();
}

TEST_F(AccessibleWidgetsTest, ARequestForAViewOfAnotherWindowIsIgnored) {
    auto* other = new RecordingWindow(Rect(500, 100, 699, 299));
    other->Lock();
    auto* stranger = new os::Button(Rect(0, 0, 50, 20), "Stranger", "Stranger", new os::Message(7));
    other->AddChild(stranger);
    other->Unlock();
    other->Show(true);
    Idle();
    // Sent to this window, the request names a view that is not in it.
    Request(AccessibleRequest::DO_ACTION, stranger, -1, 0);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(other->TakeMessages().empty());
    other->Quit();
    Idle();
}

TEST_F(AccessibleWidgetsTest, TreesArePublishedOnlyWhileAListenerIsThere) {
    RecordingListener listener;
    os::AccessibleTree::SetListener(&listener);
    // A listener that comes is sent every window's tree at once.
    std::shared_ptr<const os::AccessibleWindow> tree = listener.WaitBeyond(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->window, window->GetToken());
    // Typing changes the field; the next tree has the new text.
    const int before = listener.Published();
    Type("x");
    tree = listener.WaitBeyond(before);
    ASSERT_NE(tree, nullptr);
    const AccessibleNode* node = FindNode(tree->root, field->GetToken());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text, "grüßex");

    os::AccessibleTree::SetListener(nullptr);
    const int after = listener.Published();
    Type("y");
    EXPECT_EQ(listener.Published(), after);
    EXPECT_FALSE(os::AccessibleTree::IsListening());
}

TEST_F(AccessibleWidgetsTest, AWindowThatGoesIsWithdrawn) {
    RecordingListener listener;
    os::AccessibleTree::SetListener(&listener);
    auto* other = new RecordingWindow(Rect(500, 100, 699, 299));
    const os::handler_token token = other->GetToken();
    other->Show(true);
    Idle();
    other->Quit();
    Idle();
    os::AccessibleTree::SetListener(nullptr);
    EXPECT_EQ(listener.Withdrawn(), std::vector<os::handler_token>{token});
}

} // namespace
} // namespace widgets_test
