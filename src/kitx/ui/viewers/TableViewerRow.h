// One table item seen as a row of cells: per-column texts, images, colours
// and fonts, its element, and the rows above and below it.
#pragma once

#include <string>

#include "kit/widgets/TableItem.h"
#include "kitx/ui/viewers/ViewerCell.h"

namespace kitx::ui::viewers {

class TableViewerRow : public ViewerRow {
public:
    explicit TableViewerRow(kit::widgets::TableItem* item);

    virtual void setItem(kit::widgets::TableItem* item);
    kit::widgets::TableItem* getItem() const override { return item_.get(); }
    kit::widgets::Control* getControl() const override;
    int getColumnCount() const override;
    Ref<Object> getElement() const override;
    // A path of one segment: the row's element.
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

    // ABOVE or BELOW, or null past either end; a table has one level.
    Ref<ViewerRow> getNeighbor(int direction, bool sameLevel) const override;

    std::string toString() const override;

private:
    Ref<kit::widgets::TableItem> item_;
};

}  // namespace kitx::ui::viewers
