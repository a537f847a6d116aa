// StripView: the background of the Dock's strip, the same gradient band the plug-ins' views
// paint behind their icons, so that the views sit on one continuous band.
#pragma once

#include "gui/View.h"

class StripView : public os::View {
public:
    explicit StripView(const os::Rect& frame);
    void Paint(const os::Rect& updateRect) override;

    // The band's colour of a row: the scheme's lit edge blended toward its window border at
    // the top, its shadow blended toward it at the bottom.
    static os::Color32_s RowColour(int row);
};
