// dawnrun-respack as the build runs it, on a real shared object.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "storage/File.h"
#include "storage/Resources.h"

// Passed to posix_spawn so that the packer runs with this process's environment.
extern char** environ;

namespace {

// exitCode stays -1 when the packer could not be started or was ended by a signal, so it cannot be
// mistaken for one of the expected codes 0, 1 and 2.
struct Outcome {
    int exitCode = -1;
    std::string output; // stdout
    std::string errors; // stderr
};

// Reads until end of file or an error and then closes fd, so the caller must not use it again. End
// of file comes only when every write end of the pipe is closed.
std::string Drain(int fd) {
    std::string text;
    char buffer[512];
    ssize_t moved;
    while ((moved = ::read(fd, buffer, sizeof(buffer))) > 0) {
        text.append(buffer, size_t(moved));
    }
    ::close(fd);
    return text;
}

// Runs the packer and collects its standard output until it exits.
Outcome RunRespack(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {DAWNRUN_RESPACK_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        // These pointers lead into the strings of all, which must stay alive and unchanged until
        // the spawn.
        argv.push_back(argument.data());
    }
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    // Close-on-exec drops the four pipe descriptors in the packer. The copies that dup2 makes as
    // its stdout and stderr do not inherit the flag and stay open.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t child = -1;
    // argv[0] is used as a path, without a search through PATH. The result is the error number
    // itself, not -1 with errno. The parent closes its own write ends right afterwards; otherwise
    // Drain would wait forever.
    int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    EXPECT_EQ(spawned, 0) << DAWNRUN_RESPACK_BINARY;
    // The packer writes a line or two at most, far below a pipe's capacity, so draining
    // one pipe after the other cannot stall it.
    outcome.output = Drain(out[0]);
    outcome.errors = Drain(err[0]);
    int status = 0;
    // spawned is tested first because child names no process after a failed start, and waitpid
    // with -1 would wait for any child.
    if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    }
    return outcome;
}

// gtest creates a new fixture for each test, so each starts with its own folder and an unpacked
// copy of the built object. Packing changes the file in place, which is why the copy is used.
class Respack : public testing::Test {
protected:
    void SetUp() override {
        object = folder / "Plugin.so";
        WriteBytes(object, ReadBytes(STORAGE_TEST_OBJECT));
        ::chmod(object.c_str(), 0755);
        // One byte plus the 14 characters of "PNG icon bytes" make the size 15 that the listings
        // expect.
        WriteBytes(folder / "icon.png", "\x89PNG icon bytes");
        WriteBytes(folder / "about.txt", "About");
    }

    std::string Resource(const std::string& name) {
        os::File file(object);
        os::Resources resources(&file);
        std::unique_ptr<os::StreamableIO> stream(resources.GetResourceStream(name));
        if (!stream) {
            return "<none>";
        }
        std::string bytes(4096, '\0');
        ssize_t moved = stream->Read(bytes.data(), bytes.size());
        // A negative result is raised to 0 first; cast to size_t it would ask for an enormous
        // string.
        bytes.resize(size_t(std::max<ssize_t>(moved, 0)));
        return bytes;
    }

    TempFolder folder;
    std::string object;
};

