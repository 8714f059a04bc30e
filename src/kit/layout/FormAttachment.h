// One edge of a child in a form layout: either a linear function of the
// composite's size, y = (numerator / denominator) * x + offset, or an edge of
// a sibling control plus an offset.
#pragma once

#include <string>

#include "kit/kithelper/Object.h"

namespace kit::layout {

class FormAttachment : public Object {
public:
    FormAttachment() = default;
    FormAttachment(int num, int off) : numerator(num), offset(off) {}
    // A zero denominator raises error 7.
    FormAttachment(int num, int den, int off);
    explicit FormAttachment(Ref<Object> sibling) : FormAttachment(std::move(sibling), 0, -1) {}
    FormAttachment(Ref<Object> sibling, int off) : FormAttachment(std::move(sibling), off, -1) {}
    FormAttachment(Ref<Object> sibling, int off, int edge);

    std::string toString() const override;

    // Arithmetic on the linear function; each answers a new attachment and
    // raises error 7 for a zero denominator.
    [[nodiscard]] virtual Ref<FormAttachment> divide(int value) const;
    [[nodiscard]] virtual int gcd(int m, int n) const;
    [[nodiscard]] virtual Ref<FormAttachment> minus(const FormAttachment& other) const;
    [[nodiscard]] virtual Ref<FormAttachment> minus(int value) const;
    [[nodiscard]] virtual Ref<FormAttachment> plus(const FormAttachment& other) const;
    [[nodiscard]] virtual Ref<FormAttachment> plus(int value) const;
    // The edge for a composite size; the composite size for an edge.
    [[nodiscard]] virtual int solveX(int value) const;
    [[nodiscard]] virtual int solveY(int value) const;

    int numerator = 0;
    int denominator = 100;
    int offset = 0;
    Ref<Object> control;  // the sibling followed, or null
    int alignment = 0;  // KIT::TOP, BOTTOM, LEFT, RIGHT, CENTER; others: the opposite edge
};

}  // namespace kit::layout
