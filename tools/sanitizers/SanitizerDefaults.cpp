// Linked into the sanitizer builds of `dawnrun-dock` and into every test program. They paint text
// and read the X keyboard, so Pango, fontconfig and libxkbcommon-x11 run in them: Pango's helper
// threads hand results over with glib's futex locks, which the thread checker cannot see;
// fontconfig links its patterns by encoded offsets, which the leak checker cannot follow;
// libxkbcommon-x11 copies the X server's atom names with strndup, rightly, as they are not
// NUL-terminated, which strict string checks take for an overflow. Reports about those libraries'
// own memory are silenced for them alone; the sanitizer runtimes look these hooks up in the
// executable.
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

extern "C" const char* __asan_default_suppressions() {
    return "interceptor_via_lib:libxkbcommon-x11.so\n";
}
