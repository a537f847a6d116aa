// The application's objects as a reader's library reads them over a real bus daemon: each
// interface's answers, in the protocol's types and offsets, for a tree as a window publishes
// it, and the errors for what is not there.
#include "accessibility/AtspiObjects.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdarg>
#include <future>

#include "bus/SessionBus.h"

namespace {

using os::AccessibleNode;
using os::AccessibleRole;

// Serves a hand-made tree through os::AtspiObjects on a private dbus-daemon and reads it back with
// a plain sd-bus client. The fixture connects the server first, puts the tree in the store,
// registers the handler and learns the server's unique name, then starts the client that addresses
// its calls to that name. StringReply and Property turn a reply, or the name of its error in
// parentheses, into one string, which lets the tests compare good and failing answers alike.
// Without a daemon the tests skip.
constexpr int DEADLINE_MS = 10000;
// sd-bus counts in microseconds: this is the same ten seconds as DEADLINE_MS.
constexpr uint64_t CALL_DEADLINE_US = 10000000;
constexpr os::handler_token WINDOW = 900000001; // no looper has it: requests cannot go
constexpr os::handler_token BUTTON = 900000002;
constexpr os::handler_token FIELD = 900000003;
constexpr os::handler_token LIST = 900000004;

// A bus daemon of the test's own, ended with the test.
class BusDaemon {
public:
    BusDaemon() {
        int out[2];
        // Both ends close on exec. dup2 gives the child a stdout without that flag, so the daemon
        // keeps the write end there and nowhere else.
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   "--print-address", static_cast<char*>(nullptr));
            // Reached when exec fails. _exit skips the test process's exit handlers, and the
            // closed pipe lets the parent read nothing, leave the address empty and have SetUp
            // skip.
            _exit(127);
        }
        // With its own copy of the write end open, the parent would see no end of file from a
        // child that died and would sit out the whole deadline.
        close(out[1]);
        // The daemon prints its address once it takes clients.
        pollfd ready{out[0], POLLIN, 0};
        char buffer[512] = {};
        if (poll(&ready, 1, DEADLINE_MS) == 1) {
            ssize_t got = read(out[0], buffer, sizeof buffer - 1);
            if (got > 0)
                address = std::string(buffer, size_t(got));
        }
        close(out[0]);
        while (!address.empty() && (address.back() == '\n'))
            address.pop_back();
    }
    ~BusDaemon() {
        // pid is still -1 when pipe2 or fork failed, and kill with -1 would signal every process
        // this user may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string address;

private:
    pid_t pid = -1;
};

AccessibleNode Node(os::handler_token owner, AccessibleRole role, const char* name, int part = -1) {
    AccessibleNode node;
    node.owner = owner;
    node.part = part;
    node.role = role;
    node.name = name;
    node.extents = os::Rect(10, 20, 49, 39);
    node.Set(os::STATE_SHOWING);
    return node;
}

std::shared_ptr<const os::AccessibleWindow> Tree() {
    auto tree = std::make_shared<os::AccessibleWindow>();
    tree->window = WINDOW;
    tree->root = Node(WINDOW, AccessibleRole::Frame, "Editor");
    tree->root.extents = os::Rect(100, 200, 499, 499);
    AccessibleNode button = Node(BUTTON, AccessibleRole::PushButton, "Find & Add");
    button.actions = {"click"};
    button.Set(os::STATE_FOCUSED);
    // The corners belong to the rectangle: 110 to 189 is 80 wide and 220 to 243 is 24 high, the
    // size GetExtents is expected to give.
    button.extents = os::Rect(110, 220, 189, 243);
    AccessibleNode field = Node(FIELD, AccessibleRole::Entry, "Name:");
    field.hasText = field.editable = true;
    field.text = "grüße";
    // A byte offset, 7 here; the CaretOffset property is expected to say 5.
    field.caret = field.text.size();
    AccessibleNode list = Node(LIST, AccessibleRole::Table, "");
    list.isTable = true;
    list.columnTitles = {"Name", "Command"};
    for (int row = 0; row < 2; ++row) {
        AccessibleNode node = Node(LIST, AccessibleRole::TableRow, "", row);
        node.Set(os::STATE_SELECTED, row == 1);
        // Cell parts start one block of 65536 up: row 0 has 65536 and 65537, row 1 has 131072 and
        // 131073. Counted from row * 65536, the cells of row 0 would share parts 0 and 1 with the
        // rows.
        for (int column = 0; column < 2; ++column)
            node.children.push_back(
                Node(LIST, AccessibleRole::TableCell, row ? "b" : "a", (row + 1) * 65536 + column));
        list.children.push_back(node);
    }
    tree->root.children = {button, field, list};
    return tree;
}

