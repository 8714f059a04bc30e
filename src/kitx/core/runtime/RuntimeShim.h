// The runtime's exceptions, and stand-ins for its boxed values until the
// compatibility runtime provides them; kept in one place so that switching is
// a change of this file only.
#pragma once

#include <string>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/Object.h"

namespace kitx::core::runtime::shim {

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kit::kithelper::Exception;

using kit::kithelper::IllegalArgumentException;
using kit::kithelper::IOException;
using kit::kithelper::RuntimeException;

// A boxed text: equal and hashed by its bytes.
class BoxedString : public Object {
public:
    explicit BoxedString(std::string v) : value(std::move(v)) {}
    std::string toString() const override { return value; }
    // Multiplies by 31 and adds each byte, wrapping modulo 2^32: "ab" gives 97*31+98 = 3105.
    uint32_t toHash() const override {
        uint32_t h = 0;
        for (unsigned char c : value) h = h * 31 + c;
        return h;
    }
    bool opEquals(const Object* o) const override {
        // A null or any object that is not a BoxedString is never equal.
        auto* b = dynamic_cast<const BoxedString*>(o);
        return b && b->value == value;
    }
    std::string value;
};

class Integer : public Object {
public:
    explicit Integer(int v) : value(v) {}
    std::string toString() const override { return std::to_string(value); }
    // The value's bits are the hash, so -1 hashes to 4294967295.
    uint32_t toHash() const override { return static_cast<uint32_t>(value); }
    bool opEquals(const Object* o) const override {
        auto* b = dynamic_cast<const Integer*>(o);
        return b && b->value == value;
    }
    int value;
};

// Boxed numbers of the other widths.
template <typename T>
class BoxedNumber : public Object {
public:
    explicit BoxedNumber(T v) : value(v) {}
    // std::to_string prints floating values with six decimals, so Double(1.5) reads "1.500000".
    std::string toString() const override { return std::to_string(value); }
    bool opEquals(const Object* o) const override {
        // The cast is to this same instantiation, so Long(1) never equals Integer(1) or
        // Double(1.0). A Double holding NaN is not equal even to itself, because == on NaN is
        // false.
        auto* b = dynamic_cast<const BoxedNumber*>(o);
        return b && b->value == value;
    }
    T value;
};
using Long = BoxedNumber<long long>;
using Double = BoxedNumber<double>;
using Float = BoxedNumber<float>;

class Boolean : public Object {
public:
    // Hands out one shared instance per value, created on the first call. Repeated of(true) calls
    // return the same object.
    static Ref<Boolean> of(bool v) {
        static Ref<Boolean> t = kit::kithelper::make<Boolean>(true);
        static Ref<Boolean> f = kit::kithelper::make<Boolean>(false);
        return v ? t : f;
    }
    explicit Boolean(bool v) : value(v) {}
    std::string toString() const override { return value ? "true" : "false"; }
    bool opEquals(const Object* o) const override {
        auto* b = dynamic_cast<const Boolean*>(o);
        return b && b->value == value;
    }
    bool value;
};

inline Ref<Object> boxString(std::string s) { return kit::kithelper::make<BoxedString>(std::move(s)); }
inline std::string unboxString(const Ref<Object>& o) {
    // A null or a non-text object unboxes to an empty string instead of raising.
    auto* b = dynamic_cast<const BoxedString*>(o.get());
    return b ? b->value : std::string();
}

}  // namespace kitx::core::runtime::shim
