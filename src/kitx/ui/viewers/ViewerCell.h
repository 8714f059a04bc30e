// One cell of a row: a column of a row and the element it shows. Every
// per-column access goes to the row with the cell's column index. A cell
// without a row (the viewer's shared cell between label updates, kept by a
// provider past its update) writes nothing and reads empty values.
#pragma once

#include "kitx/ui/viewers/ViewerRow.h"

namespace kitx::ui::viewers {

class ViewerCell : public Object {
public:
    ViewerCell(Ref<ViewerRow> row, int columnIndex, Ref<Object> element);

    virtual int getColumnIndex() const { return columnIndex_; }
    virtual kit::graphics::Rectangle getBounds() const {
        return row_ ? row_->getBounds(columnIndex_) : kit::graphics::Rectangle(0, 0, 0, 0);
    }
    // The cell's own element, or the row's when it has none.
    virtual Ref<Object> getElement() const;
    virtual std::string getText() const { return row_ ? row_->getText(columnIndex_) : std::string(); }
    virtual Ref<kit::graphics::Image> getImage() const { return row_ ? row_->getImage(columnIndex_) : nullptr; }
    virtual void setBackground(kit::graphics::Color* color) {
        if (row_) row_->setBackground(columnIndex_, color);
    }
    virtual void setForeground(kit::graphics::Color* color) {
        if (row_) row_->setForeground(columnIndex_, color);
    }
    virtual void setFont(kit::graphics::Font* font) {
        if (row_) row_->setFont(columnIndex_, font);
    }
    virtual void setText(const std::string& text) {
        if (row_) row_->setText(columnIndex_, text);
    }
    virtual void setImage(const Ref<kit::graphics::Image>& image) {
        if (row_) row_->setImage(columnIndex_, image);
    }
    virtual void setStyleRanges(const std::optional<ViewerRow::StyleRanges>& ranges) {
        if (row_) row_->setStyleRanges(columnIndex_, ranges);
    }
    virtual std::optional<ViewerRow::StyleRanges> getStyleRanges() const {
        return row_ ? row_->getStyleRanges(columnIndex_) : std::nullopt;
    }
    virtual void setColumn(int columnIndex) { columnIndex_ = columnIndex; }
    virtual void update(Ref<ViewerRow> row, int columnIndex, Ref<Object> element);
    virtual kit::widgets::Item* getItem() const { return row_ ? row_->getItem() : nullptr; }
    virtual kit::widgets::Control* getControl() const { return row_ ? row_->getControl() : nullptr; }
    virtual int getVisualIndex() const { return row_ ? row_->getVisualIndex(columnIndex_) : columnIndex_; }
    // ABOVE or BELOW picks the row, LEFT or RIGHT steps over hidden (zero
    // width) columns; null past either end or without a row there.
    virtual Ref<ViewerCell> getNeighbor(int directionMask, bool sameLevel) const;
    virtual ViewerRow* getViewerRow() const { return row_.get(); }
    virtual std::optional<kit::graphics::Rectangle> getTextBounds() const {
        return row_ ? row_->getTextBounds(columnIndex_) : std::nullopt;
    }
    virtual std::optional<kit::graphics::Rectangle> getImageBounds() const {
        return row_ ? row_->getImageBounds(columnIndex_) : std::nullopt;
    }
    virtual Ref<kit::graphics::Color> getForeground() const {
        return row_ ? row_->getForeground(columnIndex_) : nullptr;
    }
    virtual Ref<kit::graphics::Color> getBackground() const {
        return row_ ? row_->getBackground(columnIndex_) : nullptr;
    }
    virtual Ref<kit::graphics::Font> getFont() const { return row_ ? row_->getFont(columnIndex_) : nullptr; }
    bool isVisible() const { return row_ && row_->getWidth(columnIndex_) > 0; }

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

private:
    Ref<ViewerRow> row_;
    int columnIndex_;
    Ref<Object> element_;
};

}  // namespace kitx::ui::viewers
