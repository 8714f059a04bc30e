/*
 * Lays out a composite's non-sash children in a row or column, with a sash between each
 * neighbouring pair, sized by the weights kept in each child's SashFormData.
 * SashFormLayout::layout stores the visible children in controls, keeps one sash fewer than
 * controls, and places both by SashFormGeometry::split. onDragSash later reads those two arrays by
 * sash index, so it depends on the pairing the last layout left behind. Weights live in the
 * children's layout data and are created with a default on first use. A maximized control fills
 * the whole client area, and the sashes are hidden.
 */
#include "kit/custom/SashForm.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/SashFormData.h"
#include "kit/custom/SashFormLayout.h"
#include "kit/graphics/Color.h"
#include "kit/layout/IntRange.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Sash.h"

namespace kit::custom {

using graphics::Rectangle;

namespace {

// Style bits the composite itself keeps: the border and the two directions.
constexpr int formStyleMask = KIT::BORDER | KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;

}  // namespace

// Only the border and direction bits reach Composite. The sashes run across the form's direction,
// so a VERTICAL form makes HORIZONTAL sashes.
SashForm::SashForm(widgets::Composite* owner, int requested)
    : Composite(owner, requested & formStyleMask),
      sashStyle((requested & KIT::VERTICAL) ? KIT::HORIZONTAL : KIT::VERTICAL) {
    // sashStyle carries BORDER and SMOOTH so that every sash made later gets them.
    if (requested & KIT::BORDER) sashStyle |= KIT::BORDER;
    if (requested & KIT::SMOOTH) sashStyle |= KIT::SMOOTH;
}

Ref<SashForm> SashForm::create(widgets::Composite* parent, int style) {
    Ref<SashForm> form(new SashForm(parent, style));
    // The layout is set through Composite directly, because SashForm::setLayout ignores its
    // argument.
    form->createWidget();
    form->Composite::setLayout(make<SashFormLayout>());
    SashForm* self = form.get();
    // The listener holds a raw pointer to the form; releaseWidget drops it along with the arrays.
    form->sashListener = widgets::Listener::dgListener([self](widgets::Event* e) { self->onDragSash(e); });
    return form;
}

void SashForm::releaseWidget() {
    // The form's arrays hold children, which hold the form.
    sashes.clear();
    controls.clear();
    maxControl = nullptr;
    sashListener = nullptr;
    Composite::releaseWidget();
}

SashOrientation SashForm::orientation() const {
    return getOrientation() == KIT::VERTICAL ? SashOrientation::vertical : SashOrientation::horizontal;
}

// The orientation is read back from the sash style by turning it around: HORIZONTAL sashes mean a
// VERTICAL form.
int SashForm::getOrientation() const { return (sashStyle & KIT::VERTICAL) ? KIT::HORIZONTAL : KIT::VERTICAL; }

// Reports the direction and SMOOTH, which were kept out of the style Composite was given.
int SashForm::getStyle() const {
    int bits = Composite::getStyle();
    bits |= getOrientation() == KIT::VERTICAL ? KIT::VERTICAL : KIT::HORIZONTAL;
    if (sashStyle & KIT::SMOOTH) bits |= KIT::SMOOTH;
    return bits;
}

// Each new sash takes the form's current colours and the one shared listener for Selection.
Ref<widgets::Sash> SashForm::newSash() {
    Ref<widgets::Sash> sash = widgets::Sash::create(this, sashStyle);
    sash->setBackground(background.get());
    sash->setForeground(foreground.get());
    sash->addListener(KIT::Selection, dynamic_cast<widgets::Listener*>(sashListener.get()));
    return sash;
}

void SashForm::setOrientation(int newOrientation) {
    checkWidget();
    // Asking for the current orientation returns before the argument is checked.
    if (newOrientation == getOrientation()) return;
    if (newOrientation != KIT::HORIZONTAL && newOrientation != KIT::VERTICAL) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    sashStyle &= ~(KIT::HORIZONTAL | KIT::VERTICAL);
    sashStyle |= newOrientation == KIT::VERTICAL ? KIT::HORIZONTAL : KIT::VERTICAL;
    // The old sashes are disposed and new ones made with the new sashStyle, each in the same slot.
    for (Ref<widgets::Sash>& sash : sashes) {
        sash->dispose();
        sash = newSash();
    }
    layoutChanged(false);
}

void SashForm::setBackground(graphics::Color* color) {
    Composite::setBackground(color);
    // Kept so that sashes made later get the same colour.
    background = Ref<graphics::Color>(color);
    for (const Ref<widgets::Sash>& sash : sashes) sash->setBackground(color);
}

void SashForm::setForeground(graphics::Color* color) {
    Composite::setForeground(color);
    foreground = Ref<graphics::Color>(color);
    for (const Ref<widgets::Sash>& sash : sashes) sash->setForeground(color);
}

// Ignores the given layout, so SashFormLayout stays in place.
void SashForm::setLayout(Ref<widgets::Layout>) { checkWidget(); }

int SashForm::getSashWidth() {
    checkWidget();
    return sashWidth;
}

void SashForm::setSashWidth(int width) {
    checkWidget();
    // The layout is redone only when the width actually changes.
    if (sashWidth == width) return;
    sashWidth = width;
    layoutChanged(false);
}

void SashForm::setMaximizedControl(widgets::Control* control) {
    checkWidget();
    // Clearing lays out first and then shows the sashes again; setting hides them before the
    // layout runs.
    if (!control) {
        if (!maxControl) return;
        maxControl = nullptr;
        layoutChanged(false);
        for (const Ref<widgets::Sash>& sash : sashes) sash->setVisible(true);
        return;
    }
    for (const Ref<widgets::Sash>& sash : sashes) sash->setVisible(false);
    maxControl = Ref<widgets::Control>(control);
    layoutChanged(false);
}

std::vector<Ref<widgets::Control>> SashForm::getControls(bool onlyVisible) {
    std::vector<Ref<widgets::Control>> result;
    for (Ref<widgets::Control>& child : getChildren()) {
        // Sashes are children too, but never count as controls.
        if (dynamic_cast<widgets::Sash*>(child.get())) continue;
        if (onlyVisible && !child->getVisible()) continue;
        result.push_back(std::move(child));
    }
    return result;
}

// Has a side effect: a control without SashFormData, even one with other layout data, gets new
// data holding the default weight.
int64_t SashForm::ratioOf(widgets::Control* control) {
    if (auto* own = dynamic_cast<SashFormData*>(control->getLayoutData().get())) return own->weight;
    auto given = make<SashFormData>();
    given->weight = SashFormGeometry::defaultWeight;
    control->setLayoutData(given);
    return given->weight;
}

std::vector<int> SashForm::getWeights() {
    checkWidget();
    std::vector<int> weights;
    for (const Ref<widgets::Control>& control : getControls(false)) {
        auto* own = dynamic_cast<SashFormData*>(control->getLayoutData().get());
        // Unlike ratioOf, this attaches nothing: a control without SashFormData reports 200.
        weights.push_back(own ? SashFormGeometry::thousandths(own->weight) : 200);
    }
    return weights;
}

void SashForm::setWeights(const std::vector<int>& weights) {
    checkWidget();
    std::vector<Ref<widgets::Control>> all = getControls(false);
    // One stored weight per control comes from weightsFor; any other layout data on a control is
    // replaced.
    std::vector<int64_t> stored = SashFormGeometry::weightsFor(weights, all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        Ref<SashFormData> own(dynamic_cast<SashFormData*>(all[i]->getLayoutData().get()));
        if (!own) {
            own = make<SashFormData>();
            all[i]->setLayoutData(own);
        }
        own->weight = stored[i];
    }
    layoutChanged(false);
}

void SashForm::onDragSash(widgets::Event* event) {
    auto found = std::find_if(sashes.begin(), sashes.end(),
                              [&](const Ref<widgets::Sash>& s) { return s.get() == event->widget.get(); });
    // Sash i lies between controls i and i + 1 of the last layout.
    if (found == sashes.end()) return;
    size_t index = found - sashes.begin();
    // Held by reference: moving the controls sends Resize, and a listener
    // that lays the form out again may grow or shrink the array.
    const Ref<widgets::Sash> sash = *found;
    // The controls array may have shrunk since that sash was placed.
    if (index + 1 >= controls.size()) return;
    Ref<widgets::Control> c1 = controls[index], c2 = controls[index + 1];
    // The pair remembered by the last layout may be gone by now.
    if (c1->isDisposed() || c2->isDisposed() || sash->isDisposed()) return;
    Rectangle sashBounds = sash->getBounds();
    bool horizontal = orientation() == SashOrientation::horizontal;
    // Works out the allowed position, whether the drag goes ahead, the new weights of the two
    // controls and their new bounds.
    SashFormGeometry::Drag drag =
        SashFormGeometry::drag(orientation(), c1->getBounds(), c2->getBounds(), sashBounds, getClientArea(),
                               horizontal ? event->x : event->y, event->doit);
    (horizontal ? event->x : event->y) = drag.position;
    event->doit = drag.doit;
    // -1 means the weights stay as they are. ratioOf runs first so that the layout data is a
    // SashFormData before the cast.
    if (drag.firstWeight != -1) {
        for (auto [control, weight] : {std::pair{c1.get(), drag.firstWeight}, std::pair{c2.get(), drag.secondWeight}}) {
            ratioOf(control);
            dynamic_cast<SashFormData*>(control->getLayoutData().get())->weight = weight;
        }
    }
    // While the sash is dragged (detail 1) it draws its own feedback.
    constexpr int dragging = 1;
    // Bounds change when the geometry needed a correction, or on an accepted event that is not
    // mid-drag.
    if (drag.correction || (event->doit && event->detail != dragging)) {
        const auto alive = keepAlive(this);  // Resize listeners may dispose the form
        c1->setBoundsRect(&drag.first);
        // The form may have been disposed while c1 was being moved.
        if (isDisposed()) return;
        if (!sash->isDisposed()) sash->setBounds(event->x, event->y, event->width, event->height);
        if (!c2->isDisposed()) c2->setBoundsRect(&drag.second);
    }
}

// The visible child with the largest preferred length along the axis, scaled up by its share of
// the weights, sets the form's length. For two children with lengths 100 and 50 and weights 1000
// and 3000, the length is 4000 × 100 / 1000 = 400, plus one sash. Across the axis, the largest
// child sets the size. Hints replace the result, and ratioOf attaches default weights on the way.
graphics::Point SashFormLayout::computeSize(widgets::Composite* composite, int wHint, int hHint, bool flushCache) {
    auto* form = static_cast<SashForm*>(composite);
    std::vector<Ref<widgets::Control>> cArray = form->getControls(true);
    // With no visible children the size is 0, or the hint where one is given.
    if (cArray.empty()) return {wHint == KIT::DEFAULT ? 0 : wHint, hHint == KIT::DEFAULT ? 0 : hHint};
    bool vertical = form->getOrientation() == KIT::VERTICAL;
    size_t maxIndex = 0;
    int maxValue = 0, width = 0, height = 0;
    for (size_t i = 0; i < cArray.size(); ++i) {
        if (vertical) {
            graphics::Point size = cArray[i]->computeSize(wHint, KIT::DEFAULT, flushCache);
            if (size.y > maxValue) {
                maxIndex = i;
                maxValue = size.y;
            }
            width = std::max(width, size.x);
        } else {
            graphics::Point size = cArray[i]->computeSize(KIT::DEFAULT, hHint, flushCache);
            if (size.x > maxValue) {
                maxIndex = i;
                maxValue = size.x;
            }
            height = std::max(height, size.y);
        }
    }
    std::vector<int64_t> ratios;
    int64_t total = 0;
    for (const Ref<widgets::Control>& control : cArray) {
        ratios.push_back(SashForm::ratioOf(control.get()));
        total += ratios.back();
    }
    // In 64 bits: a sash width near the end of int passes it.
    int64_t along = vertical ? height : width;
    // A zero weight on the largest child is skipped, which keeps the division defined.
    if (ratios[maxIndex] > 0) {
        // A sash counts its width plus its border on both sides.
        int64_t sashwidth = form->sashes.empty()
                                ? int64_t{form->sashWidth}
                                : int64_t{form->sashWidth} + 2 * int64_t{form->sashes[0]->getBorderWidth()};
        // The biggest control's length, scaled up by its share, sets the form's.
        along += total * maxValue / ratios[maxIndex] + static_cast<int64_t>(cArray.size() - 1) * sashwidth;
    }
    (vertical ? height : width) = layout::clampToInt(along);
    // The form's own border adds to both sides in each direction, held within int.
    int64_t border = form->getBorderWidth();
    width = layout::clampToInt(width + 2 * border);
    height = layout::clampToInt(height + 2 * border);
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    return {width, height};
}

void SashFormLayout::layout(widgets::Composite* composite, bool) {
    auto* form = static_cast<SashForm*>(composite);
    Rectangle area = form->getClientArea();
    // A client area of 1 pixel or less leaves the controls and sashes where they are.
    if (area.width <= 1 || area.height <= 1) return;
    std::vector<Ref<widgets::Control>> newControls = form->getControls(true);
    // With nothing before and nothing now, controls is left as it is.
    if (form->controls.empty() && newControls.empty()) return;
    form->controls = std::move(newControls);
    auto& controls = form->controls;

    if (form->maxControl && !form->maxControl->isDisposed()) {
        for (const Ref<widgets::Control>& control : controls)
            if (control != form->maxControl) control->setBounds(-200, -200, 0, 0);
        // The maximized control need not be a visible child: it fills the
        // form all the same.
        form->maxControl->setBoundsRect(&area);
        return;
    }

    // One sash fewer than the visible controls: extra sashes are disposed from the end, and
    // missing ones are made.
    size_t wanted = controls.empty() ? 0 : controls.size() - 1;
    while (form->sashes.size() < wanted) form->sashes.push_back(form->newSash());
    while (form->sashes.size() > wanted) {
        form->sashes.back()->dispose();
        form->sashes.pop_back();
    }
    if (controls.empty()) return;

    std::vector<int64_t> ratios;
    for (const Ref<widgets::Control>& control : controls) ratios.push_back(SashForm::ratioOf(control.get()));
    int sashwidth = form->sashes.empty()
                        ? form->sashWidth
                        : layout::clampToInt(int64_t{form->sashWidth} + 2 * int64_t{form->sashes[0]->getBorderWidth()});
    // split returns one rectangle per control and one per sash, in order along the axis.
    SashFormGeometry::Split split = SashFormGeometry::split(form->orientation(), area, ratios, sashwidth);
    for (size_t i = 0; i < controls.size(); ++i) {
        // Sash i - 1 goes between controls i - 1 and i, which is the pairing onDragSash relies on.
        if (i > 0) form->sashes[i - 1]->setBoundsRect(&split.sashes[i - 1]);
        controls[i]->setBoundsRect(&split.controls[i]);
    }
}

}  // namespace kit::custom
