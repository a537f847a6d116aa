// Texts in the user's language. Every text a person reads goes through Tr() or TrPlural();
// the English text is its own key, so an English locale, or a language without a catalogue,
// shows exactly the English text. All of the framework, the Dock and its plug-ins share one
// text domain, bound once per process by UseUserLanguage().
//
// Threading: Tr() and TrPlural() may be called from any thread; UseUserLanguage() is called
// once by main() before other threads start.
#pragma once

#include <string>

namespace os {

constexpr const char* TEXT_DOMAIN = "dawnrun";

// Marks a text of a static table for the catalogue; the table's user passes it to Tr().
#define OS_TEXT(text) (text)

// The translation of `english`, or `english` itself.
const char* Tr(const char* english);
// The form of `one`/`many` that goes with `count`, translated (languages have more forms).
const char* TrPlural(const char* one, const char* many, unsigned long count);

// printf into a string with the translation of `english` as the format. The English text is
// what the compiler checks the arguments against; a catalogue keeps the conversions.
std::string TrFormat(const char* english, ...) __attribute__((format(printf, 1, 2)));
std::string TrPluralFormat(const char* one, const char* many, unsigned long count, ...)
    __attribute__((format(printf, 2, 4)));

// Takes the language for messages from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)
// and finds the catalogues in share/locale beside the running program's bin folder (the
// installed prefix, or the build tree). Number formats stay those of the C locale: settings
// and list files must read the same in every language.
void UseUserLanguage();

} // namespace os
