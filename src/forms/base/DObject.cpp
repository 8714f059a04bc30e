/*
 * StringObject hashes and orders its text by bytes. Another StringObject goes through the virtual
 * string hooks, and any other object through its toString text.
 */
#include "forms/base/DObject.h"

#include "forms/base/dlib.h"

namespace forms::base {

uint32_t StringObject::toHash() const { return dlib::textHash(value); }

int StringObject::compareText(const std::string& other) const { return dlib::compareBytes(value, other); }

int StringObject::opCmp(const kit::Object* other) const {
    if (auto s = dynamic_cast<const StringObject*>(other)) return compareString(*s);
    // A null other counts as the empty text here, while opEquals returns false for it.
    return compareText(other ? other->toString() : std::string());
}

bool StringObject::opEquals(const kit::Object* other) const {
    if (auto s = dynamic_cast<const StringObject*>(other)) return equalsString(*s);
    return other && value == other->toString();
}

}  // namespace forms::base
