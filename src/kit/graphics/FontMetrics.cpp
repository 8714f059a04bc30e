/*
 * Compares and hashes font measurements field by field. forFields hands eleven LONG measures and
 * five BYTE flags to a callback in one fixed order, each widened to uint32_t, so a negative
 * measure such as -1 becomes 0xFFFFFFFF. opEquals collects both sequences into vectors, and toHash
 * XORs them.
 */
#include "kit/graphics/FontMetrics.h"

#include <vector>

namespace kit::graphics {

namespace {
template <typename F>
void forFields(const TEXTMETRICW& t, F&& f) {
    for (LONG v : {t.tmHeight, t.tmAscent, t.tmDescent, t.tmInternalLeading, t.tmExternalLeading, t.tmAveCharWidth,
                   t.tmMaxCharWidth, t.tmWeight, t.tmOverhang, t.tmDigitizedAspectX, t.tmDigitizedAspectY})
        f(static_cast<uint32_t>(v));
    for (BYTE v : {t.tmItalic, t.tmUnderlined, t.tmStruckOut, t.tmPitchAndFamily, t.tmCharSet})
        f(static_cast<uint32_t>(v));
}
}  // namespace

bool FontMetrics::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* m = dynamic_cast<const FontMetrics*>(other);
    if (!m) return false;
    std::vector<uint32_t> a, b;
    forFields(handle, [&](uint32_t v) { a.push_back(v); });
    forFields(m->handle, [&](uint32_t v) { b.push_back(v); });
    return a == b;
}

uint32_t FontMetrics::toHash() const {
    uint32_t h = 0;
    // Equal metrics always hash alike. XOR ignores order, so swapping two values (ascent 10 and
    // descent 3, say) gives the same hash.
    forFields(handle, [&](uint32_t v) { h ^= v; });
    return h;
}

}  // namespace kit::graphics
