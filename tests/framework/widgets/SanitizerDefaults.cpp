// Pango matches fonts on helper threads of its own and hands the results over with glib's
// futex locks, which the thread checker cannot see; fontconfig links its patterns by encoded
// offsets, which the leak checker cannot follow. Both reports concern only those libraries'
// own memory, so they are silenced for them alone. The sanitizer runtimes look these hooks up
// in the executable.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpangocairo-1.0.so\n"
           "race:libcairo.so\n"
           "race:libharfbuzz.so\n";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}
