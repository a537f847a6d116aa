/*
 * Translates an entry's start options between stored values, the words of a command line and the
 * EntryOptions struct that stands between them. ReadOptions and StoreOptions are the stored side;
 * ApplyOptionWords and RemoveOption change a struct from words, and DescribeOptions turns it back
 * into words. Both sides share one table of wait words and the same parsers for seconds and names.
 * A stored value that cannot be read travels along in `unknown` and is written back as it was. The
 * functions that change options from words return the message of a refusal, and nullopt on
 * success.
 */
#include "launch/EntryOptions.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/Translation.h"
#include "launch/CommandLine.h"

namespace {

constexpr const char* RESTART_ON_FAILURE = "on-failure";

struct WaitWord {
    WaitKind kind;
    const char* word;
    bool takesTarget;
};

// Used in both directions: FindWait goes from word to kind, WaitKindWord from kind to word.
// WaitKind::None has no row, so neither a stored `wait none` nor `--wait none` is accepted.
constexpr WaitWord WAIT_WORDS[] = {
    {WaitKind::Window, "window", false}, {WaitKind::Bus, "bus", true},
    {WaitKind::Online, "online", false}, {WaitKind::Path, "path", true},
    {WaitKind::Exit, "exit", false},
};

const WaitWord* FindWait(const std::string& word) {
    for (const WaitWord& wait : WAIT_WORDS) {
        if (word == wait.word)
            return &wait;
    }
    return nullptr;
}

// Takes off one leading `--`, so that `--wait` and `wait` name the same option.
std::string Bare(const std::string& word) {
    return word.rfind("--", 0) == 0 ? word.substr(2) : word;
}

// "20" as seconds from 1 to a day; nullopt for anything else.
std::optional<int> ParseSeconds(const std::string& text) {
    // The limit of six digits keeps std::stoi from overflowing, which would throw: the largest
    // text let through is 999999, left for the range check to refuse. Leading zeros are accepted,
    // so `020` is 20.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int seconds = std::stoi(text);
    if (seconds < 1 || seconds > MAX_WAIT_TIMEOUT_SECONDS)
        return std::nullopt;
    return seconds;
}

// "x11,GNOME" or "x11:GNOME" (or several words) as a list of names.
std::vector<os::String> SplitNames(const std::string& text) {
    std::vector<os::String> names;
    std::string name;
    // The added comma closes the last name, so nothing is left over after the loop. Empty pieces
    // are dropped: `x11,,GNOME` gives two names, and separators alone give an empty list, which
    // the callers refuse.
    for (char c : text + ",") {
        if (c == ',' || c == ':' || c == ' ') {
            if (!name.empty())
                names.emplace_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

std::string JoinNames(const std::vector<os::String>& names, const char* separator) {
    std::string joined;
    for (const os::String& name : names)
        joined += (joined.empty() ? "" : separator) + name.str();
    return joined;
}

// The option in one stored value, or false when it is not one this version reads.
bool ReadOption(EntryOptions& options, const std::string& value) {
    // Only the first blank separates name and rest, and for a wait only the next one separates
    // word and target. `wait path /media/my disk` thus gives `wait`, `path` and `/media/my disk`,
    // the last blank staying in the target.
    size_t blank = value.find(' ');
    std::string name = value.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : value.substr(blank + 1);
    if (name == "wait") {
        size_t targetAt = rest.find(' ');
        const WaitWord* wait = FindWait(rest.substr(0, targetAt));
        // A target must follow exactly when the word takes one: `wait bus` and `wait window x`
        // both fail here. `wait bus` with a blank but nothing after it passes, and fails at the
        // last return, when the fields are already set.
        if (!wait || wait->takesTarget != (targetAt != std::string::npos))
            return false;
        options.wait = wait->kind;
        options.waitTarget = wait->takesTarget ? rest.substr(targetAt + 1) : "";
        return !wait->takesTarget || !options.waitTarget.empty();
    }
    if (name == "timeout") {
        std::optional<int> seconds = ParseSeconds(rest);
        options.timeoutSeconds = seconds.value_or(0);
        return seconds.has_value();
    }
    if (name == "only-on") {
        options.onlyOn = SplitNames(rest);
        return !options.onlyOn.empty();
    }
    if (name == "once") {
        options.onceId = rest;
        return !rest.empty();
    }
    if (name == "restart" && rest == RESTART_ON_FAILURE) {
        options.restartOnFailure = true;
        return true;
    }
    if (name == DESKTOP_OPTION_NAME && IsDesktopId(rest)) {
        options.desktopId = rest;
        return true;
    }
    return false;
}

std::string UnknownOption(const std::string& word) {
    return os::TrFormat("unknown option '%s' (wait, timeout, only-on, once, restart)",
                        word.c_str());
}

// Gives `what` back as the error when the words have run out, and nullopt when words[at] may be
// read.
std::optional<std::string> NeedValue(const std::vector<std::string>& words, size_t at,
                                     const std::string& what) {
    if (at < words.size())
        return std::nullopt;
    return what;
}

// Expects `at` on the word after the option's name and moves it past what it uses: one word for
// `online`, two for `bus org.example.App`.
std::optional<std::string> ApplyWait(EntryOptions& options, const std::vector<std::string>& words,
                                     size_t& at) {
    if (auto missing =
            NeedValue(words, at, os::Tr("--wait needs window, bus NAME, online, path P or exit")))
        return missing;
    const WaitWord* wait = FindWait(words[at]);
    if (!wait)
        return os::TrFormat("unknown wait '%s' (window, bus NAME, online, path P or exit)",
                            words[at].c_str());
    ++at;
    os::String target;
    if (wait->takesTarget) {
        if (at >= words.size() || words[at].empty())
            return wait->kind == WaitKind::Bus ? os::Tr("--wait bus needs a bus name")
                                               : os::Tr("--wait path needs a path");
        if (words[at].find('\n') != std::string::npos)
            return os::Tr("a wait target cannot hold a line break");
        target = words[at++];
    }
    // Nothing is written before kind and target are both accepted, so a refused wait leaves the
    // earlier one in place. A kind without a target stores an empty one, which clears the target
    // of an earlier wait.
    options.wait = wait->kind;
    options.waitTarget = target;
    return std::nullopt;
}

} // namespace

bool EntryOptions::IsEmpty() const {
    return *this == EntryOptions{};
}

// Options holding nothing but a desktop ID count as none here, so that field is cleared in a copy
// before the comparison.
bool EntryOptions::HasStartupOptions() const {
    EntryOptions others = *this;
    others.desktopId = "";
    return !others.IsEmpty();
}

bool IsDesktopId(const std::string& id) {
    constexpr size_t MAX_DESKTOP_ID_BYTES = 255;
    const std::string suffix = ".desktop";
    // The name must be longer than the suffix, so `.desktop` alone is no ID.
    if (id.size() <= suffix.size() || id.size() > MAX_DESKTOP_ID_BYTES ||
        id.compare(id.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return std::none_of(id.begin(), id.end(), [](char c) {
        // Where char is signed, the bytes of a UTF-8 letter are negative; without the cast they
        // would be refused as control characters.
        auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f || c == '/';
    });
}

int EntryOptions::EffectiveTimeoutSeconds() const {
    // 0 means that no timeout was given. ParseSeconds never yields 0, so it cannot be a chosen
    // value.
    return timeoutSeconds > 0 ? timeoutSeconds : DEFAULT_WAIT_TIMEOUT_SECONDS;
}

const char* WaitKindWord(WaitKind kind) {
    for (const WaitWord& wait : WAIT_WORDS) {
        if (wait.kind == kind)
            return wait.word;
    }
    // FindWait does not know this word, so StoreOptions and DescribeOptions test for
    // WaitKind::None before they ask for one.
    return "none";
}

// Writes the form that ReadOption takes apart, so a change to one needs the same change in the
// other. Known options come out in this fixed order whatever order they were read in, with the
// unknown ones after them.
std::vector<os::String> StoreOptions(const EntryOptions& options) {
    std::vector<os::String> values;
    if (options.wait != WaitKind::None) {
        std::string wait = std::string("wait ") + WaitKindWord(options.wait);
        if (!options.waitTarget.empty())
            wait += " " + options.waitTarget.str();
        values.emplace_back(wait);
    }
    if (options.timeoutSeconds > 0)
        values.emplace_back("timeout " + std::to_string(options.timeoutSeconds));
    if (!options.onlyOn.empty())
        values.emplace_back("only-on " + JoinNames(options.onlyOn, " "));
    if (!options.onceId.empty())
        values.emplace_back("once " + options.onceId.str());
    if (options.restartOnFailure)
        values.emplace_back(std::string("restart ") + RESTART_ON_FAILURE);
    if (!options.desktopId.empty())
        values.emplace_back(std::string(DESKTOP_OPTION_NAME) + " " + options.desktopId.str());
    values.insert(values.end(), options.unknown.begin(), options.unknown.end());
    return values;
}

EntryOptions ReadOptions(const std::vector<os::String>& values) {
    EntryOptions options;
    for (const os::String& value : values) {
        // Each value is tried on a copy, because ReadOption may set a field before it returns
        // false: `timeout 0` after `timeout 20` sets 0 and then fails. Dropping the copy keeps the
        // 20, and `timeout 0` goes to `unknown`. Of two readable values for the same option the
        // later one wins.
        EntryOptions read = options;
        if (ReadOption(read, value.str()))
            options = read;
        else
            options.unknown.push_back(value);
    }
    return options;
}

bool IsOptionWord(const std::string& word) {
    std::string name = Bare(word);
    return std::find_if(std::begin(OPTION_NAMES), std::end(OPTION_NAMES),
                        [&](const char* known) { return name == known; }) != std::end(OPTION_NAMES);
}

// `at` must stand on an existing word, the option's name; this is not checked. On success it has
// moved past the option and its values: with `--timeout 20 --once` from 0 to 2, and with the next
// call to 3. On an error it is not put back, but options is unchanged.
std::optional<std::string> ApplyOptionWords(EntryOptions& options,
                                            const std::vector<std::string>& words, size_t& at) {
    std::string name = Bare(words[at++]);
    if (name == "wait")
        return ApplyWait(options, words, at);
    if (name == "timeout") {
        if (auto missing = NeedValue(words, at, os::Tr("--timeout needs a number of seconds")))
            return missing;
        std::optional<int> seconds = ParseSeconds(words[at]);
        if (!seconds)
            return os::TrFormat("--timeout takes whole seconds from 1 to 86400, not '%s'",
                                words[at].c_str());
        options.timeoutSeconds = *seconds;
        ++at;
        return std::nullopt;
    }
    if (name == "only-on") {
        if (auto missing =
                NeedValue(words, at, os::Tr("--only-on needs session types or desktops")))
            return missing;
        std::vector<os::String> names = SplitNames(words[at++]);
        if (names.empty())
            return os::Tr("--only-on needs at least one session type or desktop name");
        options.onlyOn = names;
        return std::nullopt;
    }
    if (name == "once") {
        // An id already there is kept when `--once` is given again; a new one needs RemoveOption
        // first.
        if (options.onceId.empty())
            options.onceId = NewOnceId();
        return std::nullopt;
    }
    if (name == "restart") {
        if (at >= words.size() || words[at] != RESTART_ON_FAILURE)
            return os::Tr("--restart takes on-failure");
        ++at;
        options.restartOnFailure = true;
        return std::nullopt;
    }
    if (name == DESKTOP_OPTION_NAME) {
        if (at >= words.size() || !IsDesktopId(words[at]))
            return os::Tr("--desktop takes a desktop ID, a file name ending in .desktop");
        options.desktopId = words[at++];
        return std::nullopt;
    }
    // `at` has moved by one only, so this is the option word as it was given, dashes included.
    return UnknownOption(words[at - 1]);
}

// Removing an option that is not set is no error. Removing the wait leaves its timeout behind,
// which OptionProblems then reports as never used.
std::optional<std::string> RemoveOption(EntryOptions& options, const std::string& word) {
    std::string name = Bare(word);
    if (name == "wait") {
        options.wait = WaitKind::None;
        options.waitTarget = "";
    } else if (name == "timeout") {
        options.timeoutSeconds = 0;
    } else if (name == "only-on") {
        options.onlyOn.clear();
    } else if (name == "once") {
        options.onceId = "";
    } else if (name == "restart") {
        options.restartOnFailure = false;
    } else if (name == DESKTOP_OPTION_NAME) {
        options.desktopId = "";
    } else {
        return UnknownOption(word);
    }
    return std::nullopt;
}

std::string DescribeOptions(const EntryOptions& options) {
    std::vector<std::string> words;
    if (options.wait != WaitKind::None) {
        words.push_back(std::string("--wait ") + WaitKindWord(options.wait));
        // Quoted as `dawnrun add` takes it, so that a path with a blank reads back whole.
        if (!options.waitTarget.empty())
            words.back() += " " + ShellQuoteWord(options.waitTarget.str());
    }
    if (options.timeoutSeconds > 0)
        words.push_back("--timeout " + std::to_string(options.timeoutSeconds));
    // Commas here, not the blanks of the stored form: ApplyOptionWords takes a single word after
    // `only-on`.
    if (!options.onlyOn.empty())
        words.push_back("--only-on " + JoinNames(options.onlyOn, ","));
    // The id is not shown, so this text applied to empty options makes a new one.
    if (!options.onceId.empty())
        words.push_back("--once");
    if (options.restartOnFailure)
        words.push_back(std::string("--restart ") + RESTART_ON_FAILURE);
    if (!options.desktopId.empty())
        words.push_back(std::string("--") + DESKTOP_OPTION_NAME + " " + options.desktopId.str());
    for (const os::String& value : options.unknown)
        words.push_back("(unknown: " + value.str() + ")");
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Walks the name from dot to dot. `org.example.App` passes with three elements, `org..App` and
// `org.` fail at an empty element, `org` fails at the final count, and a unique name such as
// `:1.42` fails at its colon.
bool IsWellKnownBusName(const std::string& name) {
    constexpr size_t MAX_BUS_NAME_LENGTH = 255;
    if (name.empty() || name.size() > MAX_BUS_NAME_LENGTH)
        return false;
    int elements = 0;
    size_t start = 0;
    for (;;) {
        size_t dot = name.find('.', start);
        // For the last element dot is npos; the length is then more than what is left, and substr
        // stops at the end of the name.
        std::string element = name.substr(start, dot - start);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9'))
            return false;
        for (char c : element) {
            bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
            if (!allowed)
                return false;
        }
        ++elements;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return elements >= 2;
}

// Collects every problem it finds instead of stopping at the first, and leaves the options as they
// are.
std::vector<std::string> OptionProblems(const EntryOptions& options, bool headless) {
    std::vector<std::string> problems;
    const std::string target = options.waitTarget.str();
    if (options.wait == WaitKind::Bus && !IsWellKnownBusName(target))
        problems.push_back(os::TrFormat(
            "wait bus %s: not a bus name (two or more dot-separated elements), never owned",
            target.c_str()));
    // An empty target is reported too: target[0] of an empty std::string is a null character and
    // may be read.
    if (options.wait == WaitKind::Path && target[0] != '/')
        problems.push_back(os::TrFormat(
            "wait path %s: a relative path; give it from / (the run has no set folder)",
            target.c_str()));
    if (options.wait == WaitKind::Window && headless)
        problems.push_back(os::Tr("wait window: no window appears in a headless session; the "
                                  "wait always times out"));
    if (options.wait == WaitKind::None && options.timeoutSeconds > 0)
        problems.push_back(
            os::TrFormat("timeout %d without a wait is never used", options.timeoutSeconds));
    for (const os::String& value : options.unknown)
        problems.push_back(os::TrFormat("unknown option '%s' is kept but not used", value.c_str()));
    return problems;
}

os::String NewOnceId() {
    unsigned char bytes[8] = {};
    // Fewer bytes than asked for count as a failure as well; the loop below then overwrites all
    // eight.
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        // No random source: the clock and the pid still set two entries apart.
        auto mix = uint64_t(time(nullptr)) * 1000003u ^ uint64_t(getpid());
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mix);
            mix >>= 8;
        }
    }
    char text[sizeof bytes * 2 + 1];
    // Each snprintf writes two digits and a null, which the next one overwrites. Eight bytes fill
    // text[0] to text[15], and the last null lands in text[16], the extra byte of the array.
    for (size_t i = 0; i < sizeof bytes; ++i)
        snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return os::String(text);
}
