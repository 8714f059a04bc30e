// A sash form child's share of the form's length, in 16.16 fixed point
// (65536 is the whole length).
#pragma once

#include <cstdint>
#include <string>

#include "kit/kithelper/Object.h"

namespace kit::custom {

class SashFormData : public Object {
public:
    std::string toString() const override { return getName() + " {weight=" + std::to_string(weight) + "}"; }
    virtual std::string getName() const { return "SashFormData"; }

    int64_t weight = 0;
};

}  // namespace kit::custom
