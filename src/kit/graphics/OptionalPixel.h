// A colour that is either a pixel (a COLORREF, 0x00bbggrr) or none, where none
// means that whatever draws it takes its own default: a control its system
// colour, a table cell its row's or its control's colour, a drawing context
// the colour its device context already has.
//
// It replaces the bare int in which -1 stood for none: a caller has to ask
// `has()` before it can read `value()`, so none can no longer reach a brush or
// a native call as a colour. It keeps none as a value no COLORREF takes inside
// one int, so it is as small and as cheap to copy and compare as the int was
// (the column arrays of large tables hold one per cell).
#pragma once

#include <optional>

#include "kit/kithelper/Invariant.h"

namespace kit::graphics {

class OptionalPixel {
public:
    constexpr OptionalPixel() noexcept = default;  // none
    constexpr OptionalPixel(std::nullopt_t) noexcept {}  // none, so `pixel = std::nullopt` reads as it means
    constexpr explicit OptionalPixel(int pixel) noexcept : stored(pixel) { QL_INVARIANT(pixel != kNone); }

    constexpr bool has() const noexcept { return stored != kNone; }
    constexpr int value() const noexcept {
        QL_INVARIANT(has());
        return stored;
    }
    constexpr int valueOr(int fallback) const noexcept { return has() ? stored : fallback; }
    // This colour, or `other` where this is none.
    constexpr OptionalPixel orElse(OptionalPixel other) const noexcept { return has() ? *this : other; }

    friend constexpr bool operator==(OptionalPixel, OptionalPixel) noexcept = default;

private:
    // All 32 bits set, CLR_NONE's pattern: no colour a pixel holds.
    static constexpr int kNone = -1;
    int stored = kNone;
};

static_assert(sizeof(OptionalPixel) == sizeof(int));

}  // namespace kit::graphics