// Takes the path from the class under test, so the tests do not depend on how a path is spelled. A
// token with no node in the tree, such as 77, still gives a path.
std::string PathOf(os::handler_token owner, int part = -1) {
    AccessibleNode node;
    node.owner = owner;
    node.part = part;
    return os::AtspiObjects::PathOf(node.GetId()).str();
}

class AtspiObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (daemon.address.empty())
            GTEST_SKIP() << "no dbus-daemon to run";
        server = os::SessionBus::OpenAddress(daemon.address);
        ASSERT_NE(server, nullptr);
        objects = std::make_unique<os::AtspiObjects>(server.get(), &store, "Dawnrun");
        store.Replace(Tree());
        os::AtspiObjects* served = objects.get();
        ASSERT_EQ(server->AddFallback(
                      os::AtspiObjects::PATH_PREFIX,
                      [served](sd_bus_message* call) { return served->HandleCall(call); }),
                  os::OK);
        // The server's name is known once the daemon answered it once.
        std::promise<void> answered;
        // The callback sets the promise while the test thread waits on it, so the reply has to be
        // handled on another thread.
        server->CallMethod("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetId", std::vector<os::String>(), CALL_DEADLINE_US,
                           [&](sd_bus_message*) { answered.set_value(); });
        ASSERT_EQ(answered.get_future().wait_for(std::chrono::milliseconds(DEADLINE_MS)),
                  std::future_status::ready);
        name = server->GetUniqueName().str();
        ASSERT_FALSE(name.empty());
        ASSERT_GE(sd_bus_new(&client), 0);
        ASSERT_GE(sd_bus_set_address(client, daemon.address.c_str()), 0);
        // Has to be set before the start: it makes sd-bus say Hello to the daemon, which a client
        // must do before it can send other calls.
        ASSERT_GE(sd_bus_set_bus_client(client, 1), 0);
        ASSERT_GE(sd_bus_start(client), 0);
    }
    void TearDown() override {
        // gtest runs TearDown after a skip or a failed assertion in SetUp too, when there may be
        // no client yet.
        if (client)
            sd_bus_flush_close_unref(client);
        server.reset(); // before the objects its handler reaches
    }
    // Calls `member` and returns the reply, or null with the error's name in `error`.
    sd_bus_message* Call(const std::string& path, const char* interface, const char* member,
                         const char* types = "", ...) {
        sd_bus_message* call = nullptr;
        sd_bus_message_new_method_call(client, &call, name.c_str(), path.c_str(), interface,
                                       member);
        va_list arguments;
        va_start(arguments, types);
        // The empty default means a call without arguments; otherwise the variadic arguments must
        // match the D-Bus types in number and C type.
        if (*types)
            sd_bus_message_appendv(call, types, arguments);
        va_end(arguments);
        sd_bus_error failure = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        sd_bus_call(client, call, CALL_DEADLINE_US, &failure, &reply);
        error = failure.name ? failure.name : "";
        sd_bus_error_free(&failure);
        sd_bus_message_unref(call);
        // Strings read from a message point into it, so replies are kept until the fixture goes. A
        // failed call adds a null, which sd_bus_message_unref ignores.
        replies.push_back(reply);
        return reply;
    }
    std::string StringReply(const std::string& path, const char* interface, const char* member,
                            const char* types = "", int32_t a = 0, int32_t b = 0) {
        // For a type string of "i" the second number is passed as well but not read, since sd-bus
        // takes as many arguments as the types name.
        sd_bus_message* reply =
            *types ? Call(path, interface, member, types, a, b) : Call(path, interface, member);
        const char* text = nullptr;
        if (!reply || sd_bus_message_read(reply, "s", &text) < 0)
            return "(" + error + ")";
        return text;
    }
    std::string Property(const std::string& path, const char* interface, const char* property) {
        sd_bus_message* reply =
            Call(path, "org.freedesktop.DBus.Properties", "Get", "ss", interface, property);
        if (!reply)
            return "(" + error + ")";
        const char* contents = nullptr;
        // Get answers with a variant; the signature of what is inside picks the branch below. A
        // type without a branch comes back as its signature, so a boolean would read "(b)".
        sd_bus_message_peek_type(reply, nullptr, &contents);
        std::string value = contents;
        sd_bus_message_enter_container(reply, 'v', contents);
        if (value == "s") {
            const char* text = nullptr;
            sd_bus_message_read(reply, "s", &text);
            return text;
        }
        if (value == "i") {
            int32_t number = 0;
            sd_bus_message_read(reply, "i", &number);
            return std::to_string(number);
        }
        // For a reference the path is returned and the bus name dropped.
        if (value == "(so)") {
            const char *bus = nullptr, *object = nullptr;
            sd_bus_message_read(reply, "(so)", &bus, &object);
            return std::string(object);
        }
        return "(" + value + ")";
    }
    ~AtspiObjectsTest() override {
        for (sd_bus_message* reply : replies)
            sd_bus_message_unref(reply);
    }

    // Declared first, so it is built before and destroyed after the members that connect to it.
    BusDaemon daemon;
    os::AccessibleStore store;
    std::unique_ptr<os::SessionBus> server;
    std::unique_ptr<os::AtspiObjects> objects;
    sd_bus* client = nullptr;
    std::string name;
    std::string error;
    std::vector<sd_bus_message*> replies;
};

