// os::ListViewRow: one row of an os::ListView; os::ListViewStringRow: a row of texts, one per
// column. A row belongs to the list view it was inserted into (see ListView.h).
// Threading: used with the list view's window locked, like the list view itself.
#pragma once

#include <vector>

#include "core/Geometry.h"
#include "core/String.h"

namespace os {

class View;

class ListViewRow {
public:
    ListViewRow() = default;
    virtual ~ListViewRow() = default;
    ListViewRow(const ListViewRow&) = delete;
    ListViewRow& operator=(const ListViewRow&) = delete;

    // Paints one cell; `frame` is in the list view's coordinates and the drawing is clipped
    // to it. The list view has already filled the background (selected or not).
    virtual void Paint(const Rect& frame, View* view, int column, bool selected) = 0;
    // Orders rows for sorting by a column.
    virtual bool IsLessThan(const ListViewRow* other, int column) const;

    bool IsSelected() const { return selected; }

private:
    friend class ListView;
    bool selected = false;
};

class ListViewStringRow : public ListViewRow {
public:
    void AppendString(const String& text) { strings.push_back(text); }
    void SetString(int column, const String& text); // grows the row as needed
    // The text of a column; "" for a column the row has no text for.
    const String& GetString(int column) const;
    int GetStringCount() const { return int(strings.size()); }

    void Paint(const Rect& frame, View* view, int column, bool selected) override;
    bool IsLessThan(const ListViewRow* other, int column) const override;

private:
    std::vector<String> strings;
};

} // namespace os
