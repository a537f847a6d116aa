// QuickLaunchSettings: the editor of the quick-launch list, whose menu holds ten programs:
// at ten rows "Find & Add" shows an alert instead of a file requester. Built hidden by the
// dock view, which centres, shows and focuses it.
#pragma once

#include "editors/ListEditor.h"

class QuickLaunchSettings : public ListEditor {
public:
    QuickLaunchSettings();
    ~QuickLaunchSettings() override;
};

// "You can only add 10 programs.": the quick-launch list's alert, shown without waiting
// (pressing "_Ok" only closes it) and given the focus; the editor's and the dock view's, when
// a drop finds the list full. Any thread.
void ShowQuickLaunchLimitAlert();
