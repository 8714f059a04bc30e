// One tree item seen as a row of cells: per-column texts, images, colours and
// fonts, the row's element and tree path, and the rows above and below it as
// the user sees them.
#pragma once

#include <string>

#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/ViewerCell.h"

namespace kitx::ui::viewers {

class TreeViewerRow : public ViewerRow {
public:
    explicit TreeViewerRow(kit::widgets::TreeItem* item);

    virtual void setItem(kit::widgets::TreeItem* item);
    kit::widgets::TreeItem* getItem() const override { return item_.get(); }
    kit::widgets::Control* getControl() const override;
    int getColumnCount() const override;
    Ref<Object> getElement() const override;
    // Each item's element from the top down; every one must be set.
    Ref<TreePath> getTreePath() const override;
    Ref<ViewerRow> clone() const override;

    kit::graphics::Rectangle getBounds(int columnIndex) const override;
    kit::graphics::Rectangle getBounds() const override;
    std::string getText(int columnIndex) const override;
    void setText(int columnIndex, const std::string& text) override;
    Ref<kit::graphics::Image> getImage(int columnIndex) const override;
    // The item is touched only when the image is another object.
    void setImage(int columnIndex, const Ref<kit::graphics::Image>& image) override;
    Ref<kit::graphics::Color> getBackground(int columnIndex) const override;
    void setBackground(int columnIndex, kit::graphics::Color* color) override;
    Ref<kit::graphics::Color> getForeground(int columnIndex) const override;
    void setForeground(int columnIndex, kit::graphics::Color* color) override;
    Ref<kit::graphics::Font> getFont(int columnIndex) const override;
    void setFont(int columnIndex, kit::graphics::Font* font) override;
    std::optional<kit::graphics::Rectangle> getTextBounds(int columnIndex) const override;
    std::optional<kit::graphics::Rectangle> getImageBounds(int columnIndex) const override;
    int getWidth(int columnIndex) const override;
    int getVisualIndex(int creationIndex) const override;
    int getCreationIndex(int visualIndex) const override;

    Ref<ViewerRow> getNeighbor(int direction, bool sameLevel) const override;

    std::string toString() const override;

private:
    Ref<kit::widgets::TreeItem> below(bool sameLevel) const;
    Ref<kit::widgets::TreeItem> above(bool sameLevel) const;

    Ref<kit::widgets::TreeItem> item_;
};

}  // namespace kitx::ui::viewers
