#include "launch/JournalStream.h"

#include <fcntl.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace {

// Where journald takes streams; without it sd_journal_stream_fd would only fail slower.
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
    // Level prefixes off: a program's "<3>" at the start of a line is its text, not ours.
    int fd = sd_journal_stream_fd(identifier.c_str(), LOG_INFO, 0);
    if (fd < 0)
        return -1;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}
