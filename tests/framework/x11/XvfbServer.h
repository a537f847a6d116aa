// A private X server for one test program: Xvfb on a display number it picks itself,
// reported through -displayfd, so no test waits for it by sleeping.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer(); // stops the server
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb with a 1024x768x24 screen; false (and why) when it cannot be started.
    bool Start(std::string* why);
    const std::string& GetDisplay() const { return display; } // ":N"
    // Ends the server at once (SIGKILL), as a crash would, and reaps it.
    void Kill();

    // Runs a program with DISPLAY set to this server and waits for it; its exit status.
    int Run(const std::vector<std::string>& arguments) const;

    // Where a program is in $PATH; empty when it is not installed.
    static std::string Find(const std::string& program);
    static bool IsInstalled(const std::string& program) { return !Find(program).empty(); }

private:
    pid_t pid = -1;
    std::string display;
};

// The X server shared by the tests of this program; started on first use, null (with the
// reason in `why`) when Xvfb is missing or would not start.
XvfbServer* SharedXvfb(std::string* why);
