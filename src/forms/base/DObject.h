// Common base of the forms library's controls and menus, and a small object
// that holds a text.
#pragma once

#include <string>

#include "kit/kithelper/Object.h"

namespace forms::base {

class DObject : public kit::Object {};

class StringObject : public DObject {
public:
    explicit StringObject(std::string value = {}) : value(std::move(value)) {}

    std::string toString() const override { return value; }
    uint32_t toHash() const override;
    // Byte-wise against the other object's text form.
    int opCmp(const kit::Object* other) const override;
    bool opEquals(const kit::Object* other) const override;

    virtual bool equalsString(const StringObject& other) const { return value == other.value; }
    virtual int compareString(const StringObject& other) const { return compareText(other.value); }

    std::string value;

private:
    int compareText(const std::string& other) const;
};

}  // namespace forms::base
