#include "kit/custom/SashFormGeometry.h"

#include "kit/KIT.h"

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
        return total > 0 ? static_cast<int>(ratios[i] * avail / total) : static_cast<int>(avail / int64_t(count));
    };
    int sashes = static_cast<int>(count) - 1;
    int64_t avail = area.width - int64_t{sashes} * sashWidth;
    int x = area.x;
    auto place = [&](std::vector<Rectangle>& into, int width) {
        into.push_back(along(orientation, Rectangle(x, area.y, width, area.height)));
        x += width;
    };
    place(out.controls, share(0, avail));
    for (size_t i = 1; i + 1 < count; ++i) {
        place(out.sashes, sashWidth);
        place(out.controls, share(i, avail));
    }
    if (count >= 2) {
        place(out.sashes, sashWidth);
        place(out.controls, area.width - x);
    }
    return out;
}

SashFormGeometry::Drag SashFormGeometry::drag(SashOrientation orientation, Rectangle first, Rectangle second,
                                              const Rectangle& sashBounds, const Rectangle& clientArea, int position,
                                              bool doit) {
    Rectangle b1 = along(orientation, first), b2 = along(orientation, second);
    Rectangle sash = along(orientation, sashBounds), area = along(orientation, clientArea);
    Drag d;
    d.doit = doit;
    d.position = position;
    d.correction = b1.width < dragMinimum || b2.width < dragMinimum;
    int totalWidth = b2.x + b2.width - b1.x;
    int shift = position - sash.x;
    b1.width += shift;
    b2.x += shift;
    b2.width -= shift;
    if (b1.width < dragMinimum) {
        b1.width = dragMinimum;
        b2.x = b1.x + dragMinimum + sash.width;
        b2.width = b1.x + totalWidth - b2.x;
        d.position = b1.x + b1.width;
        d.doit = false;
    }
    if (b2.width < dragMinimum) {
        b1.width = totalWidth - dragMinimum - sash.width;
        b2.x = b1.x + b1.width + sash.width;
        b2.width = dragMinimum;
        d.position = b1.x + b1.width;
        d.doit = false;
    }
    // A form without length has no fraction to give; the weights stay.
    if (area.width > 0) {
        d.firstWeight = weightOf(b1.width, area.width);
        d.secondWeight = weightOf(b2.width, area.width);
    }
    d.first = along(orientation, b1);
    d.second = along(orientation, b2);
    return d;
}

}  // namespace kit::custom
