/*
 * Lays out children by solving each child's resolved FormData edges for the composite's width and
 * height. layoutForm resolves every horizontal edge first and then every vertical one. In between,
 * it measures again each child whose edges alone fix its width, so that wrapping text reports its
 * height at that width. When a size is KIT::DEFAULT, computeWidth or computeHeight instead finds
 * the composite length that gives each child its own size, and the largest length wins. When the
 * pass ends, the sizes measured for it and the resolved edges are dropped, and only a move
 * placement sets bounds.
 */
#include "kit/layout/FormLayout.h"

#include <algorithm>
#include <vector>

#include "kit/KIT.h"
#include "kit/layout/FormData.h"
#include "kit/layout/IntRange.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {
namespace {

FormData* formDataOf(LayoutChild& child) { return dynamic_cast<FormData*>(child.getLayoutData().get()); }

// The composite length at which the far edge minus the near edge gives the
// child `size`; `farNumeratorDivides` picks the divisor of the height rule.
int lengthFor(const FormAttachment& nearEdge, const FormAttachment& farEdge, int size, bool farNumeratorDivides) {
    Ref<FormAttachment> span = farEdge.minus(nearEdge);
    // Near 0x + 10 and far (50/100)x give a span of (1/2)x − 10; for size 40, solveY answers (40 +
    // 10) · 2 = 100.
    if (span->numerator != 0) return span->solveY(size);
    // Both edges move with the same fraction: the length follows from the
    // offsets alone. (Neither divisor is 0 here: the far numerator is not 0
    // and equals the near one in value, and differs from its denominator.)
    // In 64 bits: the fields may hold anything a caller sets.
    if (farEdge.numerator == 0) return farEdge.offset;
    // A far edge that moves with the whole composite length: the length comes from the near offset
    // alone.
    if (farEdge.numerator == farEdge.denominator) return clampToInt(-int64_t{nearEdge.offset});
    if (farEdge.offset <= 0)
        return clampToInt(-int64_t{nearEdge.offset} * nearEdge.denominator /
                          (farNumeratorDivides ? farEdge.numerator : nearEdge.numerator));
    // The length at which the far edge reaches the composite's end, x = den · offset / (den −
    // num): far (50/100)x + 20 gives 100 · 20 / 50 = 40.
    return clampToInt(int64_t{farEdge.denominator} * farEdge.offset /
                      (int64_t{farEdge.denominator} - farEdge.numerator));
}

}  // namespace

int FormLayout::computeWidth(LayoutHost& host, LayoutChild& child, FormData& data, bool flushCache) {
    Ref<FormAttachment> left = data.getLeftAttachment(host, child, spacing, flushCache);
    Ref<FormAttachment> right = data.getRightAttachment(host, child, spacing, flushCache);
    Ref<FormAttachment> span = right->minus(*left);
    // lengthFor uses the size only when the span grows with the composite, so the child is
    // measured only then.
    return lengthFor(*left, *right, span->numerator != 0 ? data.getWidth(child, flushCache) : 0, false);
}

int FormLayout::computeHeight(LayoutHost& host, LayoutChild& child, FormData& data, bool flushCache) {
    Ref<FormAttachment> top = data.getTopAttachment(host, child, spacing, flushCache);
    Ref<FormAttachment> bottom = data.getBottomAttachment(host, child, spacing, flushCache);
    Ref<FormAttachment> span = bottom->minus(*top);
    return lengthFor(*top, *bottom, span->numerator != 0 ? data.getHeight(child, flushCache) : 0, true);
}

