// The base of the editors shown over a cell: owns one control, holds a value
// with a validity state and an optional validator, and tells its listeners when
// the user commits (apply), abandons (cancel) or changes the value. Concrete
// editors supply the control and the value conversion.
#pragma once

#include <optional>
#include <string>

#include "kit/kithelper/Object.h"
#include "kitx/core/runtime/ListenerList.h"
#include "kitx/ui/util/PropertyChangeEvent.h"

namespace kit::widgets {
class Composite;
class Control;
}  // namespace kit::widgets
namespace kit::events {
class KeyEvent;
}

namespace kitx::ui::viewers {

class ColumnViewerEditorActivationEvent;
class ColumnViewerEditorDeactivationEvent;
using kit::kithelper::Object;
using kit::kithelper::Ref;

class ICellEditorListener : public virtual Object {
public:
    virtual void applyEditorValue() = 0;
    virtual void cancelEditor() = 0;
    virtual void editorValueChanged(bool oldValidState, bool newValidState) = 0;
};

class ICellEditorValidator : public virtual Object {
public:
    // An error text, or nothing (or an empty text) when the value is acceptable.
    virtual std::optional<std::string> isValid(const Ref<Object>& value) = 0;
};

class CellEditor : public Object {
public:
    // How the editor wants to be placed over its cell.
    struct LayoutData {
        int horizontalAlignment = 0x4000;  // left
        bool grabHorizontal = true;
        int minimumWidth = 50;
        int minimumHeight = -1;  // the control's own
        int verticalAlignment = 0x1000000;  // centre
    };

    CellEditor(const CellEditor&) = delete;
    CellEditor& operator=(const CellEditor&) = delete;

    virtual void activate() {}
    virtual void addListener(const Ref<ICellEditorListener>& listener) { listeners_->add(listener); }
    virtual void removeListener(const Ref<ICellEditorListener>& listener) { listeners_->remove(listener); }
    virtual void addPropertyChangeListener(const Ref<util::IPropertyChangeListener>& l) { propertyListeners_->add(l); }
    virtual void removePropertyChangeListener(const Ref<util::IPropertyChangeListener>& l) {
        propertyListeners_->remove(l);
    }
    // Asserts there is no control yet; builds it hidden.
    virtual void create(kit::widgets::Composite* parent);
    // Hides the control; nothing once it is disposed.
    virtual void deactivate();
    virtual void dispose();

    virtual void setStyle(int style) { style_ = style; }
    virtual int getStyle() const { return style_; }
    virtual kit::widgets::Control* getControl() const { return control_.get(); }
    virtual const std::optional<std::string>& getErrorMessage() const { return errorMessage_; }
    virtual void setErrorMessage(std::optional<std::string> text) { errorMessage_ = std::move(text); }
    virtual LayoutData getLayoutData();
    virtual const Ref<ICellEditorValidator>& getValidator() const { return validator_; }
    virtual void setValidator(const Ref<ICellEditorValidator>& validator) { validator_ = validator; }
    virtual bool isActivated();
    virtual bool isDirty() const { return dirty_; }
    virtual void markDirty() { dirty_ = true; }
    virtual bool isValueValid() const { return valid_; }
    // The edit actions a window offers while the editor has the focus: none
    // here; an editor that supports one answers true and performs it.
    virtual bool isCopyEnabled() { return false; }
    virtual bool isCutEnabled() { return false; }
    virtual bool isDeleteEnabled() { return false; }
    virtual bool isFindEnabled() { return false; }
    virtual bool isPasteEnabled() { return false; }
    virtual bool isRedoEnabled() { return false; }
    virtual bool isSelectAllEnabled() { return false; }
    virtual bool isUndoEnabled() { return false; }
    virtual void performCopy() {}
    virtual void performCut() {}
    virtual void performDelete() {}
    virtual void performFind() {}
    virtual void performPaste() {}
    virtual void performRedo() {}
    virtual void performSelectAll() {}
    virtual void performUndo() {}
    virtual void setValueValid(bool valid) { valid_ = valid; }
    // Escape cancels; Enter applies and hides the control.
    virtual void keyReleaseOccured(const kit::events::KeyEvent& event);
    // Losing the focus while shown applies and hides.
    virtual void focusLost();
    virtual void setFocus() { doSetFocus(); }
    virtual void valueChanged(bool oldValidState, bool newValidState);
    // The viewer editor's entry points: they start and end an edit.
    virtual void activate(ColumnViewerEditorActivationEvent&) { activate(); }
    virtual void deactivate(ColumnViewerEditorDeactivationEvent&) { deactivate(); }
    // The viewer editor applies the value when the control loses the focus.
    virtual bool dependsOnExternalFocusListener() { return true; }
    // Two clicks within this time (ms) are a double click: the display's.
    virtual int getDoubleClickTimeout();

    // Null while the value is not valid.
    Ref<Object> getValue();
    // Shown even when not valid.
    void setValue(const Ref<Object>& value);

protected:
    CellEditor();

    virtual Ref<kit::widgets::Control> createControl(kit::widgets::Composite* parent) = 0;
    virtual Ref<Object> doGetValue() = 0;
    virtual void doSetFocus() = 0;
    virtual void doSetValue(const Ref<Object>& value) = 0;
    virtual bool isCorrect(const Ref<Object>& value);

    void fireApplyEditorValue();
    void fireCancelEditor();
    void fireEditorValueChanged(bool oldValidState, bool newValidState);
    void fireEnablementChanged(const std::string& actionId);

private:
    Ref<kitx::core::runtime::ListenerList> listeners_, propertyListeners_;
    bool valid_ = false;
    Ref<ICellEditorValidator> validator_;
    std::optional<std::string> errorMessage_;
    bool dirty_ = false;
    Ref<kit::widgets::Control> control_;
    int style_ = 0;
};

}  // namespace kitx::ui::viewers