const std::string ROOT = "/org/a11y/atspi/accessible/root";
constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";
constexpr const char* TEXT = "org.a11y.atspi.Text";
constexpr const char* TABLE = "org.a11y.atspi.Table";

TEST_F(AtspiObjectsTest, PropertiesReadAsTheProtocolTypesThem) {
    // A value in parentheses is an expected error. The two at the end differ: the button exists
    // but has no text, so the property is unknown, while token 77 has no object at all.
    const struct {
        std::string path;
        const char* interface;
        const char* property;
        std::string value;
    } cases[] = {
        {ROOT, ACCESSIBLE, "Name", "Dawnrun"},
        {ROOT, ACCESSIBLE, "ChildCount", "1"},
        {ROOT, "org.a11y.atspi.Application", "ToolkitName", "os"},
        {PathOf(WINDOW), ACCESSIBLE, "Name", "Editor"},
        {PathOf(WINDOW), ACCESSIBLE, "Parent", ROOT},
        {PathOf(BUTTON), ACCESSIBLE, "Parent", PathOf(WINDOW)},
        {PathOf(LIST, 1), ACCESSIBLE, "Parent", PathOf(LIST)},
        {PathOf(BUTTON), "org.a11y.atspi.Action", "NActions", "1"},
        // Text counts characters: "grüße" is five of them in seven bytes.
        {PathOf(FIELD), TEXT, "CharacterCount", "5"},
        {PathOf(FIELD), TEXT, "CaretOffset", "5"},
        {PathOf(LIST), TABLE, "NRows", "2"},
        {PathOf(LIST), TABLE, "NColumns", "2"},
        {PathOf(LIST), TABLE, "NSelectedRows", "1"},
        {PathOf(LIST), "org.a11y.atspi.Selection", "NSelectedChildren", "1"},
        // What a node does not have is not there.
        {PathOf(BUTTON), TEXT, "CharacterCount", "(org.freedesktop.DBus.Error.UnknownProperty)"},
        {PathOf(77), ACCESSIBLE, "Name", "(org.freedesktop.DBus.Error.UnknownObject)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Property(c.path, c.interface, c.property), c.value)
            << c.path << " " << c.property;
}

TEST_F(AtspiObjectsTest, MethodsAnswerInCharactersRolesAndReferences) {
    EXPECT_EQ(StringReply(PathOf(BUTTON), ACCESSIBLE, "GetRoleName"), "push button");
    // The end offset is not included: characters 1 and 2 are r and ü. An end of -1, as in the next
    // call, means the end of the text.
    EXPECT_EQ(StringReply(PathOf(FIELD), TEXT, "GetText", "ii", 1, 3), "rü");
    EXPECT_EQ(StringReply(PathOf(FIELD), TEXT, "GetText", "ii", 3, -1), "ße");
    EXPECT_EQ(StringReply(PathOf(BUTTON), "org.a11y.atspi.Action", "GetName", "i", 0), "click");
    // A call to an interface the node does not have is not answered as if it had it.
    EXPECT_EQ(StringReply(PathOf(BUTTON), TEXT, "GetText", "ii", 0, -1),
              "(org.freedesktop.DBus.Error.UnknownMethod)");

    sd_bus_message* reply = Call(PathOf(FIELD), TEXT, "GetCharacterAtOffset", "i", 3);
    int32_t character = 0;
    ASSERT_NE(reply, nullptr) << error;
    ASSERT_GE(sd_bus_message_read(reply, "i", &character), 0);
    EXPECT_EQ(character, 0xdf); // ß

    reply = Call(PathOf(BUTTON), ACCESSIBLE, "GetState");
    ASSERT_NE(reply, nullptr) << error;
    const void* words = nullptr;
    size_t size = 0;
    ASSERT_GE(sd_bus_message_read_array(reply, 'u', &words, &size), 0);
    ASSERT_EQ(size, 2 * sizeof(uint32_t));
    // State n is bit n of the first word for n below 32; the second word takes those above.
    EXPECT_TRUE(static_cast<const uint32_t*>(words)[0] & (1u << os::STATE_FOCUSED));

    reply = Call(PathOf(LIST), TABLE, "GetAccessibleAt", "ii", 1, 0);
    ASSERT_NE(reply, nullptr) << error;
    const char *bus = nullptr, *object = nullptr;
    ASSERT_GE(sd_bus_message_read(reply, "(so)", &bus, &object), 0);
    EXPECT_EQ(std::string(bus), name);
    // Row 1, column 0 is part (1 + 1) * 65536 + 0 = 131072 in Tree().
    EXPECT_EQ(std::string(object), PathOf(LIST, 65536 * 2));

    reply = Call(ROOT, ACCESSIBLE, "GetChildren");
    ASSERT_NE(reply, nullptr) << error;
    ASSERT_GE(sd_bus_message_enter_container(reply, 'a', "(so)"), 0);
    ASSERT_GT(sd_bus_message_read(reply, "(so)", &bus, &object), 0);
    EXPECT_EQ(std::string(object), PathOf(WINDOW));
    EXPECT_EQ(sd_bus_message_read(reply, "(so)", &bus, &object), 0); // one window only

    // Extents on the screen and in the window.
    for (uint32_t coordinates : {0u, 1u}) {
        reply = Call(PathOf(BUTTON), "org.a11y.atspi.Component", "GetExtents", "u", coordinates);
        ASSERT_NE(reply, nullptr) << error;
        int32_t x = 0, y = 0, width = 0, height = 0;
        ASSERT_GE(sd_bus_message_read(reply, "(iiii)", &x, &y, &width, &height), 0);
        // 0 asks for screen coordinates and 1 for the window's: with the frame at 100, 200 the
        // button's 110, 220 becomes 10, 20, and the size stays.
        EXPECT_EQ(std::vector<int32_t>({x, y, width, height}),
                  coordinates == 0 ? std::vector<int32_t>({110, 220, 80, 24})
                                   : std::vector<int32_t>({10, 20, 80, 24}));
    }
}

TEST_F(AtspiObjectsTest, AnActionForAWindowThatIsGoneAnswersFalse) {
    // No looper has the tree's window: the request cannot go, and the answer says so.
    sd_bus_message* reply = Call(PathOf(BUTTON), "org.a11y.atspi.Action", "DoAction", "i", 0);
    ASSERT_NE(reply, nullptr) << error;
    // Starts as true, so the false expected below can come from the reply alone.
    int done = 1;
    ASSERT_GE(sd_bus_message_read(reply, "b", &done), 0);
    EXPECT_FALSE(done);
    // Once the window withdrew its tree, its objects are gone.
    store.Remove(WINDOW);
    // This path answered DoAction a moment ago, so the lookup has to follow what the store holds
    // now. The root itself stays and counts no children.
    EXPECT_EQ(Property(PathOf(BUTTON), ACCESSIBLE, "Name"),
              "(org.freedesktop.DBus.Error.UnknownObject)");
    EXPECT_EQ(Property(ROOT, ACCESSIBLE, "ChildCount"), "0");
}

} // namespace
