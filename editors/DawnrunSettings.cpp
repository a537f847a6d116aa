/*
 * Sets up ListEditor for the start-up list.
 */
#include "editors/DawnrunSettings.h"
#include "core/Translation.h"

namespace {

// ListEditor keeps only a reference to this, so it must outlive the window.
const EditorTraits STARTUP_EDITOR{OS_TEXT("Dawnrun Settings"), "dawnrun_settings",
                                  ListKind::Startup, true, 0};

} // namespace

DawnrunSettings::DawnrunSettings() : ListEditor(STARTUP_EDITOR) {}
DawnrunSettings::~DawnrunSettings() = default;
