// The options an entry may carry beside its name, path and parameter: what the run waits for
// after starting it, where it applies, whether it runs once, whether it restarts (start-up
// entries only), and the desktop entry it came from (either list).
//
// They are stored in the entry's own field, as string values after the three that every
// reader reads (indexes 3, 4, ...), one option per value ("wait window", "timeout 20"). A
// reader of only the first three values never sees them, they move with the entry when it
// moves, and a file without them reads exactly as before. Values this version does not know
// are kept as they are, so a newer version's options survive an edit made by this one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/String.h"

// The index of the first option value in an entry's field.
constexpr int FIRST_OPTION_INDEX = 3;
// A wait with no --timeout ends after this many seconds.
constexpr int DEFAULT_WAIT_TIMEOUT_SECONDS = 30;
// No timeout may hold a run for more than a day.
constexpr int MAX_WAIT_TIMEOUT_SECONDS = 24 * 60 * 60;

enum class WaitKind { None, Window, Bus, Online, Path, Exit };

struct EntryOptions {
    WaitKind wait = WaitKind::None;
    os::String waitTarget;          // the bus name of Bus, the path of Path
    int timeoutSeconds = 0;         // 0: DEFAULT_WAIT_TIMEOUT_SECONDS
    std::vector<os::String> onlyOn; // session types and desktop names; empty: everywhere
    os::String onceId;              // not empty: runs once, remembered under this id
    bool restartOnFailure = false;
    // The desktop ID ("org.example.App.desktop") of the application the entry was made from:
    // it is started from its desktop entry, read afresh, while that entry is installed.
    os::String desktopId;
    std::vector<os::String> unknown; // stored values this version does not understand

    bool IsEmpty() const;
    // True when an option other than the desktop ID is set: those are the start-up list's.
    bool HasStartupOptions() const;
    int EffectiveTimeoutSeconds() const;
    friend bool operator==(const EntryOptions&, const EntryOptions&) = default;
};

// The stored values, in a fixed order, unknown ones last.
std::vector<os::String> StoreOptions(const EntryOptions& options);
// Reads stored values; a value that is not a well-formed option goes to `unknown`.
EntryOptions ReadOptions(const std::vector<os::String>& values);

// The option names on the command line ("--wait", "wait" alike) and in the stored values.
// "desktop ID" is read and written where options are, but is no trailing flag of `add`, whose
// own --desktop flag makes it.
inline constexpr const char* OPTION_NAMES[] = {"wait", "timeout", "only-on", "once", "restart"};
inline constexpr const char* DESKTOP_OPTION_NAME = "desktop";

// A desktop ID as a launcher looks one up: a file name ending in ".desktop" (a '-' stands for
// a subfolder), without '/', blanks or control characters, at most 255 bytes.
bool IsDesktopId(const std::string& id);

// Applies the option that starts at words[at] ("wait bus NAME", "--timeout 20", "once"...),
// moving `at` past its words. Returns an error text for a bad option or value.
std::optional<std::string> ApplyOptionWords(EntryOptions& options,
                                            const std::vector<std::string>& words, size_t& at);
// Removes one option by name; an error text for an unknown name.
std::optional<std::string> RemoveOption(EntryOptions& options, const std::string& name);
// True when words[at] names an option ("--wait", "once", ...).
bool IsOptionWord(const std::string& word);

// The options as command-line words, for `dawnrun list`: "--wait window --timeout 20".
std::string DescribeOptions(const EntryOptions& options);
const char* WaitKindWord(WaitKind kind);

// A well-known name on the bus: two or more dot-separated elements of letters, digits, "_"
// and "-", none starting with a digit, 255 characters at most.
bool IsWellKnownBusName(const std::string& name);
// What in these options can never hold or is never used, one text each ("wait path x: the
// path is relative"). `headless`: the Dock runs without a display, so no window appears.
std::vector<std::string> OptionProblems(const EntryOptions& options, bool headless);

// A fresh id for a once entry: 16 hexadecimal digits from the kernel's random source.
os::String NewOnceId();
