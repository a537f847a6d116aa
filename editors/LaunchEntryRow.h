// A row of a list editor: the entry's name, path and parameter as its three columns, and the
// entry's options, which the editor does not show but must keep through moves and saves.
#pragma once

#include "gui/widgets/ListView.h"
#include "launch/ListFile.h"

class LaunchEntryRow : public os::ListViewStringRow {
public:
    explicit LaunchEntryRow(const LaunchEntry& entry) : options(entry.options) {
        AppendString(entry.name);
        AppendString(entry.path);
        AppendString(entry.parameter);
    }

    LaunchEntry GetEntry() const {
        return LaunchEntry{GetString(0), GetString(1), GetString(2), options};
    }

private:
    EntryOptions options;
};
