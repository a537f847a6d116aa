#include "launch/JournalStream.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>

namespace {

// Where journald takes streams.
constexpr const char* JOURNAL_STREAM_SOCKET = "/run/systemd/journal/stdout";
constexpr size_t MAX_IDENTIFIER_LENGTH = 64;

} // namespace

std::string JournalIdentifier(const std::string& entryName) {
    std::string identifier = "dawnrun-";
    for (char c : entryName) {
        bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
        identifier += kept ? c : '_';
        if (identifier.size() == MAX_IDENTIFIER_LENGTH)
            break;
    }
    return identifier;
}

int OpenJournalStream(const std::string& identifier) {
    if (access(JOURNAL_STREAM_SOCKET, W_OK) != 0)
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, JOURNAL_STREAM_SOCKET, sizeof address.sun_path - 1);
    // The journal's stream header, as its own clients send it: the identifier, no unit, the
    // priority, level prefixes off (a program's "<3>" at the start of a line is its text, not
    // ours), and no forwarding to syslog, the kernel log or the console.
    const std::string header = identifier + "\n\n" + std::to_string(LOG_INFO) + "\n0\n0\n0\n0\n";
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        shutdown(fd, SHUT_RD) != 0 ||
        send(fd, header.data(), header.size(), MSG_NOSIGNAL) != ssize_t(header.size())) {
        close(fd);
        return -1;
    }
    return fd;
}
