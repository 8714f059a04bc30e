#include "kit/custom/SashFormGeometry.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/layout/IntRange.h"

namespace kit::custom {
namespace {

using graphics::Rectangle;

// The rectangle seen along the other direction.
Rectangle turned(const Rectangle& r) { return Rectangle(r.y, r.x, r.height, r.width); }

Rectangle along(SashOrientation orientation, const Rectangle& r) {
    return orientation == SashOrientation::horizontal ? r : turned(r);
}

}  // namespace

std::vector<int64_t> SashFormGeometry::weightsFor(const std::vector<int>& weights, size_t controlCount) {
    if (weights.empty() || weights.size() != controlCount) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    int64_t total = 0;
    for (int w : weights) {
        if (w < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        total += w;
    }
    if (total == 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<int64_t> stored;
    for (int w : weights) stored.push_back(weightOf(w, total));
    return stored;
}

SashFormGeometry::Split SashFormGeometry::split(SashOrientation orientation, const Rectangle& clientArea,
                                                const std::vector<int64_t>& ratios, int sashWidth) {
    Split out;
    size_t count = ratios.size();
    if (count == 0) return out;
    Rectangle area = along(orientation, clientArea);
    int64_t total = 0;
    for (int64_t r : ratios) total += r;
    // Weights that are all 0 would divide by zero: share the length equally.
    auto share = [&](size_t i, int64_t avail) {
        return total > 0 ? ratios[i] * avail / total : avail / int64_t(count);
    };
    int64_t sashes = static_cast<int64_t>(count) - 1;
    int64_t avail = area.width - sashes * sashWidth;
    // Positions run in 64 bits: a sash as wide as an int passes the end of int.
    int64_t x = area.x;
    auto place = [&](std::vector<Rectangle>& into, int64_t width) {
        into.push_back(
            along(orientation, Rectangle(layout::clampToInt(x), area.y, layout::clampToInt(width), area.height)));
        x += width;
    };
    place(out.controls, share(0, avail));
    for (size_t i = 1; i + 1 < count; ++i) {
        place(out.sashes, sashWidth);
        place(out.controls, share(i, avail));
    }
    if (count >= 2) {
        place(out.sashes, sashWidth);
        place(out.controls, int64_t{area.x} + area.width - x);
    }
    return out;
}

SashFormGeometry::Drag SashFormGeometry::drag(SashOrientation orientation, Rectangle first, Rectangle second,
                                              const Rectangle& sashBounds, const Rectangle& clientArea, int position,
                                              bool doit) {
    const Rectangle b1 = along(orientation, first), b2 = along(orientation, second);
    const Rectangle sash = along(orientation, sashBounds), area = along(orientation, clientArea);
    Drag d;
    d.doit = doit;
    d.correction = b1.width < dragMinimum || b2.width < dragMinimum;
    // In 64 bits: an event may carry any position.
    const int64_t x1 = b1.x, sashWidth = sash.width;
    const int64_t totalWidth = int64_t{b2.x} + b2.width - x1;
    const int64_t shift = int64_t{position} - sash.x;
    int64_t w1 = b1.width + shift, x2 = b2.x + shift, w2 = b2.width - shift;
    int64_t newPosition = position;
    if (w1 < dragMinimum) {
        w1 = dragMinimum;
        x2 = x1 + dragMinimum + sashWidth;
        w2 = x1 + totalWidth - x2;
        newPosition = x1 + w1;
        d.doit = false;
    }
    if (w2 < dragMinimum) {
        w1 = totalWidth - dragMinimum - sashWidth;
        x2 = x1 + w1 + sashWidth;
        w2 = dragMinimum;
        newPosition = x1 + w1;
        d.doit = false;
    }
    // A pair narrower than two minima and the sash cannot hold both: the
    // first gives way down to nothing, never to a negative length, and the
    // second keeps the pair's far edge.
    if (w1 < 0 || w2 < 0) {
        w1 = std::max<int64_t>(0, w1);
        x2 = x1 + w1 + sashWidth;
        w2 = std::max<int64_t>(0, x1 + totalWidth - x2);
        newPosition = x1 + w1;
    }
    d.position = layout::clampToInt(newPosition);
    // A form without length has no fraction to give; the weights stay.
    if (area.width > 0) {
        d.firstWeight = weightOf(w1, area.width);
        d.secondWeight = weightOf(w2, area.width);
    }
    d.first = along(orientation, Rectangle(b1.x, b1.y, layout::clampToInt(w1), b1.height));
    d.second = along(orientation, Rectangle(layout::clampToInt(x2), b2.y, layout::clampToInt(w2), b2.height));
    return d;
}

}  // namespace kit::custom
