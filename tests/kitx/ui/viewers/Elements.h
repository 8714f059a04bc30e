// Model elements for the viewer tests: named objects whose equality is their
// name, and a comparer that treats names case-insensitively.
#pragma once

#include <cctype>
#include <string>

#include "kit/kithelper/Object.h"
#include "kitx/ui/viewers/IElementComparer.h"

namespace viewers_test {

using kit::kithelper::make;
using kit::kithelper::Object;
using kit::kithelper::Ref;

class Named : public Object {
public:
    explicit Named(std::string n, int category = 0, uint32_t hash = 0) : name(std::move(n)), cat(category), h(hash) {}
    std::string toString() const override { return name; }
    uint32_t toHash() const override {
        // A nonzero h replaces the computed hash, so a test can choose the hash; zero means it is
        // computed from the name.
        if (h) return h;
        uint32_t x = 0;
        // A polynomial hash over the bytes, wrapping modulo 2^32. For "ab": 97, then 97*31+98 =
        // 3105.
        for (char c : name) x = x * 31 + static_cast<unsigned char>(c);
        return x;
    }
    bool opEquals(const Object* o) const override {
        // Anything that is not a Named, including null, is unequal; cat and h play no part in
        // equality.
        auto* n = dynamic_cast<const Named*>(o);
        return n && n->name == name;
    }
    std::string name;
    int cat;
    uint32_t h;
};

inline Ref<Object> el(const std::string& name, int category = 0) { return make<Named>(name, category); }

inline std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class CaseInsensitive : public kitx::ui::viewers::IElementComparer {
public:
    bool equals(const Object* a, const Object* b) const override {
        return lower(a->toString()) == lower(b->toString());
    }
    uint32_t hashCode(const Object* e) const override {
        uint32_t x = 0;
        // Hashing the lowered text, as equals compares it, gives "AB" and "ab" the same hash.
        for (char c : lower(e->toString())) x = x * 31 + static_cast<unsigned char>(c);
        return x;
    }
};

}  // namespace viewers_test
