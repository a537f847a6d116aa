// The log line: "MODULE: TEXT" on standard error, with the level's syslog priority in front
// only when standard error is the journal's stream, so the journal files it by level while a
// terminal, a file or a test reads the text users always read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/Log.h"

namespace {

enum class Stream { Unset, ThisPipe, AnotherFile, Garbled };

// What one Log call writes to standard error, with $JOURNAL_STREAM as `stream` says.
std::string Logged(Stream stream, os::LogLevel level, const char* module, const std::string& text) {
    int pipeFds[2];
    EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    struct stat pipeInfo {
    }, otherInfo{};
    fstat(pipeFds[1], &pipeInfo);
    stat("/dev/null", &otherInfo);
    std::optional<std::string> old;
    if (const char* value = getenv("JOURNAL_STREAM"))
        old = value;
    auto named = [](const struct stat& info) {
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    };
    switch (stream) {
    case Stream::Unset:
        unsetenv("JOURNAL_STREAM");
        break;
    case Stream::ThisPipe:
        setenv("JOURNAL_STREAM", named(pipeInfo).c_str(), 1);
        break;
    case Stream::AnotherFile:
        setenv("JOURNAL_STREAM", named(otherInfo).c_str(), 1);
        break;
    case Stream::Garbled:
        setenv("JOURNAL_STREAM", "journal", 1);
        break;
    }
    fflush(stderr);
    int savedStderr = dup(STDERR_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    os::Log(level, module, "%s", text.c_str());
    fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(pipeFds[1]);
    if (old)
        setenv("JOURNAL_STREAM", old->c_str(), 1);
    else
        unsetenv("JOURNAL_STREAM");
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, size_t(got));
    close(pipeFds[0]);
    return written;
}

TEST(Log, TheLevelShowsOnlyToTheJournal) {
    using os::LogLevel;
    struct Case {
        Stream stream;
        LogLevel level;
        const char* expected;
    };
    const Case cases[] = {
        {Stream::Unset, LogLevel::Error, "dock: the display is gone\n"},
        {Stream::ThisPipe, LogLevel::Error, "<3>dock: the display is gone\n"},
        {Stream::ThisPipe, LogLevel::Warning, "<4>dock: the display is gone\n"},
        {Stream::ThisPipe, LogLevel::Notice, "<5>dock: the display is gone\n"},
        // A child of a service whose standard error went elsewhere keeps the variable.
        {Stream::AnotherFile, LogLevel::Error, "dock: the display is gone\n"},
        {Stream::Garbled, LogLevel::Error, "dock: the display is gone\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Logged(c.stream, c.level, "dock", "the display is gone"), c.expected)
            << int(c.stream) << " " << int(c.level);
}

TEST(Log, ALongLineArrivesWholeInOneLine) {
    std::string text(20000, 'x');
    text += " 100% %s %n";
    EXPECT_EQ(Logged(Stream::Unset, os::LogLevel::Warning, "Dawnrun", text),
              "Dawnrun: " + text + "\n");
}

} // namespace
