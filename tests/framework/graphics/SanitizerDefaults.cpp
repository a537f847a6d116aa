// Pango matches fonts on helper threads of its own and hands the results over with glib's
// futex locks, which the thread checker cannot see. The reports concern only those libraries'
// own memory, so they are silenced for them alone. The thread checker looks this hook up in
// the executable only, so every program that draws text under it needs one like it.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpangocairo-1.0.so\n"
           "race:libcairo.so\n"
           "race:libharfbuzz.so\n";
}
