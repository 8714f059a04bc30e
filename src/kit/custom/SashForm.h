// A composite that lays its controls side by side (horizontal) or one above
// the other (vertical) with a draggable sash between each pair of
// neighbours. Each control's share of the length is a weight in its
// SashFormData; dragging a sash rewrites the two neighbours' weights. One
// control can be maximized over the whole form.
#pragma once

#include <vector>

#include "kit/custom/SashFormGeometry.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Event.h"

namespace kit::graphics {
class Color;
}
namespace kit::widgets {
class Listener;
class Sash;
}  // namespace kit::widgets

namespace kit::custom {

class SashFormLayout;

class SashForm : public widgets::Composite {
public:
    static Ref<SashForm> create(widgets::Composite* parent, int style);

    int getStyle() const override;
    void setBackground(graphics::Color* color) override;
    void setForeground(graphics::Color* color) override;
    // The form keeps its own layout; another one is ignored.
    void setLayout(Ref<widgets::Layout> layout) override;

    // KIT::HORIZONTAL or KIT::VERTICAL.
    virtual int getOrientation() const;
    virtual int getSashWidth();
    virtual widgets::Control* getMaximizedControl() const { return maxControl.get(); }
    // Each control's weight in thousandths of the length.
    virtual std::vector<int> getWeights();
    // The children that are not sashes, in child order.
    virtual std::vector<Ref<widgets::Control>> getControls(bool onlyVisible);
    virtual void onDragSash(widgets::Event* event);
    // Error 5 for anything but KIT::HORIZONTAL and KIT::VERTICAL.
    virtual void setOrientation(int orientation);
    // Null restores the weighted layout.
    virtual void setMaximizedControl(widgets::Control* control);
    virtual void setSashWidth(int width);
    // Error 5 for an empty list, one of another length than the controls,
    // a negative weight or a zero total.
    virtual void setWeights(const std::vector<int>& weights);

protected:
    SashForm(widgets::Composite* owner, int requested);
    void releaseWidget() override;

private:
    friend class SashFormLayout;

    SashOrientation orientation() const;
    Ref<widgets::Sash> newSash();
    // The control's weight, giving it the default one when it has none.
    static int64_t ratioOf(widgets::Control* control);

    int sashWidth = 3;
    int sashStyle;
    std::vector<Ref<widgets::Sash>> sashes;
    Ref<graphics::Color> background;
    Ref<graphics::Color> foreground;
    std::vector<Ref<widgets::Control>> controls;  // visible non-sash children at the last layout
    Ref<widgets::Control> maxControl;
    Ref<Object> sashListener;
};

}  // namespace kit::custom
