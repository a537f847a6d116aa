// os::ListViewIconRow: a row of texts whose first column starts with a small picture.
// Threading and ownership as ListViewStringRow; the image is shared with whoever made it.
#pragma once

#include <memory>

#include "graphics/Image.h"
#include "gui/widgets/ListViewRow.h"

namespace os {

class ListViewIconRow : public ListViewStringRow {
public:
    explicit ListViewIconRow(std::shared_ptr<Image> icon) : icon(std::move(icon)) {}

    const Image* GetIcon() const { return icon.get(); }
    void Paint(const Rect& frame, View* view, int column, bool selected) override;

private:
    std::shared_ptr<Image> icon;
};

} // namespace os
