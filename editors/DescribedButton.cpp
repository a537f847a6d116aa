/*
 * Gives a button spoken texts of its own, kept apart from its label.
 */
#include "editors/DescribedButton.h"

#include "gui/AccessibleNode.h"

DescribedButton::DescribedButton(const os::Rect& frame, const os::String& name,
                                 const os::String& label, const os::String& spokenName,
                                 const os::String& description, os::Message* message,
                                 uint32_t resizeMask, uint32_t flags)
    : os::Button(frame, name, label, message, resizeMask, flags), spokenName(spokenName),
      description(description) {}

// The base fills the node first; in the other order it could overwrite the spoken name and
// description set here.
void DescribedButton::DescribeAccessible(os::AccessibleNode* node) const {
    os::Button::DescribeAccessible(node);
    node->name = spokenName;
    node->description = description;
}