graphics::Point FormLayout::layoutForm(LayoutHost& host, Placement placement, int x, int y, int width, int height,
                                       bool flushCache) {
    const auto& children = host.getChildren();
    std::vector<Ref<FormData>> datas;
    for (LayoutChild* child : children) {
        // Each child gets a FormData if it has none, and the Refs in datas keep every one alive
        // through the pass.
        Ref<FormData> data(formDataOf(*child));
        if (!data) {
            data = make<FormData>();
            child->setLayoutData(data);
        }
        if (flushCache) data->flushCache();
        // Edges left from an earlier pass are cleared before any are resolved.
        data->clearResolved();
        datas.push_back(data);
    }
    std::vector<graphics::Rectangle> bounds(children.size(), graphics::Rectangle(0, 0, 0, 0));
    std::vector<FormData*> flushList;
    int w = 0, h = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        LayoutChild& child = *children[i];
        FormData& data = *datas[i];
        if (width != KIT::DEFAULT) {
            // Cleared before resolving, so afterwards it shows whether getWidth ran while this
            // child's edges were resolved.
            data.needed = false;
            int x1 = data.getLeftAttachment(host, child, spacing, flushCache)->solveX(width);
            int x2 = data.getRightAttachment(host, child, spacing, flushCache)->solveX(width);
            // Only a child whose edges were fixed without its width, and which has no height set,
            // is measured again.
            if (data.height == KIT::DEFAULT && !data.needed) {
                // Measured again at the width it gets, so wrapping text
                // reports its height; dropped after the pass.
                int trim = child.trim().x;
                data.cacheWidth = data.cacheHeight = -1;
                // The width given is the span between the edges less the trim, never below 0:
                // edges at 10 and 110 with a trim of 4 give 96.
                data.computeSize(child, clampToInt(std::max<int64_t>(0, int64_t{x2} - x1 - trim)), data.height,
                                 flushCache);
                flushList.push_back(&data);
            }
            // The content width is the furthest right edge, not a sum of widths.
            w = std::max(x2, w);
            bounds[i].x = clampToInt(int64_t{x} + x1);
            bounds[i].width = clampToInt(int64_t{x2} - x1);
        } else {
            w = std::max(computeWidth(host, child, data, flushCache), w);
        }
    }
    // Heights come after all the widths, so getHeight reads the sizes measured at the assigned
    // widths.
    for (size_t i = 0; i < children.size(); ++i) {
        LayoutChild& child = *children[i];
        FormData& data = *datas[i];
        if (height != KIT::DEFAULT) {
            int y1 = data.getTopAttachment(host, child, spacing, flushCache)->solveX(height);
            int y2 = data.getBottomAttachment(host, child, spacing, flushCache)->solveX(height);
            h = std::max(y2, h);
            bounds[i].y = clampToInt(int64_t{y} + y1);
            bounds[i].height = clampToInt(int64_t{y2} - y1);
        } else {
            h = std::max(computeHeight(host, child, data, flushCache), h);
        }
    }
    // The sizes measured at assigned widths hold for this pass only; clearing the edges makes the
    // next pass resolve afresh.
    for (FormData* data : flushList) data->cacheWidth = data->cacheHeight = -1;
    for (auto& data : datas) data->clearResolved();
    if (placement == Placement::move) {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->setBounds(bounds[i].x, bounds[i].y, bounds[i].width, bounds[i].height);
    }
    // marginWidth counts on both sides: margins 5, 3 and 2 add 5 + 6 + 2 = 13 to w.
    return {clampToInt(int64_t{w} + marginLeft + 2 * int64_t{marginWidth} + marginRight),
            clampToInt(int64_t{h} + marginTop + 2 * int64_t{marginHeight} + marginBottom)};
}

void FormLayout::flushData(Object* data) {
    if (auto* form = dynamic_cast<FormData*>(data)) form->flushCache();
}

graphics::Point FormLayout::computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) {
    return hinted(layoutForm(host, Placement::measureOnly, 0, 0, wHint, hHint, flushCache), wHint, hHint);
}

void FormLayout::layout(LayoutHost& host, bool flushCache) {
    graphics::Rectangle area = host.getClientArea();
    // In 64 bits: a margin may be anything a caller sets.
    const int64_t width = int64_t{area.width} - marginLeft - 2 * int64_t{marginWidth} - marginRight;
    const int64_t height = int64_t{area.height} - marginTop - 2 * int64_t{marginHeight} - marginBottom;
    layoutForm(host, Placement::move, clampToInt(int64_t{area.x} + marginLeft + marginWidth),
               clampToInt(int64_t{area.y} + marginTop + marginHeight), clampToInt(std::max<int64_t>(0, width)),
               clampToInt(std::max<int64_t>(0, height)), flushCache);
}

std::string FormLayout::toString() const {
    // Margins and spacing are listed only when not 0.
    return LayoutText(getName())
        .fieldUnless("marginWidth", marginWidth, 0)
        .fieldUnless("marginHeight", marginHeight, 0)
        .fieldUnless("marginLeft", marginLeft, 0)
        .fieldUnless("marginRight", marginRight, 0)
        .fieldUnless("marginTop", marginTop, 0)
        .fieldUnless("marginBottom", marginBottom, 0)
        .fieldUnless("spacing", spacing, 0)
        .str();
}

}  // namespace kit::layout
