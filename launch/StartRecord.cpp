/*
 * Stores events as lines of tab-separated fields and reads them back. AppendRecord opens the file,
 * lets RotateIfFull swap a full one for a fresh one, and writes the line FormatRecordLine builds;
 * ReadRecord passes the old and the current file through ParseRecordLine. No lock is held between
 * threads or processes: appending in a single write keeps lines whole, and comparing file
 * identities guards the rotation. Format and parse must agree on field order, escaping and event
 * words.
 */
#include "launch/StartRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "launch/TabFields.h"

namespace {

constexpr const char* RECORD_FILE = "/starts";
constexpr const char* OLD_RECORD_FILE = "/starts.old";
constexpr int RECORD_FIELDS = 9;
constexpr mode_t RECORD_MODE = 0600; // command lines may hold what others should not read

// Indexed by RecordEventKind, so the order must match the enum. The words are also what the files
// hold, so changing one makes older lines with it unreadable.
constexpr std::array<const char*, 10> EVENT_WORDS = {
    "run",    "start",    "running",      "exited",  "not-started",
    "killed", "wait-met", "wait-timeout", "skipped", "restarted",
};

std::optional<long long> ParseNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old error would spoil a good
    // number.
    errno = 0;
    long long value = strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0)
        return std::nullopt;
    return value;
}

int OpenForAppend(const std::string& folder) {
    const std::string path = folder + RECORD_FILE;
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(path.c_str(), flags, RECORD_MODE);
    // The folders are made only when the first open shows that something is missing, which spares
    // the usual append that work.
    if (fd < 0 && errno == ENOENT) {
        MakePrivateFolders(folder);
        fd = open(path.c_str(), flags, RECORD_MODE);
    }
    return fd;
}

// Moves a full file aside. Two writers may both find it full: the second renames only if
// the name still stands for the file it found full, so it never moves the first one's
// fresh file over the old lines.
int RotateIfFull(int fd, const std::string& folder) {
    struct stat opened, named;
    if (fstat(fd, &opened) != 0 || opened.st_size < MAX_RECORD_FILE_BYTES)
        return fd;
    const std::string path = folder + RECORD_FILE;
    if (stat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev)
        rename(path.c_str(), (folder + OLD_RECORD_FILE).c_str());
    // The descriptor follows the moved file, not the name, so it is closed and the name opened
    // anew; the caller must go on with the returned one.
    close(fd);
    return OpenForAppend(folder);
}

void ReadLines(const std::string& path, std::vector<RecordEvent>& events) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A last line without its line feed is still being written or was torn by a crash.
        if (in.eof())
            break;
        if (std::optional<RecordEvent> event = ParseRecordLine(line))
            events.push_back(std::move(*event));
    }
}

os::bigtime_t MicrosecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

void MakePrivateFolders(const std::string& folder) {
    // Starts at 1 to pass over the root slash: "/a/b/c" makes /a, then /a/b, and the last call
    // makes /a/b/c. Levels that exist make mkdir fail, which is ignored.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
}

const char* RecordEventWord(RecordEventKind kind) {
    return EVENT_WORDS[size_t(kind)];
}

std::optional<os::String> StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // The base directory rules say a relative value is to be ignored.
    if (state && state[0] == '/')
        return os::String(state) + "/dawnrun";
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return os::String(home) + "/.local/state/dawnrun";
}

os::String NewRunId() {
    return os::String::Format("%llx-%d", (long long)MicrosecondsSinceEpoch(), int(getpid()));
}

std::string FormatRecordLine(const RecordEvent& event) {
    std::ostringstream line;
    line << event.time << '\t' << EscapeTabField(event.run.str()) << '\t'
         << EscapeTabField(event.list.str()) << '\t' << EscapeTabField(event.key.str()) << '\t'
         << EscapeTabField(event.name.str()) << '\t' << RecordEventWord(event.kind) << '\t'
         << event.pid << '\t' << event.value << '\t';
    std::string text = line.str();
    std::string tail = EscapeTabField(event.text.str());
    // The text goes last, so it is what gives way to keep the line one write.
    size_t room =
        MAX_RECORD_LINE_BYTES - 1 > text.size() ? MAX_RECORD_LINE_BYTES - 1 - text.size() : 0;
    // With 100 bytes before it, the text has room for 2048 - 1 - 100 = 1947 bytes; the one held
    // back is for the line feed.
    if (tail.size() > room) {
        tail.resize(room);
        // Never end on half an escape.
        size_t backslashes = 0;
        for (size_t i = tail.size(); i > 0 && tail[i - 1] == '\\'; --i)
            ++backslashes;
        // An odd run means the last backslash has lost its partner: of three, the first two are a
        // pair and the third goes.
        if (backslashes % 2 == 1)
            tail.pop_back();
    }
    text += tail;
    // Takes effect only when the fields before the text overfill the line by themselves.
    if (text.size() > MAX_RECORD_LINE_BYTES - 1)
        text.resize(MAX_RECORD_LINE_BYTES - 1);
    return text + '\n';
}

std::optional<RecordEvent> ParseRecordLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    // The rest after the last tab is a field even when empty, so an event without text still has
    // nine.
    fields.push_back(line.substr(start));
    if (fields.size() != size_t(RECORD_FIELDS))
        return std::nullopt;
    RecordEvent event;
    std::optional<long long> time = ParseNumber(fields[0]);
    std::optional<long long> pid = ParseNumber(fields[6]);
    std::optional<long long> value = ParseNumber(fields[7]);
    if (!time || !pid || !value)
        return std::nullopt;
    size_t kind = 0;
    while (kind < EVENT_WORDS.size() && fields[5] != EVENT_WORDS[kind])
        ++kind;
    if (kind == EVENT_WORDS.size())
        return std::nullopt;
    event.time = *time;
    event.run = UnescapeTabField(fields[1]);
    event.list = UnescapeTabField(fields[2]);
    event.key = UnescapeTabField(fields[3]);
    event.name = UnescapeTabField(fields[4]);
    event.kind = RecordEventKind(kind);
    event.pid = pid_t(*pid);
    event.value = *value;
    event.text = UnescapeTabField(fields[8]);
    return event;
}

void AppendRecord(RecordEvent event) {
    AppendRecord(std::move(event), StateFolder());
}

void AppendRecord(RecordEvent event, const std::optional<os::String>& folder) {
    if (!folder)
        return;
    // Zero means not yet stamped; a time the caller has set is kept.
    if (event.time == 0)
        event.time = MicrosecondsSinceEpoch();
    int fd = OpenForAppend(folder->str());
    if (fd < 0)
        return;
    fd = RotateIfFull(fd, folder->str());
    if (fd < 0)
        return;
    std::string line = FormatRecordLine(event);
    // One write of one line below PIPE_BUF: nothing to retry that would not tear it.
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

std::vector<RecordEvent> ReadRecord() {
    std::vector<RecordEvent> events;
    std::optional<os::String> folder = StateFolder();
    if (!folder)
        return events;
    // The rotated file holds the older lines and must come first: GatherRuns depends on the order.
    ReadLines(folder->str() + OLD_RECORD_FILE, events);
    ReadLines(folder->str() + RECORD_FILE, events);
    return events;
}
