// os::Log: the one way Dawnrun's programs and libraries tell of trouble on standard error.
//
// The rule for errors, layer by layer:
// - The framework reports a failed open or a damaged file by exception, as its API promises
//   (std::runtime_error and its kin); its calls in the platform's own style (loopers,
//   messengers, the display) return a status_t. A std::logic_error is a fault in the caller,
//   never caught to be passed over.
// - Everything else (launch/, desktop/, cli/, the Dock and the plug-in) prefers a checked
//   result: a bool or status with the reason beside it. Where a framework call may throw, it
//   catches what that call is documented to throw, and says so here.
// - Assertions guard invariants.
// - What is caught at the edge of a thread or a plug-in (so that one failing command or view
//   does not end the Dock) is what can be expected there, std::exception and its kin; it is
//   logged, never swallowed.
//
// A line reads "MODULE: TEXT": MODULE names who speaks ("dock", "Dawnrun", "dawnrun",
// "os::Desktop"), as users and scripts already read it. When standard error is the systemd
// journal's stream (the Dock started as a user service), the line starts with the level's
// syslog priority, "<3>", so the journal records it; elsewhere the text is all there is.
//
// Threading: any thread; each line is written in one piece.
#pragma once

namespace os {

enum class LogLevel {
    Error = 3,   // something the user asked for did not happen
    Warning = 4, // it happened, but not quite as asked
    Notice = 5,  // nothing went wrong, but the user may want to know
};

void Log(LogLevel level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace os
