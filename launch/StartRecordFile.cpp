// The record's two files: appending to "starts" (and rotating it), reading both back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launch/RecordWriter.h"
#include "launch/StartRecord.h"

#include "core/Log.h"

namespace {

constexpr const char* RECORD_FILE = "/starts";
constexpr const char* OLD_RECORD_FILE = "/starts.old";
constexpr mode_t RECORD_MODE = 0600; // command lines may hold what others should not read
constexpr size_t READ_CHUNK_BYTES = 64 * 1024;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The record file this process appends to. It is opened once and kept: a run whose
// programs hold a descriptor each (the reaper's pidfds) may have none left to open it by
// the time its last events come. It is opened again only when the name "starts" no longer
// stands for it (rotated, removed, replaced) or another folder is written to.
class RecordSink {
public:
    static RecordSink& Get() {
        static RecordSink* sink = new RecordSink; // outlives the reaper's last callback
        return *sink;
    }

    bool Append(const std::string& folder, const RecordEvent& event) {
        std::lock_guard guard(lock);
        bool written = Write(folder, FormatRecordLine(event));
        if (written)
            NoteLosses(folder);
        else
            CountLoss(folder, event);
        return written;
    }

private:
    struct Loss {
        std::string list;
        long long events = 0;
        bool told = false; // standard error has said so
    };

    bool Write(const std::string& folder, const std::string& line) {
        int fd = FileFor(folder);
        if (fd < 0)
            return false;
        // One write of one line below PIPE_BUF: nothing to retry that would not tear it.
        ssize_t written = write(fd, line.data(), line.size());
        lastError = written < 0 ? errno : ENOSPC;
        return written == ssize_t(line.size());
    }

    // The descriptor of `folder`'s record, rotated when full; -1 when it cannot be had.
    int FileFor(const std::string& folder) {
        const std::string path = folder + RECORD_FILE;
        struct stat opened {
        }, named{};
        bool kept = fd >= 0 && folder == openFolder && fstat(fd, &opened) == 0;
        bool current = kept && stat(path.c_str(), &named) == 0 && SameFile(opened, named);
        if (current && opened.st_size < MAX_RECORD_FILE_BYTES)
            return fd;
        // Two writers may both find it full: the second renames only if the name still
        // stands for the file it found full, so it never moves the first one's fresh file
        // over the old lines.
        if (current)
            rename(path.c_str(), (folder + OLD_RECORD_FILE).c_str());
        int fresh = Open(folder);
        if (fresh >= 0) {
            Close();
            fd = fresh;
            openFolder = folder;
            return fd;
        }
        // No new one to be had (the descriptors may be used up): the kept one still leads
        // into the record, "starts" or "starts.old", as long as the file has a name.
        return kept && opened.st_nlink > 0 ? fd : -1;
    }

    int Open(const std::string& folder) {
        const std::string path = folder + RECORD_FILE;
        const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
        int opened = open(path.c_str(), flags, RECORD_MODE);
        if (opened < 0 && errno == ENOENT) {
            MakePrivateFolders(folder);
            opened = open(path.c_str(), flags, RECORD_MODE);
        }
        if (opened < 0) {
            lastError = errno;
            return -1;
        }
        // A FIFO or a device put in its place is not the record.
        struct stat info {};
        if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(opened);
            lastError = EINVAL;
            return -1;
        }
        return opened;
    }

