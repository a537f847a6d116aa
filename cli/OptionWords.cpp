/*
 * Reads entry options from command-line words and writes them back out as JSON. Both parsers pass
 * an index to ApplyOptionWords, which moves it past the words it used, and they turn its error
 * text into a usage error. They differ in what may come first: TrailingOptionFlags accepts one
 * plain word before the flags, ApplyOptionOperands none.
 */
#include "cli/OptionWords.h"

#include "cli/Output.h"
#include "core/Translation.h"

bool IsEntryOptionFlag(const std::string& word) {
    // The dashes are required here, so a PARAMETER spelled `wait` is taken as a word.
    return word.rfind("--", 0) == 0 && IsOptionWord(word);
}

EntryOptions TrailingOptionFlags(const CommandLineArgs& args, size_t first, std::string& word) {
    const Words& words = args.GetOperands();
    size_t at = first;
    // After a "--" even `--once` is taken as the word. Without a word, `word` keeps the caller's
    // value.
    bool tookWord = at < words.size() && (args.DashesGiven() || !IsEntryOptionFlag(words[at]));
    if (tookWord)
        word = words[at++];
    EntryOptions options;
    while (at < words.size()) {
        if (!IsEntryOptionFlag(words[at])) {
            // Right after the word, the next one is likely a part of it.
            if (tookWord && at == first + 1)
                args.TooMany(at);
            if (args.IsOptionOfCommand(words[at]))
                args.OptionTooLate(words[at]);
            args.UsageError(os::TrFormat("unexpected word '%s'", words[at].c_str()));
        }
        if (auto error = ApplyOptionWords(options, words, at))
            args.UsageError(*error);
    }
    return options;
}

void ApplyOptionOperands(const CommandLineArgs& args, EntryOptions& options, const Words& words) {
    if (words.empty())
        args.UsageError(os::Tr("no option given (wait, timeout, only-on, once, restart)"));
    for (size_t at = 0; at < words.size();) {
        // Checked before ApplyOptionWords, so an option of the command itself is reported as
        // misplaced and not as a bad entry option.
        if (args.IsOptionOfCommand(words[at]))
            args.OptionTooLate(words[at]);
        if (auto error = ApplyOptionWords(options, words, at))
            args.UsageError(*error);
    }
}

std::string OptionsJson(const EntryOptions& options) {
    std::vector<std::string> members;
    if (options.wait != WaitKind::None)
        members.push_back("\"wait\": " + JsonString(WaitKindWord(options.wait)));
    if (!options.waitTarget.empty())
        members.push_back("\"target\": " + JsonString(options.waitTarget.str()));
    // A wait without a timeout of its own still shows the effective one, so readers need not know
    // the default.
    if (options.wait != WaitKind::None || options.timeoutSeconds > 0)
        members.push_back("\"timeout\": " + std::to_string(options.EffectiveTimeoutSeconds()));
    auto array = [](const std::vector<os::String>& values) {
        std::string text;
        for (const os::String& value : values)
            text += (text.empty() ? "" : ", ") + JsonString(value.str());
        return "[" + text + "]";
    };
    if (!options.onlyOn.empty())
        members.push_back("\"only-on\": " + array(options.onlyOn));
    // Only the presence of the id is shown, not its value.
    if (!options.onceId.empty())
        members.push_back("\"once\": true");
    if (options.restartOnFailure)
        members.push_back("\"restart\": \"on-failure\"");
    if (!options.desktopId.empty())
        members.push_back("\"" + std::string(DESKTOP_OPTION_NAME) +
                          "\": " + JsonString(options.desktopId.str()));
    if (!options.unknown.empty())
        members.push_back("\"unknown\": " + array(options.unknown));
    std::string text;
    for (const std::string& member : members)
        text += (text.empty() ? "" : ", ") + member;
    return "{" + text + "}";
}
