// What every column of a header (table, tree) shares: its alignment (style
// bits), whether the user may resize or move it, its header tool-tip text and
// tool, and the listeners of its Resize, Move, Selection and DefaultSelection
// events. The control that owns the column creates and destroys the native
// column and sends those events from its header's notifications.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "kit/widgets/Item.h"

namespace kit::events {
class ControlListener;
class SelectionListener;
}  // namespace kit::events

namespace kit::graphics {
class Image;
}

namespace kit::widgets {

class HeaderColumn : public Item {
public:
    virtual void addControlListener(events::ControlListener* listener);
    virtual void removeControlListener(events::ControlListener* listener);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    virtual int getAlignment();
    virtual bool getMoveable();
    virtual void setMoveable(bool moveable);
    virtual bool getResizable();
    virtual void setResizable(bool resizable);
    virtual std::string getToolTipText();
    virtual void setToolTipText(std::string_view text);

protected:
    // Exactly one of LEFT, CENTER and RIGHT (LEFT when none is given).
    HeaderColumn(Widget* parent, int bits);
    ~HeaderColumn() override;

    // How every kind of column is made: the object by `construct`, then its
    // native column by the owner's `insert` at `index`, or after the last
    // column when none is given. A null owner is error 4 at the caller's place.
    template <typename Column, typename Owner, typename Construct>
    static Ref<Column> createIn(Owner* owner, std::optional<int> index, Construct construct,
                                void (Owner::*insert)(Column*, int),
                                std::source_location where = std::source_location::current()) {
        checkOwner(owner, where);
        Ref<Column> column(construct());
        (owner->*insert)(column.get(), index ? *index : owner->getColumnCount());
        return column;
    }

    void checkSubclass(std::source_location where = std::source_location::current()) override;
    // Shows the arrow of `direction` (UP, DOWN; 0 for none) on header item
    // `index`; without an arrow the column's image shows again (`imageIndex`
    // its place in the header's image list). Other directions change nothing.
    void applySortFormat(HWND header, int index, int direction, int imageIndex);
    // Shows `image` on header item `index` (null: none): as a bitmap (the sort
    // arrow of older common controls) or from the header's image list at
    // `imageIndex`; `onRight`: right of the text.
    static void applyHeaderItemImage(HWND header, int index, graphics::Image* image, bool asSortBitmap, bool onRight,
                                     int imageIndex);

    bool resizable = true;
    bool moveable = false;
    std::string toolTipText;
    int toolTipId = 0;  // the tool of this column in the owner's header tip window
    bool hasToolTip = false;  // that tool exists

private:
    static void checkOwner(const Widget* owner, std::source_location where);
};

// A tip notification that a header passes on to its owner.
[[nodiscard]] bool isHeaderTipNotify(LPARAM lParam);

// WM_SETCURSOR of a header: the arrow over the divider of a column the user
// may not resize (`columnAt` answers null for no column); true when set.
[[nodiscard]] bool setHeaderDividerCursor(HWND header, WPARAM wParam, LPARAM lParam,
                                          const std::function<HeaderColumn*(int)>& columnAt);

// The shade of a sorted column's cells over background `pixel` (COLORREF):
// light backgrounds a little darker, others a little lighter.
[[nodiscard]] int sortColumnShade(int pixel);

// WM_CAPTURECHANGED of a header: a header before common controls 6 leaves a
// pressed item drawn pressed when another window (`lParam`) takes the capture.
void repaintHeaderOnCaptureLoss(HWND header, LPARAM lParam);

}  // namespace kit::widgets
