#include "editors/DawnrunSettings.h"

namespace {

const EditorTraits STARTUP_EDITOR{"Dawnrun Settings", "dawnrun_settings", ListKind::Startup, true,
                                  0};

} // namespace

DawnrunSettings::DawnrunSettings() : ListEditor(STARTUP_EDITOR) {}
DawnrunSettings::~DawnrunSettings() = default;
