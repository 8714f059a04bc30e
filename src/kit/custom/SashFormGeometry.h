// The window-free arithmetic of a sash form: weights, the split of the
// client area between controls and sashes, and a sash drag. Everything is
// worked out along a horizontal form; a vertical form is the same with x
// and y (and width and height) swapped.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/graphics/Rectangle.h"

namespace kit::custom {

enum class SashOrientation : bool { horizontal, vertical };

class SashFormGeometry {
public:
    SashFormGeometry() = delete;

    // A control without SashFormData counts as 200/1000 of the length.
    static constexpr int64_t defaultWeight = ((int64_t{200} << 16) + 999) / 1000;
    // The least length a drag leaves a control.
    static constexpr int dragMinimum = 20;

    // `part` of `whole` in 16.16, rounded up; whole must be positive.
    [[nodiscard]] static int64_t weightOf(int64_t part, int64_t whole) { return ((part << 16) + whole - 1) / whole; }
    [[nodiscard]] static int thousandths(int64_t weight) { return static_cast<int>((weight * 1000) >> 16); }
    // The stored weights for `weights` given in any unit; error 5 for an
    // empty list, a list of another length than the controls, a negative
    // weight or a zero total.
    [[nodiscard]] static std::vector<int64_t> weightsFor(const std::vector<int>& weights, size_t controlCount);

    struct Split {
        std::vector<graphics::Rectangle> controls;
        std::vector<graphics::Rectangle> sashes;
    };
    // Controls and sashes laid side by side over `area`, each control's
    // length in proportion to its weight; the last control takes what the
    // divisions leave. Weights that are all 0 share the length equally.
    [[nodiscard]] static Split split(SashOrientation orientation, const graphics::Rectangle& area,
                                     const std::vector<int64_t>& ratios, int sashWidth);

    struct Drag {
        graphics::Rectangle first{0, 0, 0, 0}, second{0, 0, 0, 0};
        int position = 0;  // the sash's new x (y for a vertical form)
        bool doit = true;  // false once a minimum held a control
        bool correction = false;  // a control was below the minimum before the move
        int64_t firstWeight = -1;  // -1: the area has no length, weights stay
        int64_t secondWeight = -1;
    };
    // Moves the boundary between `first` and `second` to `position`, keeping
    // both at least dragMinimum long.
    [[nodiscard]] static Drag drag(SashOrientation orientation, graphics::Rectangle first, graphics::Rectangle second,
                                   const graphics::Rectangle& sash, const graphics::Rectangle& area, int position,
                                   bool doit);
};

}  // namespace kit::custom
