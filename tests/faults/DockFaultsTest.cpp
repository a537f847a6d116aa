// The host side of things going wrong: a plug-in file whose icon resource is missing or
// damaged, and the X server going away under a running Dock.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "FaultSupport.h"
#include "gui/Desktop.h"
#include "gui/View.h"
#include "gui/Window.h"
#include "launch/ListFile.h"
#include "storage/File.h"
#include "storage/Resources.h"

namespace faults {
namespace {

struct PluginDamage {
    const char* what;
    // Turns the plug-in's bytes into the damaged copy; `archiveAt` is where its archive
    // starts.
    std::function<void(std::string& bytes, size_t archiveAt)> damage;
};

void PutLittle64(std::string& bytes, size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

std::string ArchiveOf(const std::vector<std::pair<os::String, std::vector<uint8_t>>>& contents) {
    std::vector<uint8_t> archive = os::build_resource_archive(contents);
    return std::string(archive.begin(), archive.end());
}

const PluginDamage kDamages[] = {
    {"no archive", [](std::string& bytes, size_t at) { bytes.resize(at); }},
    {"archive cut short", [](std::string& bytes, size_t) { bytes.resize(bytes.size() - 5); }},
    // The trailer's index offset (32 bytes from the end) points past the archive.
    {"index offset past the end",
     [](std::string& bytes, size_t) { PutLittle64(bytes, bytes.size() - 24, 1u << 30); }},
    {"archive size larger than the file",
     [](std::string& bytes, size_t) { PutLittle64(bytes, bytes.size() - 16, ~0ull); }},
    {"icon bytes scrambled",
     [](std::string& bytes, size_t at) {
         // The icon is the archive's first resource; keep its signature, spoil the rest.
         for (size_t i = at + 16; i < at + 600 && i < bytes.size(); ++i)
             bytes[i] = char(bytes[i] ^ 0x5a);
     }},
    {"icon missing, another resource there",
     [](std::string& bytes, size_t at) {
         bytes.resize(at);
         bytes += ArchiveOf({{"other.png", {1, 2, 3}}});
     }},
    {"icon empty",
     [](std::string& bytes, size_t at) {
         bytes.resize(at);
         bytes += ArchiveOf({{"icon24x24.png", {}}});
     }},
};

class DamagedPluginFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HavePlugin()) << "Dawnrun.so is not built";
        os::Desktop::StartHeadless();
        plugin = ReadBytes(DAWNRUN_PLUGIN_FILE);
        os::File file(DAWNRUN_PLUGIN_FILE);
        archiveAt = size_t(os::Resources(&file).GetArchiveOffset());
        ASSERT_LT(archiveAt, plugin.size()) << "the built plug-in carries no resources";
    }

    std::string DamagedCopy(const PluginDamage& damage, int index) {
        std::string bytes = plugin;
        damage.damage(bytes, archiveAt);
        std::string copy = folder.Path() + "/Damaged" + std::to_string(index) + ".so";
        WriteBytes(copy, bytes, 0755);
        return copy;
    }

    ScratchFolder folder;
    HomeScope homeScope{folder.Path()};
    std::string plugin;
    size_t archiveAt = 0;
};

TEST_F(DamagedPluginFile, AttachingTheViewKeepsTheHostAliveAndItStillHasASize) {
    // Each attach starts a start-up run, which reads HOME on its own thread: its one program
    // reports its start, so the test knows the run is done with HOME before it is changed.
    StartSignal started{folder.Path()};
    SaveList(ListKind::Startup,
             {{"Probe", "/bin/sh", "-c " + ShellQuote(started.ReportCommand())}});
    int index = 0;
    for (const PluginDamage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        os::View* view = NewDawnrunView(DamagedCopy(damage, index++));
        auto* window = new os::Window(os::Rect(0, 0, 199, 29), "faults_dock", "Faults");
        window->Run();
        try {
            window->AddChild(view);
        } catch (const std::exception&) {
            // The view may report the damage; the host decides what to do about it.
        }
        window->Lock();
        os::Point largest = view->GetPreferredSize(true), smallest = view->GetPreferredSize(false);
        window->Unlock();
        for (os::Point size : {largest, smallest}) {
            EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y));
            EXPECT_GE(size.x, 0);
            EXPECT_GE(size.y, 0);
        }
        window->Show();
        EXPECT_EQ(os::Desktop::Get().WaitIdle(), os::OK) << "painting the view did not end";
        window->Quit();
        EXPECT_EQ(started.WaitLines(1).size(), 1u) << "the attach started no start-up run";
    }
}

TEST_F(DamagedPluginFile, TheDockRunsWithTheDamagedPluginAndEndsNormally) {
    int index = 0;
    for (const PluginDamage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        std::string copy = DamagedCopy(damage, index++);
        WatchedProgram dock({DAWNRUN_DOCK_BINARY, "--headless", "--plugin", copy},
                            {"HOME=" + folder.Path(), "XDG_RUNTIME_DIR=" + folder.Path()},
                            folder.Path() + "/dock.err");
        EXPECT_TRUE(dock.WaitForLine("dock: display:")) << "the Dock did not come up";
        kill(dock.Pid(), SIGTERM);
        std::optional<Finished> end = dock.Wait();
        ASSERT_TRUE(end) << "the Dock did not end on SIGTERM";
        EXPECT_FALSE(end->signaled) << "signal " << end->status << "\n" << end->err;
        EXPECT_EQ(end->status, 0) << end->err;
    }
}

// --- The X server going away ---------------------------------------------------------------

TEST(DisplayLoss, TheDockEndsWithAMessageWhenTheXServerDies) {
    const char* xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    if (!HavePlugin())
        GTEST_SKIP() << "Dawnrun.so is not built";
    ScratchFolder folder;
    // The server writes its display number on the descriptor it is given, once it listens.
    WatchedProgram server(
        {xvfb, "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"}, {},
        folder.Path() + "/xvfb.err");
    std::optional<std::string> number = server.WaitForAnyLine();
    ASSERT_TRUE(number) << "Xvfb did not start: " << ReadBytes(folder.Path() + "/xvfb.err");

    std::vector<std::string> environment = {"DISPLAY=:" + *number, "HOME=" + folder.Path()};
    // libxkbcommon-x11 copies atom names with strndup from unterminated reply buffers, which
    // is sound but trips AddressSanitizer's strict string checks inside that library.
    if (const char* asan = getenv("ASAN_OPTIONS"))
        environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":strict_string_checks=0");
    WatchedProgram dock({DAWNRUN_DOCK_BINARY, "--plugin", DAWNRUN_PLUGIN_FILE}, environment,
                        folder.Path() + "/dock.err");
    ASSERT_TRUE(dock.WaitForLine("dock: display:")) << ReadBytes(folder.Path() + "/dock.err");
    kill(server.Pid(), SIGKILL);
    ASSERT_TRUE(server.Wait());

    std::optional<Finished> end = dock.Wait();
    ASSERT_TRUE(end) << "the Dock ran on without its display";
    EXPECT_FALSE(end->signaled) << "the Dock died of signal " << end->status << "\n" << end->err;
    EXPECT_NE(end->status, 0) << "losing the display is not a normal end";
    EXPECT_NE(end->err.find("display"), std::string::npos) << end->err;
}

} // namespace
} // namespace faults
