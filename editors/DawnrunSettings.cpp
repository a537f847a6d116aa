/*
 * Configures the shared list editor for the start-up list.
 */
#include "editors/DawnrunSettings.h"
#include "core/Translation.h"

namespace {

// ListEditor keeps a reference to this, so it must outlive every editor. The omitted rowLimit is
// 0: no limit.
const EditorTraits STARTUP_EDITOR{.title = OS_TEXT("Dawnrun Settings"),
                                  .name = "dawnrun_settings",
                                  .list = ListKind::Startup,
                                  .pauseEntries = true};

} // namespace

DawnrunSettings::DawnrunSettings() : ListEditor(STARTUP_EDITOR) {}
DawnrunSettings::~DawnrunSettings() = default;
