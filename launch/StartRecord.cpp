#include "launch/StartRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "launch/TabFields.h"

namespace {

constexpr int RECORD_FIELDS = 9;

// New words go last: an older reader skips the lines it has no word for.
constexpr std::array<const char*, 13> EVENT_WORDS = {
    "run",          "start",   "running",   "exited",  "not-started", "killed", "wait-met",
    "wait-timeout", "skipped", "restarted", "planned", "run-end",     "lost",
};
constexpr const char* BOOT_ID_FILE = "/proc/sys/kernel/random/boot_id";
// Of /proc/PID/stat, the fields after the command name's closing parenthesis; the start
// time since boot is the 22nd field of the line, the 20th of these.
constexpr int START_TIME_FIELD_AFTER_NAME = 19;
constexpr const char* ZOMBIE_STATE = "Z";
constexpr const char* DEAD_STATE = "X";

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

// The first line of a small file under /proc, without its line feed; "" when unreadable.
std::string ReadProcLine(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char buffer[1024];
    ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    if (length <= 0)
        return "";
    std::string line(buffer, size_t(length));
    return line.substr(0, line.find('\n'));
}

} // namespace

os::bigtime_t RecordTimeNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string ProcessIdentity(pid_t pid) {
    std::string boot = ReadProcLine(BOOT_ID_FILE);
    std::string stat = ReadProcLine("/proc/" + std::to_string(pid) + "/stat");
    size_t nameEnd = stat.rfind(')');
    if (boot.empty() || nameEnd == std::string::npos)
        return "";
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state, field;
    fields >> state;
    // A zombie has ended already; only its parent has not yet been told.
    if (state == ZOMBIE_STATE || state == DEAD_STATE)
        return "";
    for (int i = 1; i <= START_TIME_FIELD_AFTER_NAME && fields >> field; ++i) {
    }
    if (!fields || field.empty())
        return "";
    return boot + "/" + field;
}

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
    return os::String::Format("%llx-%d", (long long)RecordTimeNow(), int(getpid()));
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
