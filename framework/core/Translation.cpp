#include "core/Translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/ProgramFolder.h"

namespace os {

namespace {

// Where the catalogues live relative to the folder of the running program.
constexpr const char* LOCALE_DIR_FROM_BIN = "/../share/locale";

std::string FormatWith(const char* format, va_list arguments) {
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

} // namespace

const char* Tr(const char* english) {
    return dgettext(TEXT_DOMAIN, english);
}

const char* TrPlural(const char* one, const char* many, unsigned long count) {
    return dngettext(TEXT_DOMAIN, one, many, count);
}

std::string TrFormat(const char* english, ...) {
    va_list arguments;
    va_start(arguments, english);
    std::string text = FormatWith(Tr(english), arguments);
    va_end(arguments);
    return text;
}

std::string TrPluralFormat(const char* one, const char* many, unsigned long count, ...) {
    va_list arguments;
    va_start(arguments, count);
    std::string text = FormatWith(TrPlural(one, many, count), arguments);
    va_end(arguments);
    return text;
}

void UseUserLanguage() {
    // Only messages: LC_NUMERIC would turn "0.5" into "0,5", and LC_CTYPE would change how
    // the parsers classify bytes. The catalogues are read out as UTF-8 whatever LC_CTYPE says.
    std::setlocale(LC_MESSAGES, "");
    std::string folder = RunningProgramFolder();
    if (!folder.empty())
        bindtextdomain(TEXT_DOMAIN, (folder + LOCALE_DIR_FROM_BIN).c_str());
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
}

} // namespace os
