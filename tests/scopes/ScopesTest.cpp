// Scopes of their own for started programs: their names as systemd escapes them (held
// against systemd-escape itself), and what happens where no user manager is there to ask, on
// a real private dbus-daemon that has none. A real systemd is booted by
// tests/system/scopes-under-systemd.sh.
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "launch/ChildReaper.h"
#include "launch/Process.h"
#include "launch/ProcessCgroup.h"
#include "launch/ScopeName.h"
#include "launch/StartRecord.h"
#include "launch/SystemdScope.h"
#include "launch/TestSupport.h"
#include "waits/PrivateServers.h"

namespace {

std::string Output(const std::vector<std::string>& argv) {
    std::string line = "'" + argv[0] + "'";
    for (size_t i = 1; i < argv.size(); ++i) {
        std::string quoted;
        for (char c : argv[i])
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " '" + quoted + "'";
    }
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[512];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        pclose(pipe);
    }
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(ScopeNames, EscapedAsSystemdEscapesAUnitNamePart) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"firefox", "firefox"},
        {"org.gnome.Terminal", "org.gnome.Terminal"},
        {"keep:these_too.1", "keep:these_too.1"},
        {"startup-probe", "startup\\x2dprobe"}, // "-" separates the name's parts
        {"two words", "two\\x20words"},
        {".hidden", "\\x2ehidden"}, // only a leading dot
        {"a.b.", "a.b."},
        {"sub/folder", "sub-folder"},
        {"/leading", "-leading"},
        {"back\\slash", "back\\x5cslash"},
        {"caf\xc3\xa9", "caf\\xc3\\xa9"}, // UTF-8, byte by byte
        {"$(rm -rf ~)", "\\x24\\x28rm\\x20\\x2drf\\x20\\x7e\\x29"},
        {"tab\there", "tab\\x09here"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeUnitNamePart(c.text), c.escaped) << c.text;
        EXPECT_EQ(EscapeUnitNamePart(c.text), Output({"systemd-escape", "--", c.text}))
            << c.text << ": systemd's own escaping differs";
    }
}

