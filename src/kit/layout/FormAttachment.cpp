#include "kit/layout/FormAttachment.h"

#include <cstdlib>

#include "kit/KIT.h"
#include "kit/layout/IntRange.h"

namespace kit::layout {
namespace {

// The fields may hold anything a caller sets, so the arithmetic on them runs
// in 64 bits (a product of two ints and a sum of two products fit) and its
// results are brought back into int's range.
int64_t gcd64(int64_t m, int64_t n) {
    m = m < 0 ? -m : m;
    n = n < 0 ? -n : n;
    if (m < n) std::swap(m, n);
    while (n != 0) {
        int64_t r = m % n;
        m = n;
        n = r;
    }
    return m;
}

// The fraction numerator / denominator (denominator not 0) as an attachment:
// reduced, and when the denominator still passes int, both scaled down
// together so the ratio keeps as close as int allows (the denominator stays
// at least 1 in size).
Ref<FormAttachment> fraction(int64_t numerator, int64_t denominator, int offset) {
    if (int64_t divisor = gcd64(numerator, denominator); divisor > 1) {
        numerator /= divisor;
        denominator /= divisor;
    }
    if (denominator > INT_MAX || denominator < -int64_t{INT_MAX}) {
        const int64_t factor = (denominator < 0 ? -denominator : denominator) / INT_MAX + 1;
        numerator /= factor;
        denominator /= factor;
    }
    return make<FormAttachment>(clampToInt(numerator), clampToInt(denominator), offset);
}

}  // namespace

FormAttachment::FormAttachment(int num, int den, int off) : numerator(num), denominator(den), offset(off) {
    if (den == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
}

FormAttachment::FormAttachment(Ref<Object> sibling, int off, int edge)
    : offset(off), control(std::move(sibling)), alignment(edge) {}

Ref<FormAttachment> FormAttachment::divide(int value) const {
    if (value == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    // Unreduced, as the fields were: only a product past int is scaled down.
    const int64_t denominator64 = int64_t{denominator} * value;
    const int divided = clampToInt(int64_t{offset} / value);
    if (denominator64 >= INT_MIN && denominator64 <= INT_MAX)
        return make<FormAttachment>(numerator, static_cast<int>(denominator64), divided);
    return fraction(numerator, denominator64, divided);
}

// |INT_MIN| itself (gcd(INT_MIN, 0)) is past int: INT_MAX stands for it.
int FormAttachment::gcd(int m, int n) const { return clampToInt(gcd64(m, n)); }

namespace {

// The sum or difference of two fractions, reduced. A zero denominator (set
// through the public field) would divide by zero: error 7 instead.
Ref<FormAttachment> combine(const FormAttachment& a, const FormAttachment& b, int sign, int64_t offset) {
    if (a.denominator == 0 || b.denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    const int64_t numerator = int64_t{a.numerator} * b.denominator + sign * (int64_t{a.denominator} * b.numerator);
    return fraction(numerator, int64_t{a.denominator} * b.denominator, clampToInt(offset));
}

}  // namespace

Ref<FormAttachment> FormAttachment::minus(const FormAttachment& other) const {
    return combine(*this, other, -1, int64_t{offset} - other.offset);
}

Ref<FormAttachment> FormAttachment::plus(const FormAttachment& other) const {
    return combine(*this, other, 1, int64_t{offset} + other.offset);
}

Ref<FormAttachment> FormAttachment::minus(int value) const {
    if (denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return make<FormAttachment>(numerator, denominator, clampToInt(int64_t{offset} - value));
}

Ref<FormAttachment> FormAttachment::plus(int value) const {
    if (denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return make<FormAttachment>(numerator, denominator, clampToInt(int64_t{offset} + value));
}

int FormAttachment::solveX(int value) const {
    if (denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return clampToInt(int64_t{numerator} * value / denominator + offset);
}

int FormAttachment::solveY(int value) const {
    if (numerator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    // |value - offset| < 2^32 and |denominator| <= 2^31: the product fits.
    return clampToInt((int64_t{value} - offset) * denominator / numerator);
}

std::string FormAttachment::toString() const {
    std::string text = "{y = (";
    text += control ? control->toString() : std::to_string(numerator) + "/" + std::to_string(denominator);
    text += offset >= 0 ? ")x + " + std::to_string(offset) : ")x - " + std::to_string(-int64_t{offset});
    return text + "}";
}

}  // namespace kit::layout
