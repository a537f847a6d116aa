// The record of every start: what was started, when, by which run, and how it went.
//
// It lives in $XDG_STATE_HOME/dawnrun/ (default ~/.local/state/dawnrun): the file "starts",
// one event per line, and "starts.old", the lines before the last rotation. Each event is
// appended with one write() of one short line to a file opened O_APPEND | O_NONBLOCK, so
// writers in several processes never tear each other's lines and a run never blocks on it;
// readers may read at any time and skip a torn or damaged line. A process keeps the file
// open once it has written to it, so a run that has used up its descriptors still records.
// A record that cannot be written never stops or delays a start: the loss is said on
// standard error, once, and noted in the record by the run's next event that can be written.
//
// Every function may be called from any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/String.h"
#include "core/Types.h"

// Rotation starts a fresh file once "starts" has grown past this; with "starts.old" the
// record holds at most twice this (plus one line), which is a few hundred runs.
constexpr off_t MAX_RECORD_FILE_BYTES = 128 * 1024;
// Every line is cut to this, below PIPE_BUF, so one write() is one whole line.
constexpr size_t MAX_RECORD_LINE_BYTES = 2048;

enum class RecordEventKind {
    // A run began: pid = the process that records it, key = that process's identity
    // (ProcessIdentity; empty in records written before runs recorded their end), text =
    // what began it ("dock", "dawnrun run", ...).
    Run,
    Start,      // a program was started: pid, text = the command line
    Running,    // still running after its first second
    Exited,     // value = exit status
    NotStarted, // could not be started: value = 126/127 from the shell or -1; text = message
    Killed,     // value = the signal
    WaitMet,    // value = milliseconds from the start
    WaitTimedOut, // text = why it was not met when it did not simply time out
    Skipped,   // text = "only-on" or "once"
    Restarted, // value = the how-many-th restart
    Planned,   // a program entry the run is to start, written as the run begins: key, name
    RunEnded,  // the run's walk is over: value 1 when it got to its end, 0 when it was stopped
    Lost,      // value = events of the run that could not be written before this one
};

struct RecordEvent {
    os::bigtime_t time = 0; // microseconds since the epoch
    os::String run;         // the run's id
    os::String list;        // "startup" or "quick"
    os::String key;         // the entry's key, "" for a Run event
    os::String name;
    RecordEventKind kind = RecordEventKind::Run;
    pid_t pid = 0;
    long long value = 0;
    os::String text;
    friend bool operator==(const RecordEvent&, const RecordEvent&) = default;
};

const char* RecordEventWord(RecordEventKind kind);

// $XDG_STATE_HOME/dawnrun, or $HOME/.local/state/dawnrun; nullopt with neither set. Read
// at every call.
std::optional<os::String> StateFolder();

// Creates `folder` and every missing level above it, for this user only (0700).
void MakePrivateFolders(const std::string& folder);

// A new run id, unique on this machine: the time and the pid.
os::String NewRunId();
// Microseconds since the epoch, as events are stamped.
os::bigtime_t RecordTimeNow();

// What tells the process `pid` from every other that has had or will have its pid: the
// boot's id and the process's start time since boot, "BOOT/TICKS"; "" when the process is
// gone or /proc does not say.
std::string ProcessIdentity(pid_t pid);

// Appends one event; sets its time when it has none. False when it could not be written
// (said on standard error, once until an event of its run is written again, which notes
// in the record how many were lost).
bool AppendRecord(RecordEvent event);
// The same into `folder` (StateFolder() as it was when the run began): a run writes all its
// events, also those of the reaper's and the restarter's threads, to the record it began with.
bool AppendRecord(RecordEvent event, const std::optional<os::String>& folder);

// A record file is never read past this: it holds MAX_RECORD_FILE_BYTES and a few lines
// more when writers race at a rotation, so anything larger is not the record's doing.
constexpr off_t MAX_RECORD_READ_BYTES = 4 * MAX_RECORD_FILE_BYTES;
// Every event still in the record, oldest first; damaged lines are skipped. Only regular
// files are read (a FIFO, a device or a symbolic link at the record's place is left alone),
// a file larger than MAX_RECORD_READ_BYTES only at its end, and a file as it was when it
// was opened, line by line: nothing placed there can hold the reader or fill its memory.
// `problems`, when given, gets a sentence on each file not read in full.
std::vector<RecordEvent> ReadRecord(std::vector<std::string>* problems = nullptr);

// One line of the record, and back; nullopt for a line that is not an event.
std::string FormatRecordLine(const RecordEvent& event);
std::optional<RecordEvent> ParseRecordLine(const std::string& line);
