// What the tree and table viewers share over their items: a row that
// forwards every per-column access to its item, the item under a point, the
// widget that owns a column, and a scope that holds a control's painting.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "kit/widgets/Control.h"
#include "kitx/ui/viewers/ViewerCell.h"

namespace kitx::ui::viewers {

// ItemT is a tree or table item; its parent control answers the column
// count, the columns and the user's column order.
template <class ItemT>
class ItemViewerRow : public ViewerRow {
public:
    virtual void setItem(ItemT* item) { item_ = Ref<ItemT>(item); }
    ItemT* getItem() const override { return item_.get(); }
    kit::widgets::Control* getControl() const override { return item_->getParent(); }
    int getColumnCount() const override { return item_->getParent()->getColumnCount(); }
    Ref<Object> getElement() const override { return item_->getData(); }

    kit::graphics::Rectangle getBounds(int column) const override { return item_->getBoundsAt(column); }
    kit::graphics::Rectangle getBounds() const override { return item_->getBounds(); }
    std::string getText(int column) const override { return item_->getTextAt(column); }
    void setText(int column, const std::string& text) override { item_->setTextAt(column, text); }
    Ref<kit::graphics::Image> getImage(int column) const override { return item_->getImageAt(column); }
    // The item is touched only when the image is another object.
    void setImage(int column, const Ref<kit::graphics::Image>& image) override {
        if (item_->getImageAt(column) != image) item_->setImageAt(column, image);
    }
    Ref<kit::graphics::Color> getBackground(int column) const override { return item_->getBackgroundAt(column); }
    void setBackground(int column, kit::graphics::Color* color) override { item_->setBackgroundAt(column, color); }
    Ref<kit::graphics::Color> getForeground(int column) const override { return item_->getForegroundAt(column); }
    void setForeground(int column, kit::graphics::Color* color) override { item_->setForegroundAt(column, color); }
    Ref<kit::graphics::Font> getFont(int column) const override { return item_->getFontAt(column); }
    void setFont(int column, kit::graphics::Font* font) override { item_->setFontAt(column, font); }
    std::optional<kit::graphics::Rectangle> getTextBounds(int column) const override {
        return item_->getTextBoundsAt(column);
    }
    std::optional<kit::graphics::Rectangle> getImageBounds(int column) const override {
        return item_->getImageBoundsAt(column);
    }
    // The control reports a column that does not exist (error 6).
    int getWidth(int column) const override { return item_->getParent()->getColumn(column)->getWidth(); }
    int getVisualIndex(int creationIndex) const override {
        std::vector<int> order = item_->getParent()->getColumnOrder();
        auto it = std::find(order.begin(), order.end(), creationIndex);
        return it == order.end() ? ViewerRow::getVisualIndex(creationIndex) : static_cast<int>(it - order.begin());
    }
    int getCreationIndex(int visualIndex) const override {
        if (!item_ || item_->isDisposed()) return ViewerRow::getCreationIndex(visualIndex);
        auto* control = item_->getParent();
        std::vector<int> order = control->getColumnOrder();
        if (control->getColumnCount() == 0 || visualIndex < 0 || visualIndex >= static_cast<int>(order.size()))
            return ViewerRow::getCreationIndex(visualIndex);
        return order[static_cast<size_t>(visualIndex)];
    }
    std::string toString() const override { return item_ ? item_->toString() : "row"; }

protected:
    explicit ItemViewerRow(ItemT* item) : item_(item) {}

    Ref<ItemT> item_;
};

// With one item selected, a point in any of its column cells finds it;
// otherwise (and always on a control without columns) the item the control
// finds at the point.
template <class ControlT>
auto itemAtPoint(ControlT* control, const kit::graphics::Point& point) {
    auto selection = control->getSelection();
    if (selection.size() == 1) {
        const int columns = control->getColumnCount();
        for (int i = 0; i < columns; ++i)
            if (selection[0]->getBoundsAt(i).contains(point.x, point.y)) return selection[0];
    }
    return control->getItemAtPoint(&point);
}

// Switches a control's painting off for a scope and on again however it ends.
class RedrawOff {
public:
    explicit RedrawOff(kit::widgets::Control* control) : control_(control) { control_->setRedraw(false); }
    ~RedrawOff() {
        if (!control_->isDisposed()) control_->setRedraw(true);
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    Ref<kit::widgets::Control> control_;
};

}  // namespace kitx::ui::viewers
