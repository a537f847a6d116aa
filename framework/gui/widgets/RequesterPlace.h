// os::RequesterPlace: a list of choices that a file requester shows beside the folders, such
// as the installed applications. Its user supplies it; the requester shows a button for it,
// lists its items (icon, label, detail) when the button is pressed, and answers a choice as it
// answers a chosen file: "file/path" holds the item's path, and the item's own string fields
// are added to the reply, so the receiver gets everything it needs without asking again.
// Threading: GetItems runs on the requester's thread, each time the place is shown.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/String.h"
#include "graphics/Image.h"

namespace os {

struct PlaceItem {
    String label;                                  // first column
    String detail;                                 // second column
    String path;                                   // the reply's "file/path"
    std::vector<std::pair<String, String>> fields; // further string fields of the reply
    std::shared_ptr<Image> icon;                   // drawn before the label; may be null
};

class RequesterPlace {
public:
    virtual ~RequesterPlace() = default;
    // The button's label; an underscore marks its keyboard letter, as on every button.
    virtual String GetLabel() const = 0;
    // The title of the second column while the place is shown, over the items' details.
    virtual String GetDetailTitle() const = 0;
    virtual std::vector<PlaceItem> GetItems() = 0;
};

} // namespace os
