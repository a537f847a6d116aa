// DescribedButton: a push button whose label is a picture rather than words (the editors'
// arrows "/\" and "\/"), so what assistive technology says for it is given apart from the
// label: a short name and a sentence on what pressing it does. Sighted users see the label
// unchanged; a screen reader says the name, never the drawing.
// Threading and ownership: as os::Button.
#pragma once

#include "gui/widgets/Button.h"

class DescribedButton : public os::Button {
public:
    DescribedButton(const os::Rect& frame, const os::String& name, const os::String& label,
                    const os::String& spokenName, const os::String& description,
                    os::Message* message, uint32_t resizeMask, uint32_t flags);

    void DescribeAccessible(os::AccessibleNode* node) const override;

private:
    os::String spokenName;
    os::String description;
};
