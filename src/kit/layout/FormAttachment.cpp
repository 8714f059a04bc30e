#include "kit/layout/FormAttachment.h"

#include <cstdlib>

#include "kit/KIT.h"

namespace kit::layout {

FormAttachment::FormAttachment(int num, int den, int off) : numerator(num), denominator(den), offset(off) {
    if (den == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
}

FormAttachment::FormAttachment(Ref<Object> sibling, int off, int edge)
    : offset(off), control(std::move(sibling)), alignment(edge) {}

Ref<FormAttachment> FormAttachment::divide(int value) const {
    if (value == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return make<FormAttachment>(numerator, denominator * value, offset / value);
}

int FormAttachment::gcd(int m, int n) const {
    m = std::abs(m);
    n = std::abs(n);
    if (m < n) std::swap(m, n);
    while (n != 0) {
        int r = m % n;
        m = n;
        n = r;
    }
    return m;
}

namespace {

// The sum or difference of two fractions, reduced. A zero denominator (set
// through the public field) would divide by zero: error 7 instead.
Ref<FormAttachment> combine(const FormAttachment& a, const FormAttachment& b, int sign, int offset) {
    if (a.denominator == 0 || b.denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    int numerator = a.numerator * b.denominator + sign * a.denominator * b.numerator;
    int denominator = a.denominator * b.denominator;
    int divisor = a.gcd(numerator, denominator);
    return make<FormAttachment>(numerator / divisor, denominator / divisor, offset);
}

}  // namespace

Ref<FormAttachment> FormAttachment::minus(const FormAttachment& other) const {
    return combine(*this, other, -1, offset - other.offset);
}

Ref<FormAttachment> FormAttachment::plus(const FormAttachment& other) const {
    return combine(*this, other, 1, offset + other.offset);
}

Ref<FormAttachment> FormAttachment::minus(int value) const {
    if (denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return make<FormAttachment>(numerator, denominator, offset - value);
}

Ref<FormAttachment> FormAttachment::plus(int value) const {
    if (denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return make<FormAttachment>(numerator, denominator, offset + value);
}

int FormAttachment::solveX(int value) const {
    if (denominator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return numerator * value / denominator + offset;
}

int FormAttachment::solveY(int value) const {
    if (numerator == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    return (value - offset) * denominator / numerator;
}

std::string FormAttachment::toString() const {
    std::string text = "{y = (";
    text += control ? control->toString() : std::to_string(numerator) + "/" + std::to_string(denominator);
    text += offset >= 0 ? ")x + " + std::to_string(offset) : ")x - " + std::to_string(-offset);
    return text + "}";
}

}  // namespace kit::layout
