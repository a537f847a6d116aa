#include "cli/OptionWords.h"

#include "cli/Output.h"

EntryOptions TakeOptionFlags(const std::string& command, Words& words) {
    EntryOptions options;
    Words rest;
    size_t at = 0;
    while (at < words.size()) {
        const std::string& word = words[at];
        if (word == "--") {
            rest.insert(rest.end(), words.begin() + long(at), words.end());
            break;
        }
        if (word.rfind("--", 0) != 0 || !IsOptionWord(word)) {
            rest.push_back(word);
            ++at;
            continue;
        }
        if (auto error = ApplyOptionWords(options, words, at))
            throw CliError(EXIT_USAGE, *error + "; see 'dawnrun " + command + " --help'");
    }
    words = std::move(rest);
    return options;
}

void ApplyOptionOperands(const CommandLineArgs& args, EntryOptions& options, const Words& words) {
    if (words.empty())
        args.UsageError("no option given (wait, timeout, only-on, once, restart)");
    for (size_t at = 0; at < words.size();) {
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
    if (!options.onceId.empty())
        members.push_back("\"once\": true");
    if (options.restartOnFailure)
        members.push_back("\"restart\": \"on-failure\"");
    if (!options.unknown.empty())
        members.push_back("\"unknown\": " + array(options.unknown));
    std::string text;
    for (const std::string& member : members)
        text += (text.empty() ? "" : ", ") + member;
    return "{" + text + "}";
}
