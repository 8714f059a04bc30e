#include "forms/base/DObject.h"

#include <algorithm>
#include <cstring>

namespace forms::base {

uint32_t StringObject::toHash() const {
    uint32_t h = 2166136261u;  // FNV-1a: equal texts hash equal, as opEquals requires
    for (unsigned char c : value) h = (h ^ c) * 16777619u;
    return h;
}

int StringObject::compareText(const std::string& other) const {
    size_t n = std::min(value.size(), other.size());
    if (n) {
        int c = std::memcmp(value.data(), other.data(), n);
        if (c) return c;
    }
    return static_cast<int>(value.size()) - static_cast<int>(other.size());
}

int StringObject::opCmp(const kit::Object* other) const {
    if (auto s = dynamic_cast<const StringObject*>(other)) return compareString(*s);
    return compareText(other ? other->toString() : std::string());
}

bool StringObject::opEquals(const kit::Object* other) const {
    if (auto s = dynamic_cast<const StringObject*>(other)) return equalsString(*s);
    return other && value == other->toString();
}

}  // namespace forms::base
