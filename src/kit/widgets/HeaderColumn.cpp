#include "kit/widgets/HeaderColumn.h"

#include "kit/KIT.h"
#include "kit/events/ControlListener.h"
#include "kit/events/SelectionListener.h"

namespace kit::widgets {

HeaderColumn::HeaderColumn(Widget* parent, int style)
    : Item(parent, checkBits(style, KIT::LEFT, KIT::CENTER, KIT::RIGHT, 0, 0, 0)) {}
HeaderColumn::~HeaderColumn() = default;

void HeaderColumn::checkSubclass() {
    if (!isValidSubclass()) error(KIT::ERROR_SUBCLASSING_NOT_ALLOWED);
}

void HeaderColumn::addControlListener(events::ControlListener* listener) {
    addTypedListeners(listener, {KIT::Resize, KIT::Move});
}
void HeaderColumn::removeControlListener(events::ControlListener* listener) {
    removeTypedListeners(listener, {KIT::Move, KIT::Resize});
}
void HeaderColumn::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}
void HeaderColumn::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

int HeaderColumn::getAlignment() {
    checkWidget();
    if (style & KIT::LEFT) return KIT::LEFT;
    if (style & KIT::CENTER) return KIT::CENTER;
    if (style & KIT::RIGHT) return KIT::RIGHT;
    return KIT::LEFT;
}

bool HeaderColumn::getMoveable() {
    checkWidget();
    return moveable;
}

void HeaderColumn::setMoveable(bool value) {
    checkWidget();
    moveable = value;
}

bool HeaderColumn::getResizable() {
    checkWidget();
    return resizable;
}

void HeaderColumn::setResizable(bool value) {
    checkWidget();
    resizable = value;
}

std::string HeaderColumn::getToolTipText() {
    checkWidget();
    return toolTipText;
}

void HeaderColumn::setToolTipText(std::string_view value) {
    checkWidget();
    toolTipText = std::string(value);
}

}  // namespace kit::widgets