    void Close() {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    void CountLoss(const std::string& folder, const RecordEvent& event) {
        Loss& loss = losses[{folder, event.run.str()}];
        loss.list = event.list.str();
        ++loss.events;
        if (loss.told)
            return;
        loss.told = true;
        os::Log(os::LogLevel::Warning, "Dawnrun",
                "could not write to the record of starts %s%s (%s): what is lost is noted "
                "there when it can be written again",
                folder.c_str(), RECORD_FILE, strerror(lastError));
    }

    // A run's events lost before this write: noted once the record takes lines again, so
    // status can say that the record of that run is incomplete.
    void NoteLosses(const std::string& folder) {
        for (auto loss = losses.begin(); loss != losses.end();) {
            if (loss->first.first != folder) {
                ++loss;
                continue;
            }
            RecordEvent note;
            note.time = RecordTimeNow();
            note.run = loss->first.second;
            note.list = loss->second.list;
            note.kind = RecordEventKind::Lost;
            note.pid = getpid();
            note.value = loss->second.events;
            if (!Write(folder, FormatRecordLine(note)))
                return;
            loss = losses.erase(loss);
        }
    }

    std::mutex lock;
    int fd = -1;            // guarded by lock
    std::string openFolder; // the folder fd is in (guarded by lock)
    int lastError = 0;      // guarded by lock
    // By folder and run id, not yet noted (guarded by lock).
    std::map<std::pair<std::string, std::string>, Loss> losses;
};

// Splits what is read into lines and parses them, holding one line at most: a line longer
// than any event is skipped up to its end without being kept.
class LineReader {
public:
    explicit LineReader(std::vector<RecordEvent>& events) : events(events) {}

    void Take(const char* bytes, size_t length) {
        for (const char* end = bytes + length; bytes < end;) {
            const char* feed = static_cast<const char*>(memchr(bytes, '\n', size_t(end - bytes)));
            const char* stop = feed ? feed : end;
            if (!overlong) {
                line.append(bytes, size_t(stop - bytes));
                overlong = line.size() > MAX_RECORD_LINE_BYTES;
                if (overlong)
                    line.clear();
            }
            if (!feed)
                return;
            if (!overlong && !skippingFirst) {
                if (std::optional<RecordEvent> event = ParseRecordLine(line))
                    events.push_back(std::move(*event));
            }
            line.clear();
            overlong = false;
            skippingFirst = false;
            bytes = feed + 1;
        }
    }
    // Reading began inside a line: its end is not an event.
    void SkipFirstLine() { skippingFirst = true; }
    // What is left has no line feed: still being written, or torn by a crash; dropped.

private:
    std::vector<RecordEvent>& events;
    std::string line;
    bool overlong = false;
    bool skippingFirst = false;
};

void ReadLines(const std::string& path, std::vector<RecordEvent>& events,
               std::vector<std::string>* problems) {
    auto tell = [&](const std::string& problem) {
        if (problems)
            problems->push_back("the record of starts " + path + " " + problem);
    };
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            tell("is a symbolic link: not read");
        else if (errno != ENOENT)
            tell(std::string("cannot be read: ") + strerror(errno));
        return;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        tell("is not a regular file: not read");
        close(fd);
        return;
    }
    // Lines appended while it is read belong to the next reading.
    off_t offset = 0;
    LineReader lines(events);
    if (info.st_size > MAX_RECORD_READ_BYTES) {
        offset = info.st_size - MAX_RECORD_READ_BYTES;
        lines.SkipFirstLine();
        tell("holds " + std::to_string((long long)info.st_size) + " bytes, more than it ever " +
             "grows to: only its last " + std::to_string((long long)MAX_RECORD_READ_BYTES) +
             " are read");
    }
    std::string chunk(READ_CHUNK_BYTES, '\0');
    while (offset < info.st_size) {
        size_t wanted = size_t(std::min<off_t>(off_t(chunk.size()), info.st_size - offset));
        ssize_t length = pread(fd, chunk.data(), wanted, offset);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        lines.Take(chunk.data(), size_t(length));
        offset += length;
    }
    close(fd);
}

} // namespace

bool AppendRecord(RecordEvent event) {
    return AppendRecord(std::move(event), StateFolder());
}

bool AppendRecord(RecordEvent event, const std::optional<os::String>& folder) {
    if (!folder)
        return false;
    if (event.time == 0)
        event.time = RecordTimeNow();
    return RecordSink::Get().Append(folder->str(), event);
}

std::vector<RecordEvent> ReadRecord(std::vector<std::string>* problems) {
    FlushRecord(); // what this process has posted is part of the record it reads
    std::vector<RecordEvent> events;
    std::optional<os::String> folder = StateFolder();
    if (!folder)
        return events;
    ReadLines(folder->str() + OLD_RECORD_FILE, events, problems);
    ReadLines(folder->str() + RECORD_FILE, events, problems);
    return events;
}