TEST(ScopeNames, AScopeIsNamedAfterTheDesktopIdElseTheProgram) {
    struct Case {
        const char* desktopId;
        const char* program;
        const char* id;
    } cases[] = {
        {"org.gnome.Terminal.desktop", "/usr/bin/gnome-terminal", "org.gnome.Terminal"},
        {"htop", "/usr/bin/htop", "htop"},
        {"", "/usr/bin/xterm", "xterm"},
        {"", "xterm", "xterm"},
        {"", "/opt/My App/run.sh", "run.sh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScopeApplicationId(c.desktopId, c.program), c.id) << c.desktopId << c.program;

    EXPECT_EQ(ScopeUnitName("startup-probe", 0xff),
              "app-dawnrun-startup\\x2dprobe-00000000000000ff.scope");
    EXPECT_EQ(ScopeUnitName("", 1), "app-dawnrun-program-0000000000000001.scope");
}

// The bus carries UTF-8 only: an entry name of other bytes would lose its program the scope.
TEST(ScopeNames, ADescriptionKeepsValidUtf8AndNothingElse) {
    struct Case {
        const char* name;
        const char* description;
    } cases[] = {
        {"Firefox", "Firefox"},
        {"Caf\xc3\xa9 \xf0\x9f\x98\x80", "Caf\xc3\xa9 \xf0\x9f\x98\x80"},
        {"bad\xff", "bad?"},
        {"\xc0\xaf overlong", "?? overlong"},
        {"\xed\xa0\x80 surrogate", "??? surrogate"},
        {"cut \xe2\x82", "cut ??"},
        {"line\nbreak\x7f", "line?break?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScopeDescriptionText(c.name), c.description) << c.name;
}

// Every backslash of `part` starts a whole "\xNN".
bool WholeEscapes(const std::string& part) {
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '\\')
            continue;
        if (i + 3 >= part.size() || part[i + 1] != 'x' || !isxdigit(part[i + 2]) ||
            !isxdigit(part[i + 3]))
            return false;
        i += 3;
    }
    return true;
}

TEST(ScopeNames, ALongIdIsCutBetweenEscapesToANameSystemdTakes) {
    for (const std::string& id : {std::string(400, 'a'), std::string(300, '-'),
                                  "a" + std::string(300, '-'), std::string(250, 'x') + "-"}) {
        std::string name = ScopeUnitName(id, 0x1234);
        EXPECT_LT(name.size(), UNIT_NAME_MAX) << id;
        const std::string tail = "-0000000000001234.scope";
        ASSERT_EQ(name.compare(name.size() - tail.size(), tail.size(), tail), 0) << name;
        std::string part = name.substr(12, name.size() - 12 - tail.size());
        EXPECT_EQ(EscapeUnitNamePart(id).rfind(part, 0), 0u) << "a start of the escaped id";
        EXPECT_TRUE(WholeEscapes(part)) << "no escape is cut: " << part;
    }
    // 220 bytes are left for the id: 55 escapes fill them, and after a letter 54 fit.
    EXPECT_EQ(ScopeUnitName(std::string(300, '-'), 0).size(), UNIT_NAME_MAX - 1);
    EXPECT_EQ(ScopeUnitName("a" + std::string(300, '-'), 0).size(), UNIT_NAME_MAX - 4);
}

// What the mover says, as the Dock's log would get it.
class Said {
public:
    ScopeMover::Reporter Reporter() {
        return [this](const std::string& sentence) {
            std::lock_guard guard(lock);
            sentences.push_back(sentence);
        };
    }
    std::vector<std::string> Get() {
        std::lock_guard guard(lock);
        return sentences;
    }

private:
    std::mutex lock;
    std::vector<std::string> sentences;
};

std::string ControlGroupOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cgroup");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class NoUserManager : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = getenv("DBUS_SESSION_BUS_ADDRESS"))
            oldAddress = old;
    }
    void TearDown() override {
        for (pid_t pid : programs)
            kill(pid, SIGKILL);
        if (oldAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        EndServer(daemon);
    }
    // Two programs handed to a mover of its own; what it said once both were answered.
    std::vector<std::string> MoveTwo() {
        Said said;
        ScopeMover mover;
        mover.SetReporter(said.Reporter());
        for (const char* name : {"First", "Second"}) {
            pid_t pid = StartProgram({"/bin/sleep", "60"});
            EXPECT_GT(pid, 0);
            programs.push_back(pid);
            mover.Move(pid, "sleep", name);
        }
        EXPECT_TRUE(mover.WaitForMoves(30000000)) << "every move is answered";
        for (pid_t pid : programs)
            EXPECT_EQ(ControlGroupOf(pid), ControlGroupOf(getpid())) << "it runs where it started";
        return said.Get();
    }

    TempHome home;
    pid_t daemon = -1;
    std::vector<pid_t> programs;
    std::optional<std::string> oldAddress;
};

TEST_F(NoUserManager, ASessionBusWithoutSystemdIsSaidOnceAndTheProgramsRunOn) {
    std::string address;
    daemon = StartAndReadLine(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=FD"}, "FD",
        address);
    ASSERT_GT(daemon, 0);
    ASSERT_FALSE(address.empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    EXPECT_EQ(MoveTwo(), std::vector<std::string>{
                             "no systemd user manager on the session bus: programs run in the "
                             "Dock's own control group, not in scopes of their own"});
}

TEST_F(NoUserManager, NoSessionBusAtAllIsSaidOnceAndTheProgramsRunOn) {
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path + "/no-bus").c_str(), 1);
    std::vector<std::string> said = MoveTwo();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("programs run in the Dock's own control group, not in scopes of "
                            "their own: no session bus: ",
                            0),
              0u)
        << said[0];
}

} // namespace

namespace {

// A process the record names by its pid has that pid only until it ends: a process that has
// it now but started after the record's start is another one, whose group is not shown.
TEST(ProgramGroups, ShownOnlyWhileThePidIsStillTheProgramThatWasStarted) {
    pid_t pid = StartProgram({"/bin/sleep", "60"});
    ASSERT_GT(pid, 0);
    os::bigtime_t now = RecordTimeNow();
    const os::bigtime_t hour = 3600LL * 1000000;
    EXPECT_EQ(ControlGroupUnitOfStarted(pid, now), ControlGroupUnit(pid));
    EXPECT_EQ(ControlGroupUnitOfStarted(pid, now + hour), ControlGroupUnit(pid));
    // Started an hour after the record of its pid: that record's program has ended.
    EXPECT_EQ(ControlGroupUnitOfStarted(pid, now - hour), "");
    kill(pid, SIGKILL);
    EXPECT_EQ(ControlGroupUnitOfStarted(0, now), "");
}

} // namespace