TEST_F(Respack, PackingTwiceKeepsOneArchiveAndTheObjectStillLoads) {
    std::string original = ReadBytes(object);
    // The slash operator binds tighter than the plus, so the path is built first and then joined
    // to the name.
    std::vector<std::string> arguments = {object, "icon24x24.png=" + folder / "icon.png",
                                          "about=" + folder / "about.txt"};
    ASSERT_EQ(RunRespack(arguments).exitCode, 0);
    std::string once = ReadBytes(object);
    ASSERT_EQ(RunRespack(arguments).exitCode, 0);
    EXPECT_EQ(ReadBytes(object), once) << "the second run must replace, not append";
    EXPECT_EQ(once.compare(0, original.size(), original), 0) << "the object's bytes are kept";
    EXPECT_GT(once.size(), original.size());
    EXPECT_EQ(PermissionBits(object), 0755u);
    // The listing also shows that the packer leaves no temporary file beside the object.
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"Plugin.so", "about.txt", "icon.png"}));

    EXPECT_EQ(Resource("icon24x24.png"), "\x89PNG icon bytes");
    EXPECT_EQ(Resource("about"), "About");
    Outcome listed = RunRespack({"--list", object});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, "icon24x24.png 15\nabout 5\n");

    // RTLD_NOW resolves the symbols during the load, so a broken object fails here and not at the
    // later call.
    void* handle = ::dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto answer = reinterpret_cast<int (*)()>(::dlsym(handle, "storage_fixture_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    ::dlclose(handle);
}

// Stripping a shared object drops what follows its ELF image, the archive with it; --copy
// gives the stripped object the archive of the unstripped one.
TEST_F(Respack, CopyPutsTheArchiveBackAfterStrip) {
    ASSERT_EQ(RunRespack(
                  {object, "icon24x24.png=" + folder / "icon.png", "about=" + folder / "about.txt"})
                  .exitCode,
              0);
    std::string stripped = folder / "stripped.so";
    // With -o, strip writes a separate file, so object keeps its archive and can serve as the
    // source for --copy. The single quotes keep a path with spaces in one piece for the shell.
    ASSERT_EQ(
        std::system(("strip --strip-unneeded -o '" + stripped + "' '" + object + "'").c_str()), 0);
    EXPECT_EQ(RunRespack({"--list", stripped}).output, "");
    ASSERT_EQ(RunRespack({"--copy", object, stripped}).exitCode, 0);
    EXPECT_EQ(RunRespack({"--list", stripped}).output, "icon24x24.png 15\nabout 5\n");
    void* handle = ::dlopen(stripped.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    ::dlclose(handle);
}

TEST_F(Respack, APackReplacesTheWholeArchive) {
    std::string original = ReadBytes(object);
    ASSERT_EQ(RunRespack({object, "a=" + folder / "about.txt"}).exitCode, 0);
    // Only the new resource is named here. Had the packer merged the archives, "a" would still be
    // listed.
    ASSERT_EQ(RunRespack({object, "icon24x24.png=" + folder / "icon.png"}).exitCode, 0);
    EXPECT_EQ(RunRespack({"--list", object}).output, "icon24x24.png 15\n");
    EXPECT_EQ(Resource("a"), "<none>");
    EXPECT_EQ(RunRespack({"--list", folder / "icon.png"}).output, "") << "no archive, no lines";
}

TEST_F(Respack, BadRequestsFailAndLeaveTheFileAlone) {
    ASSERT_EQ(RunRespack({object, "icon24x24.png=" + folder / "icon.png"}).exitCode, 0);
    std::string packed = ReadBytes(object);
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // Code 2 marks a request that is wrong in itself: no equals sign, an empty name, a repeated
    // name or no resource at all. Code 1 marks a file that cannot be used. All cases run against
    // the same packed object, whose bytes are compared once after the loop.
    for (const Case& c : {
             Case{{object, "icon=" + folder / "missing.png"}, 1},
             Case{{object, "no-equals-sign"}, 2},
             Case{{object, "=" + folder / "icon.png"}, 2},
             Case{{object, "a=" + folder / "icon.png", "a=" + folder / "about.txt"}, 2},
             Case{{object}, 2},
             Case{{folder / "missing.so", "a=" + folder / "icon.png"}, 1},
             Case{{"--list", folder / "missing.so"}, 1},
         }) {
        Outcome outcome = RunRespack(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments.back();
        EXPECT_NE(outcome.errors, "") << "a failure is explained";
    }
    EXPECT_EQ(ReadBytes(object), packed);

    // A damaged archive is not guessed around: the packer refuses to replace it.
    std::string damaged = packed;
    // The trailer is the last 32 bytes and begins with the version, lowest byte first, so changing
    // this one byte is enough.
    damaged[damaged.size() - 32] = 9; // the version
    WriteBytes(object, damaged);
    Outcome refused = RunRespack({object, "a=" + folder / "about.txt"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("damaged"), std::string::npos) << refused.errors;
    EXPECT_EQ(ReadBytes(object), damaged);
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"Plugin.so", "about.txt", "icon.png"}));
}

} // namespace
