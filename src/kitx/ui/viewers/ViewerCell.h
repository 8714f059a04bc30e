// One cell of a row: a column of a row and the element it shows. Every
// per-column access goes to the row with the cell's column index.
#pragma once

#include "kitx/ui/viewers/ViewerRow.h"

namespace kitx::ui::viewers {

class ViewerCell : public Object {
public:
    ViewerCell(Ref<ViewerRow> row, int columnIndex, Ref<Object> element);

    virtual int getColumnIndex() const { return columnIndex_; }
    virtual kit::graphics::Rectangle getBounds() const { return row_->getBounds(columnIndex_); }
    // The cell's own element, or the row's when it has none.
    virtual Ref<Object> getElement() const;
    virtual std::string getText() const { return row_->getText(columnIndex_); }
    virtual Ref<kit::graphics::Image> getImage() const { return row_->getImage(columnIndex_); }
    virtual void setBackground(kit::graphics::Color* color) { row_->setBackground(columnIndex_, color); }
    virtual void setForeground(kit::graphics::Color* color) { row_->setForeground(columnIndex_, color); }
    virtual void setFont(kit::graphics::Font* font) { row_->setFont(columnIndex_, font); }
    virtual void setText(const std::string& text) { row_->setText(columnIndex_, text); }
    virtual void setImage(const Ref<kit::graphics::Image>& image) { row_->setImage(columnIndex_, image); }
    virtual void setStyleRanges(const std::optional<ViewerRow::StyleRanges>& ranges) {
        row_->setStyleRanges(columnIndex_, ranges);
    }
    virtual std::optional<ViewerRow::StyleRanges> getStyleRanges() const { return row_->getStyleRanges(columnIndex_); }
    virtual void setColumn(int columnIndex) { columnIndex_ = columnIndex; }
    virtual void update(Ref<ViewerRow> row, int columnIndex, Ref<Object> element);
    virtual kit::widgets::Item* getItem() const { return row_->getItem(); }
    virtual kit::widgets::Control* getControl() const { return row_->getControl(); }
    virtual int getVisualIndex() const { return row_->getVisualIndex(columnIndex_); }
    // ABOVE or BELOW picks the row, LEFT or RIGHT steps over hidden (zero
    // width) columns; null past either end or without a row there.
    virtual Ref<ViewerCell> getNeighbor(int directionMask, bool sameLevel) const;
    virtual ViewerRow* getViewerRow() const { return row_.get(); }
    virtual std::optional<kit::graphics::Rectangle> getTextBounds() const { return row_->getTextBounds(columnIndex_); }
    virtual std::optional<kit::graphics::Rectangle> getImageBounds() const {
        return row_->getImageBounds(columnIndex_);
    }
    virtual Ref<kit::graphics::Color> getForeground() const { return row_->getForeground(columnIndex_); }
    virtual Ref<kit::graphics::Color> getBackground() const { return row_->getBackground(columnIndex_); }
    virtual Ref<kit::graphics::Font> getFont() const { return row_->getFont(columnIndex_); }
    bool isVisible() const { return row_->getWidth(columnIndex_) > 0; }

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

private:
    Ref<ViewerRow> row_;
    int columnIndex_;
    Ref<Object> element_;
};

}  // namespace kitx::ui::viewers
