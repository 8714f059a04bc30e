/*
 * Implements the cell editor's life cycle. `create` builds the control through the subclass and
 * hides it at once. Key releases, focus loss and value changes are turned into listener
 * notifications, each sent through `notifySafely` over one of the two listener lists. `valid_` and
 * `dirty_` are the shared state: `setValue` sets `valid_` from the validator and clears `dirty_`,
 * `valueChanged` sets both, and `getValue` answers only while `valid_` holds.
 */
#include "kitx/ui/viewers/CellEditor.h"

#include "kit/events/KeyEvent.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/SafeNotify.h"

namespace kitx::ui::viewers {

using kit::kithelper::cast;
using kit::kithelper::make;
using kitx::core::runtime::Assert;
using kitx::core::runtime::ListenerList;

CellEditor::CellEditor() : listeners_(make<ListenerList>()), propertyListeners_(make<ListenerList>()) {}

void CellEditor::create(kit::widgets::Composite* parent) {
    // A second `create` without `dispose` in between fails here, since only `dispose` resets
    // `control_` to null.
    Assert::isTrue(control_ == nullptr);
    control_ = createControl(parent);
    // The control starts hidden until an activation shows it.
    deactivate();
}

void CellEditor::deactivate() {
    // A control that is already disposed is skipped rather than touched.
    if (control_ && !control_->isDisposed()) control_->setVisible(false);
}

void CellEditor::dispose() {
    if (control_ && !control_->isDisposed()) control_->dispose();
    // Clearing the reference lets `create` run again after `dispose`.
    control_ = nullptr;
}

CellEditor::LayoutData CellEditor::getLayoutData() {
    LayoutData data;
    // The minimum width becomes the control's computed width; without a live control the default
    // of 50 stays.
    if (control_ && !control_->isDisposed()) data.minimumWidth = control_->computeSize(-1, -1, true).x;
    return data;
}

bool CellEditor::isActivated() { return control_ && !control_->isDisposed() && control_->getVisible(); }

void CellEditor::keyReleaseOccured(const kit::events::KeyEvent& event) {
    // Escape cancels without hiding the control; Enter applies, then hides it; any other key does
    // nothing.
    if (event.character == u'\x1b') {
        fireCancelEditor();
    } else if (event.character == u'\r') {
        const auto alive = keepAlive(this);  // an apply listener may drop the last reference
        fireApplyEditorValue();
        deactivate();
    }
}

void CellEditor::focusLost() {
    // A hidden editor ignores focus loss, so it never applies a value that is not being edited.
    if (!isActivated()) return;
    const auto alive = keepAlive(this);  // an apply listener may drop the last reference
    fireApplyEditorValue();
    deactivate();
}

void CellEditor::valueChanged(bool oldValidState, bool newValidState) {
    // Validity and dirtiness are updated before listeners hear, so they already read the new
    // `isValueValid` and `isDirty`.
    valid_ = newValidState;
    dirty_ = true;
    fireEditorValueChanged(oldValidState, newValidState);
}

int CellEditor::getDoubleClickTimeout() {
    Ref<kit::widgets::Display> display = kit::widgets::Display::getCurrent();
    return display ? display->getDoubleClickTime() : 0;
}

// While not valid this answers null without calling `doGetValue`.
Ref<Object> CellEditor::getValue() { return valid_ ? doGetValue() : nullptr; }

void CellEditor::setValue(const Ref<Object>& value) {
    // Validity is decided before the subclass shows the value, and the value counts as unedited.
    valid_ = isCorrect(value);
    dirty_ = false;
    doSetValue(value);
}

bool CellEditor::isCorrect(const Ref<Object>& value) {
    // Each check clears the previous message first. A validator answering an empty text still
    // counts as correct, and that empty text stays as the message.
    errorMessage_.reset();
    if (!validator_) return true;
    errorMessage_ = validator_->isValid(value);
    return !errorMessage_ || errorMessage_->empty();
}

void CellEditor::fireApplyEditorValue() {
    notifySafely<ICellEditorListener>(*listeners_, [](auto& l) { l.applyEditorValue(); });
}

void CellEditor::fireCancelEditor() {
    notifySafely<ICellEditorListener>(*listeners_, [](auto& l) { l.cancelEditor(); });
}

void CellEditor::fireEditorValueChanged(bool oldValidState, bool newValidState) {
    notifySafely<ICellEditorListener>(*listeners_,
                                      [&](auto& l) { l.editorValueChanged(oldValidState, newValidState); });
}

void CellEditor::fireEnablementChanged(const std::string& actionId) {
    // Made inside each listener's safe runnable: an id the event refuses is
    // reported there like any listener failure.
    notifySafely<util::IPropertyChangeListener>(*propertyListeners_, [&](auto& l) {
        util::PropertyChangeEvent event(this, actionId, nullptr, nullptr);
        l.propertyChange(event);
    });
}

}  // namespace kitx::ui::viewers
