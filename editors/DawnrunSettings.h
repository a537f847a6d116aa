// DawnrunSettings: the editor of the start-up list. Typing the name "Delay" and pressing
// "Find & Add" adds a pause entry (its parameter is the pause in seconds) without a file
// requester. Built hidden by the dock view, which centres, shows and focuses it.
#pragma once

#include "editors/ListEditor.h"

class DawnrunSettings : public ListEditor {
public:
    DawnrunSettings();
    ~DawnrunSettings() override;
};
