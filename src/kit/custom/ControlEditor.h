// Keeps an editing control positioned over a region of a composite, and
// moves it whenever the composite is resized, scrolled, clicked or typed
// into. This base covers the whole client area; TableEditor and TreeEditor
// cover one cell.
#pragma once

#include "kit/KIT.h"
#include "kit/graphics/Rectangle.h"
#include "kit/kithelper/Object.h"
#include "kit/widgets/Event.h"

namespace kit::widgets {
class Composite;
class Control;
}  // namespace kit::widgets

namespace kit::custom {

class ControlEditor : public Object {
public:
    static Ref<ControlEditor> create(widgets::Composite* parent);
    // An editor dropped without dispose takes its listeners off the parent.
    ~ControlEditor() override;

    // Where the editor goes: the client area sized and aligned by the
    // fields below.
    virtual graphics::Rectangle computeBounds();
    // Unhooks from the parent; the editing control itself stays.
    virtual void dispose();
    virtual widgets::Control* getEditor() const { return editor.get(); }
    virtual void layout();
    virtual void scroll(widgets::Event* event);
    // Null forgets the editing control and leaves it where it is.
    virtual void setEditor(widgets::Control* control);

    int horizontalAlignment = KIT::CENTER;  // KIT::LEFT, KIT::RIGHT; others centre
    bool grabHorizontal = false;
    int minimumWidth = 0;  // the width, or the least width when grabbing
    int verticalAlignment = KIT::CENTER;  // KIT::TOP, KIT::BOTTOM; others centre
    bool grabVertical = false;
    int minimumHeight = 0;

protected:
    explicit ControlEditor(widgets::Composite* parent);
    // Second phase of creation: the listeners on the parent and its bars.
    void hookParent();
    // Takes the listeners off a live parent and its bars.
    void unhookParent();
    // For destructors, which raise nothing: an editor dropped on a thread
    // other than its parent's leaves listeners that find no editor.
    template <class Unhook>
    static void unhookQuietly(Unhook unhook) noexcept {
        try {
            unhook();
        } catch (...) {
        }
    }
    // The editor's rectangle inside `area`, sized and aligned by the fields.
    graphics::Rectangle place(const graphics::Rectangle& area) const;
    bool hasLiveEditor() const;

    Ref<widgets::Composite> parent;
    Ref<widgets::Control> editor;
    bool hadFocus = false;
    Ref<Object> controlListener;
    Ref<Object> scrollbarListener;
};

}  // namespace kit::custom
