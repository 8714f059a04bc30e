// One tree item seen as a row of cells: per-column texts and images, the row's
// element and tree path, and the rows above and below it as the user sees them.
#pragma once

#include <string>

#include "kit/graphics/Image.h"
#include "kit/graphics/Rectangle.h"
#include "kitx/ui/viewers/TreePath.h"

namespace kit::widgets { class Control; class TreeItem; }

namespace kitx::ui::viewers {

class TreeViewerRow : public Object {
public:
    // Directions of getNeighbor (bits of one mask for cells).
    static constexpr int ABOVE = 1;
    static constexpr int BELOW = 2;
    static constexpr int LEFT = 4;
    static constexpr int RIGHT = 8;

    explicit TreeViewerRow(kit::widgets::TreeItem* item);

    void setItem(kit::widgets::TreeItem* item);
    kit::widgets::TreeItem* getItem() const { return item_.get(); }
    kit::widgets::Control* getControl() const;
    int getColumnCount() const;
    Ref<Object> getElement() const;
    // Each item's element from the top down; every one must be set.
    Ref<TreePath> getTreePath() const;
    Ref<TreeViewerRow> clone() const;

    kit::graphics::Rectangle getBounds(int columnIndex) const;
    kit::graphics::Rectangle getBounds() const;
    std::string getText(int columnIndex) const;
    void setText(int columnIndex, const std::string& text);
    Ref<kit::graphics::Image> getImage(int columnIndex) const;
    // The item is touched only when the image is another object.
    void setImage(int columnIndex, const Ref<kit::graphics::Image>& image);

    // ABOVE or BELOW; sameLevel false lets the walk enter and leave children.
    // Any other direction raises IllegalArgumentException.
    Ref<TreeViewerRow> getNeighbor(int direction, bool sameLevel) const;

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

private:
    Ref<kit::widgets::TreeItem> below(bool sameLevel) const;
    Ref<kit::widgets::TreeItem> above(bool sameLevel) const;

    Ref<kit::widgets::TreeItem> item_;
};

}  // namespace kitx::ui::viewers
