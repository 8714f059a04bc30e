// What the table and tree editors share: the cell rectangle, the column
// checks and the listener on the edited column. Owner is a table or tree,
// Item its item type.
#pragma once

#include "kit/KIT.h"
#include "kit/graphics/Rectangle.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"

namespace kit::custom::cellediting {

// After a change the editor is placed at once and once more after this
// delay, when the control has settled (a column resize, a scroll).
constexpr int settleDelay = 1500;

// The cell of `item` at `column` less the image at its left, cut at the
// client area's right edge when it starts inside the area and runs past it.
// With `reachRightEdge` the cell is first widened to that edge.
template <class Item>
graphics::Rectangle cellBounds(Item* item, int column, const graphics::Rectangle& area, bool reachRightEdge) {
    graphics::Rectangle cell = item->getBoundsAt(column);
    graphics::Rectangle image = item->getImageBoundsAt(column);
    cell.x = image.x + image.width;
    cell.width -= image.width;
    int right = area.x + area.width;
    if (reachRightEdge) cell.width = right - cell.x;
    if (cell.x < right && cell.x + cell.width > right) cell.width = right - cell.x;
    return cell;
}

// Whether the editor may be placed: a live owner and item, and a column
// that exists (only 0 when the owner has no columns).
template <class Owner, class Item>
bool canPlace(Owner* owner, Item* item, int column) {
    if (!owner || owner->isDisposed() || !item || item->isDisposed()) return false;
    int columns = owner->getColumnCount();
    if (columns == 0) return column == 0;
    return column >= 0 && column < columns;
}

inline widgets::Listener* asListener(const Ref<Object>& object) {
    return dynamic_cast<widgets::Listener*>(object.get());
}

// Moves the column listener from the edited column to `requested`; answers
// the new column, -1 when `requested` does not exist.
template <class Owner>
int moveColumn(Owner* owner, int current, int requested, const Ref<Object>& listener) {
    int columns = owner->getColumnCount();
    if (columns == 0) return requested == 0 ? 0 : -1;
    if (current >= 0 && current < columns) {
        auto column = owner->getColumn(current);
        column->removeListener(KIT::Move, asListener(listener));
        column->removeListener(KIT::Resize, asListener(listener));
    }
    if (requested < 0 || requested >= columns) return -1;
    auto column = owner->getColumn(requested);
    column->addListener(KIT::Move, asListener(listener));
    column->addListener(KIT::Resize, asListener(listener));
    return requested;
}

template <class Owner>
void unhookColumn(Owner* owner, int current, const Ref<Object>& listener) {
    if (!owner || owner->isDisposed() || current < 0 || current >= owner->getColumnCount()) return;
    auto column = owner->getColumn(current);
    column->removeListener(KIT::Move, asListener(listener));
    column->removeListener(KIT::Resize, asListener(listener));
}

// The column listener's work: place the editor now and once more when the
// change that sent the event is complete, since a control may answer the
// old cell bounds while it reports a column's move or resize.
template <class Editor>
void followColumn(const WeakRef<Editor>& self) {
    Ref<Editor> editor = self.lock();
    if (!editor) return;
    editor->layout();
    widgets::Display* display = editor->getDisplayOfOwner();
    if (!display) return;
    display->asyncExec(kithelper::Runnable::fromDelegate([self] {
        if (Ref<Editor> later = self.lock()) later->layout();
    }));
}

// Restarts the settle timer of an editor on the owner's display.
template <class Owner>
void restartTimer(Owner* owner, const Ref<kithelper::Runnable>& timer) {
    if (!owner || !timer) return;
    widgets::Display* display = owner->getDisplay();
    display->timerExec(-1, timer);
    display->timerExec(settleDelay, timer);
}

}  // namespace kit::custom::cellediting
