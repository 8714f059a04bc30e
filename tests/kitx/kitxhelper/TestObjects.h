// Elements for the collection tests.
#pragma once

#include <string>
#include <vector>

#include "kit/kithelper/utils.h"
#include "kitx/kitxhelper/Collection.h"

namespace collection_test {

using namespace kitx::kitxhelper;
using kit::kithelper::BoxedString;
using kit::kithelper::cast;
using kit::kithelper::Integer;
namespace utils = kit::kithelper::utils;

// A number with value equality, value hash and numeric order: the kind of
// key every map and set can find again through an equal, distinct object.
class Num : public Object {
public:
    explicit Num(int v) : v(v) {}
    std::string toString() const override { return std::to_string(v); }
    uint32_t toHash() const override { return static_cast<uint32_t>(v); }
    int opCmp(const Object* o) const override {
        auto* n = dynamic_cast<const Num*>(o);
        if (!n) return 1;
        return v < n->v ? -1 : (v > n->v ? 1 : 0);
    }
    bool opEquals(const Object* o) const override {
        auto* n = dynamic_cast<const Num*>(o);
        return n && n->v == v;
    }
    const int v;
};

inline Ref<Object> num(int v) { return make<Num>(v); }

inline int value(const Ref<Object>& o) {
    auto* n = dynamic_cast<const Num*>(o.get());
    return n ? n->v : -1;
}

// The numbers of an array; -1 stands for anything that is not a Num.
inline std::vector<int> values(const ObjectArray& a) {
    std::vector<int> out;
    for (const auto& o : a) out.push_back(value(o));
    return out;
}

inline std::vector<int> walked(const Collection& c) {
    std::vector<int> out;
    c.forEach([&](const Ref<Object>& e) {
        out.push_back(value(e));
        return 0;
    });
    return out;
}

}  // namespace collection_test
