// One widget item (a tree or table row) seen as a row of cells, whatever the
// widget: per-column texts, images, colours and fonts, its element and tree
// path, the rows above and below it, and the cells it holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/custom/StyleRange.h"
#include "kitx/ui/viewers/TreePath.h"

namespace kit::widgets {
class Control;
class Item;
}  // namespace kit::widgets

namespace kitx::ui::viewers {

class ViewerCell;

class ViewerRow : public Object {
public:
    // Directions of getNeighbor (bits of one mask for cells).
    static constexpr int ABOVE = 1;
    static constexpr int BELOW = 2;
    static constexpr int LEFT = 4;
    static constexpr int RIGHT = 8;

    ViewerRow(const ViewerRow&) = delete;
    ViewerRow& operator=(const ViewerRow&) = delete;

    virtual kit::graphics::Rectangle getBounds(int columnIndex) const = 0;
    virtual kit::graphics::Rectangle getBounds() const = 0;
    virtual kit::widgets::Item* getItem() const = 0;
    virtual int getColumnCount() const = 0;
    virtual Ref<kit::graphics::Image> getImage(int columnIndex) const = 0;
    virtual void setImage(int columnIndex, const Ref<kit::graphics::Image>& image) = 0;
    virtual std::string getText(int columnIndex) const = 0;
    virtual void setText(int columnIndex, const std::string& text) = 0;
    virtual Ref<kit::graphics::Color> getBackground(int columnIndex) const = 0;
    virtual void setBackground(int columnIndex, kit::graphics::Color* color) = 0;
    virtual Ref<kit::graphics::Color> getForeground(int columnIndex) const = 0;
    virtual void setForeground(int columnIndex, kit::graphics::Color* color) = 0;
    virtual Ref<kit::graphics::Font> getFont(int columnIndex) const = 0;
    virtual void setFont(int columnIndex, kit::graphics::Font* font) = 0;
    // The cell under a point in control coordinates, or null.
    virtual Ref<ViewerCell> getCell(const kit::graphics::Point& point);
    // 0 without columns; -1 when no column holds the point.
    virtual int getColumnIndex(const kit::graphics::Point& point);
    // A new cell over a copy of this row (which the viewer may re-point);
    // null for a negative index.
    virtual Ref<ViewerCell> getCell(int columnIndex);
    virtual kit::widgets::Control* getControl() const = 0;
    // ABOVE or BELOW, or null; sameLevel false lets a tree walk enter and
    // leave children. Any other direction raises IllegalArgumentException.
    virtual Ref<ViewerRow> getNeighbor(int direction, bool sameLevel) const = 0;
    virtual Ref<TreePath> getTreePath() const = 0;
    virtual Ref<ViewerRow> clone() const = 0;
    virtual Ref<Object> getElement() const = 0;
    virtual Ref<ViewerCell> getCellAtVisualIndex(int visualIndex) { return getCell(getCreationIndex(visualIndex)); }
    // Positions in the user's column order; identity here.
    virtual int getVisualIndex(int creationIndex) const { return creationIndex; }
    virtual int getCreationIndex(int visualIndex) const { return visualIndex; }
    virtual std::optional<kit::graphics::Rectangle> getTextBounds(int) const { return std::nullopt; }
    virtual std::optional<kit::graphics::Rectangle> getImageBounds(int) const { return std::nullopt; }
    virtual int getWidth(int columnIndex) const { return getBounds(columnIndex).width; }
    using StyleRanges = std::vector<Ref<kit::custom::StyleRange>>;
    // Kept on the row's item, one array per column; nullopt removes them.
    virtual void setStyleRanges(int columnIndex, const std::optional<StyleRanges>& ranges);
    // Nothing when none were set.
    virtual std::optional<StyleRanges> getStyleRanges(int columnIndex) const;

    // Rows of one class are equal when they show the same item.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

protected:
    ViewerRow() = default;
    // The same walk for both neighbours; raises for any other direction.
    static void checkDirection(int direction);
};

}  // namespace kitx::ui::viewers
