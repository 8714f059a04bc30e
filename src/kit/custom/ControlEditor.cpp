/*
 * Keeps one editing control placed over a composite's client area. create builds the editor and
 * then hooks it: listeners on the parent's key, mouse and resize events and on its scroll bars
 * call layout again. layout asks computeBounds, which sizes and aligns the client area through
 * place, then restores focus if the control had it. dispose, or failing that the destructor, takes
 * the listeners off the parent.
 */
#include "kit/custom/ControlEditor.h"

#include <algorithm>

#include "kit/layout/IntRange.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::custom {
namespace {

// The parent's events after which the editor is placed again.
constexpr EventType parentEvents[] = {KIT::KeyDown, KIT::KeyUp, KIT::MouseDown, KIT::MouseUp, KIT::Resize};

// The listeners are kept as Object references; the parent's add and remove calls take the widget
// listener interface.
widgets::Listener* asListener(const Ref<Object>& object) { return dynamic_cast<widgets::Listener*>(object.get()); }

}  // namespace

ControlEditor::ControlEditor(widgets::Composite* composite) : parent(composite) {}

ControlEditor::~ControlEditor() {
    unhookQuietly([this] { unhookParent(); });
}

Ref<ControlEditor> ControlEditor::create(widgets::Composite* parent) {
    Ref<ControlEditor> editor(new ControlEditor(parent));
    editor->hookParent();
    return editor;
}

void ControlEditor::hookParent() {
    // The listeners watch the editor weakly: the parent's tables hold them,
    // and the editor holds the parent.
    WeakRef<ControlEditor> self(this);
    controlListener = widgets::Listener::dgListener([self](widgets::Event*) {
        if (Ref<ControlEditor> e = self.lock()) e->layout();
    });
    scrollbarListener = widgets::Listener::dgListener([self](widgets::Event* event) {
        if (Ref<ControlEditor> e = self.lock()) e->scroll(event);
    });
    for (EventType type : parentEvents) parent->addListener(type, asListener(controlListener));
    if (widgets::ScrollBar* bar = parent->getHorizontalBar())
        bar->addListener(KIT::Selection, asListener(scrollbarListener));
    if (widgets::ScrollBar* bar = parent->getVerticalBar())
        bar->addListener(KIT::Selection, asListener(scrollbarListener));
}

graphics::Rectangle ControlEditor::place(const graphics::Rectangle& area) const {
    // With grabbing, the area's width wins unless the minimum is larger, so an area of 200 with a
    // minimum of 50 gives 200. Without grabbing the width is exactly 50.
    const int width = grabHorizontal ? std::max(area.width, minimumWidth) : minimumWidth;
    const int height = grabVertical ? std::max(area.height, minimumHeight) : minimumHeight;
    // In 64 bits: the minimum sizes are the caller's, and may be any int.
    int64_t x = area.x, y = area.y;
    // With area x 10, width 200 and an editor 50 wide, RIGHT gives x 160 and centring gives 10 +
    // 75 = 85. An editor wider than the area gets a negative offset, moving it left of the area.
    if (horizontalAlignment == KIT::RIGHT)
        x += int64_t{area.width} - width;
    else if (horizontalAlignment != KIT::LEFT)
        x += (int64_t{area.width} - width) / 2;
    if (verticalAlignment == KIT::BOTTOM)
        y += int64_t{area.height} - height;
    else if (verticalAlignment != KIT::TOP)
        y += (int64_t{area.height} - height) / 2;
    return graphics::Rectangle(layout::clampToInt(x), layout::clampToInt(y), width, height);
}

// A disposed editor has no parent, and no place.
graphics::Rectangle ControlEditor::computeBounds() {
    return parent ? place(parent->getClientArea()) : graphics::Rectangle(0, 0, 0, 0);
}

bool ControlEditor::hasLiveEditor() const { return editor && !editor->isDisposed(); }

void ControlEditor::layout() {
    if (!parent || !hasLiveEditor()) return;
    // Focus is read only while the control is visible, since a hidden control never reports focus.
    // A hidden editor keeps the earlier answer, so focus returns once it shows again.
    if (editor->getVisible()) hadFocus = editor->isFocusControl();
    graphics::Rectangle bounds = computeBounds();
    editor->setBoundsRect(&bounds);
    // Setting the bounds may run handlers that dispose the control, hence the second liveness
    // check.
    if (hadFocus && hasLiveEditor()) editor->setFocus();
}

void ControlEditor::scroll(widgets::Event*) {
    if (hasLiveEditor()) layout();
}

// A null control is only forgotten: it is neither hidden nor moved.
void ControlEditor::setEditor(widgets::Control* control) {
    if (!control) {
        editor = nullptr;
        return;
    }
    // Placed before it is shown, so the control appears already in position.
    editor = Ref<widgets::Control>(control);
    layout();
    if (hasLiveEditor()) editor->setVisible(true);
}

void ControlEditor::unhookParent() {
    // A null controlListener means the listeners were never added, so there is nothing to take
    // off.
    if (!parent || parent->isDisposed() || !controlListener) return;
    for (EventType type : parentEvents) parent->removeListener(type, asListener(controlListener));
    if (widgets::ScrollBar* bar = parent->getHorizontalBar())
        bar->removeListener(KIT::Selection, asListener(scrollbarListener));
    if (widgets::ScrollBar* bar = parent->getVerticalBar())
        bar->removeListener(KIT::Selection, asListener(scrollbarListener));
}

// The listeners come off before the parent is dropped, since unhooking needs it. A second dispose,
// or the destructor after one, finds no parent and does nothing.
void ControlEditor::dispose() {
    unhookParent();
    parent = nullptr;
    editor = nullptr;
    hadFocus = false;
    controlListener = nullptr;
    scrollbarListener = nullptr;
}

}  // namespace kit::custom
