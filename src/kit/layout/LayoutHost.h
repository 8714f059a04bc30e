// What a layout sees of a composite and its children.
//
// The layouts do their arithmetic against these two interfaces, so the same
// code runs over real controls (CompositeHost, Windows) and over plain
// records in window-free tests.
#pragma once

#include <memory>
#include <vector>

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/kithelper/Object.h"

namespace kit::widgets {
class Composite;
class Control;
}  // namespace kit::widgets

namespace kit::layout {

// Whether a layout pass places the children or only measures them.
enum class Placement : bool { measureOnly = false, move = true };

class LayoutChild {
public:
    virtual ~LayoutChild() = default;
    // The preferred size for the hints; KIT::DEFAULT leaves a dimension free.
    virtual graphics::Point computeSize(int wHint, int hHint, bool flushCache) = 0;
    // What the child adds around its contents: a scrollable's trim, else
    // twice its border width.
    virtual graphics::Point trim() = 0;
    virtual Ref<Object> getLayoutData() = 0;
    virtual void setLayoutData(Ref<Object> data) = 0;
    virtual void setBounds(int x, int y, int width, int height) = 0;
    virtual bool getVisible() = 0;
    virtual void setVisible(bool visible) = 0;
    // The control this child stands for, so that layout data can name it.
    virtual Object* target() = 0;
};

class LayoutHost {
public:
    virtual ~LayoutHost() = default;
    virtual graphics::Rectangle getClientArea() = 0;
    // The children in child order; they live as long as the host.
    virtual const std::vector<LayoutChild*>& getChildren() = 0;
    // Whether `control` (named by layout data) is a disposed widget.
    virtual bool isDisposed(Object* control) = 0;

    // The child standing for `control`; null when it is not a child here.
    [[nodiscard]] LayoutChild* find(Object* control) {
        if (!control) return nullptr;
        for (LayoutChild* child : getChildren())
            if (child->target() == control) return child;
        return nullptr;
    }
};

// The host over a real composite's children. Window-free builds have no
// composites; there it raises "not implemented".
[[nodiscard]] std::unique_ptr<LayoutHost> hostFor(widgets::Composite* composite);
// A real control's layout data (null for a null control).
[[nodiscard]] Ref<Object> layoutDataOf(widgets::Control* control);

}  // namespace kit::layout
