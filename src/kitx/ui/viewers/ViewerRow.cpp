/*
 * Gives every row the shared behaviour built on its abstract accessors. It finds the column and
 * cell under a point, makes cells over a clone of the row, keeps per-column style ranges as keyed
 * data on the item, and makes rows equal when they show the same item.
 */
#include "kitx/ui/viewers/ViewerRow.h"

#include <typeinfo>

#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Item.h"
#include "kitx/ui/viewers/IElementComparer.h"
#include "kitx/ui/viewers/ViewerCell.h"

namespace kitx::ui::viewers {

using kit::graphics::Point;
using kit::kithelper::make;

Ref<ViewerCell> ViewerRow::getCell(const Point& point) {
    const int index = getColumnIndex(point);
    return getCell(index);
}

int ViewerRow::getColumnIndex(const Point& point) {
    const int count = getColumnCount();
    if (count == 0) return 0;  // the control itself is the one column
    // The first column whose bounds hold the point wins, so with overlapping columns the lower
    // index is answered.
    for (int i = 0; i < count; ++i)
        if (getBounds(i).contains(point.x, point.y)) return i;
    return -1;
}

Ref<ViewerCell> ViewerRow::getCell(int columnIndex) {
    if (columnIndex < 0) return nullptr;
    return make<ViewerCell>(clone(), columnIndex, getElement());
}

namespace {
using BoxedRanges = kit::kithelper::ArrayWrapperT<Ref<kit::custom::StyleRange>>;

// Column 3 gives the key "kitx.uistyled_label_key_3", so each column has its own slot on the item.
std::string styleKey(int columnIndex) { return "kitx.uistyled_label_key_" + std::to_string(columnIndex); }
}  // namespace

void ViewerRow::setStyleRanges(int columnIndex, const std::optional<StyleRanges>& ranges) {
    // The ranges are boxed as a copy; nullopt stores null under the key.
    getItem()->setKeyedData(styleKey(columnIndex), ranges ? make<BoxedRanges>(*ranges) : nullptr);
}

std::optional<ViewerRow::StyleRanges> ViewerRow::getStyleRanges(int columnIndex) const {
    auto boxed = kit::kithelper::cast<BoxedRanges>(getItem()->getKeyedData(styleKey(columnIndex)));
    if (!boxed) return std::nullopt;
    return boxed->array;
}

void ViewerRow::checkDirection(int direction) {
    if (direction != ABOVE && direction != BELOW)
        throw kit::kithelper::IllegalArgumentException("Illegal value of direction argument.");
}

bool ViewerRow::opEquals(const Object* other) const {
    if (other == this) return true;
    // The dynamic classes must match exactly, so a row of a subclass never equals a row of its
    // base.
    if (!other || typeid(*other) != typeid(*this)) return false;
    auto* that = static_cast<const ViewerRow*>(other);
    // The two items are compared through elementsEqual with no comparer.
    return elementsEqual(nullptr, getItem(), that->getItem());
}

uint32_t ViewerRow::toHash() const {
    kit::widgets::Item* item = getItem();
    // A row without an item hashes to 31.
    return 31 + (item ? item->toHash() : 0);
}

}  // namespace kitx::ui::viewers
