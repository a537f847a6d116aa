// The plug-in's one exported symbol. Loading the file runs no code of the plug-in's own.
#include "plugin/DawnrunPlugin.h"

extern "C" __attribute__((visibility("default"))) os::DockPlugin* init_dock_plugin() {
    return new DawnrunPlugin();
}
