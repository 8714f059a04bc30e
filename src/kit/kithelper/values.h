// Value wrappers and boxed texts.
//
// Objects that hold one plain value or one array, so that such values can be
// stored where the system expects an Object: in collections, in the keyed data
// of widgets, in preference stores and in events. Wrappers are immutable.
//
// Equality goes by value within one value or element type: an Integer equals
// a plain ValueWrapperT<int32_t> of the same value, but never a Long.
// Floating-point wrappers use ordered equality, so not-a-number equals nothing,
// itself included.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {

class ValueWrapper : public Object {};

namespace detail {
inline uint32_t hashValue(bool v) { return v ? 1u : 0u; }
inline uint32_t hashValue(int8_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }
inline uint32_t hashValue(int32_t v) { return static_cast<uint32_t>(v); }
inline uint32_t hashValue(int64_t v) {
    auto u = static_cast<uint64_t>(v);
    return static_cast<uint32_t>(u) + static_cast<uint32_t>(u >> 32);
}
// The bit pattern of a floating-point value, except that -0 hashes as +0:
// the two compare equal, so they must hash alike.
inline uint32_t hashValue(float v) {
    if (v == 0) v = 0;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
inline uint32_t hashValue(double v) {
    if (v == 0) v = 0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<uint32_t>(bits) + static_cast<uint32_t>(bits >> 32);
}
}  // namespace detail

template <typename T>
class ValueWrapperT : public ValueWrapper {
public:
    explicit ValueWrapperT(T v) : value(v) {}

    uint32_t toHash() const override { return detail::hashValue(value); }
    bool opEquals(const Object* other) const override {
        auto* w = dynamic_cast<const ValueWrapperT<T>*>(other);
        return w && w->value == value;
    }
    virtual bool equalsRaw(T v) const { return value == v; }

    const T value;
};

class Boolean : public ValueWrapperT<bool> {
public:
    explicit Boolean(bool v) : ValueWrapperT<bool>(v) {}

    // The two shared instances; they live until the process ends.
    static const Ref<Boolean>& True();
    static const Ref<Boolean>& False();
    static const Ref<Boolean>& valueOf(bool v) { return v ? True() : False(); }

    // Only another Boolean can be equal.
    bool opEquals(const Object* other) const override;
    virtual bool equalsValue(bool v) const { return value == v; }
    virtual bool getValue() const { return value; }
};

class Byte : public ValueWrapperT<int8_t> {
public:
    explicit Byte(int8_t v) : ValueWrapperT<int8_t>(v) {}

    // Reads a leading integer (radix prefixes allowed; text after the digits
    // is ignored). Outside -128..127: NumberFormatException "out of range".
    static int8_t parse(std::string_view text);
};

class Integer : public ValueWrapperT<int32_t> {
public:
    explicit Integer(int32_t v) : ValueWrapperT<int32_t>(v) {}

    std::string toString() const override { return format(value); }
    uint32_t toHash() const override { return static_cast<uint32_t>(intValue()); }

    virtual int8_t byteValue() const { return static_cast<int8_t>(value); }
    virtual int16_t shortValue() const { return static_cast<int16_t>(value); }
    virtual int32_t intValue() const { return value; }
    virtual int64_t longValue() const { return value; }
    virtual float floatValue() const { return static_cast<float>(value); }
    virtual double doubleValue() const { return value; }

    // The whole text must be a number: blanks, signs, an optional radix
    // prefix (0x, 0b, 0o) and digits. Kept to the low 32 bits. An empty text
    // gives 0. Failure: NumberFormatException "Integer.toLong :: invalid literal".
    static int32_t parse(std::string_view text);
    static int32_t parseWithRadix(std::string_view text, int radix);
    // The same reading without the wrap: at least one digit is required, and
    // a value outside the 32-bit range raises NumberFormatException
    // "Integer.toInt :: integer overflow".
    static int32_t parseChecked(std::string_view text);
    static std::string format(int32_t v);
};

class Double : public ValueWrapperT<double> {
public:
    explicit Double(double v) : ValueWrapperT<double>(v) {}
    virtual double doubleValue() const { return value; }

    // Not implemented in this system: ends the process.
    [[noreturn]] static Ref<Double> fromString(std::string_view text);
    // Read as Float::parse reads, in double precision.
    static double parse(std::string_view text);
    // The shortest text that reads back as the same value.
    static std::string format(double v);
};

class Float : public ValueWrapperT<float> {
public:
    explicit Float(float v) : ValueWrapperT<float>(v) {}
    virtual float floatValue() const { return value; }

    // Not implemented in this system: ends the process.
    [[noreturn]] static Ref<Float> fromString(std::string_view text);
    // Decimal notation with sign, fraction and exponent, or inf / nan; the
    // whole text must be used. Failure: NumberFormatException
    // "Float.toFloat :: invalid number".
    static float parse(std::string_view text);
    // The shortest text that reads back as the same value.
    static std::string format(float v);
};

class Long : public ValueWrapperT<int64_t> {
public:
    explicit Long(int64_t v) : ValueWrapperT<int64_t>(v) {}
    virtual int64_t longValue() const { return value; }

    // Not implemented in this system: ends the process.
    [[noreturn]] static int64_t parse(std::string_view text);
    static std::string format(int64_t v);
};

// ---- Array wrappers ------------------------------------------------------------------

class ArrayWrapper : public Object {};

namespace detail {
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};

inline uint32_t hashBytes(const void* data, size_t n) {
    // FNV-1a: cheap and well spread over short arrays.
    auto* p = static_cast<const unsigned char*>(data);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}
uint32_t textHash(std::string_view text);
}  // namespace detail

// Holds one array: bytes (int8_t), object references (Ref<...>), or a UTF-8
// text (char, held as std::string: the boxed text).
template <typename T>
class ArrayWrapperT : public ArrayWrapper {
public:
    using Array = std::conditional_t<std::is_same_v<T, char>, std::string, std::vector<T>>;

    explicit ArrayWrapperT(Array a) : array(std::move(a)) {}

    uint32_t toHash() const override {
        if constexpr (std::is_same_v<T, char>) {
            return detail::textHash(array);
        } else if constexpr (detail::IsRef<T>::value) {
            uint32_t h = 0;
            for (const T& e : array) h += e ? e->toHash() : 0u;
            return h;
        } else {
            static_assert(std::is_trivially_copyable_v<T>);
            return detail::hashBytes(array.data(), array.size() * sizeof(T));
        }
    }

    bool opEquals(const Object* other) const override {
        auto* w = dynamic_cast<const ArrayWrapperT<T>*>(other);
        if (!w || w->array.size() != array.size()) return false;
        if constexpr (detail::IsRef<T>::value) {
            for (size_t i = 0; i < array.size(); ++i)
                if (!objectsEqual(array[i].get(), w->array[i].get())) return false;
            return true;
        } else {
            return array == w->array;
        }
    }

    const Array array;
};

using BoxedString = ArrayWrapperT<char>;

namespace utils {

// A new boxed text holding the text.
Ref<BoxedString> boxString(std::string_view text);
// The text of a boxed text; the empty text for null or any other object.
std::string unboxString(const Object* o);
inline std::string unboxString(const Ref<Object>& o) { return unboxString(o.get()); }
// unboxString of every element.
std::vector<std::string> unboxStrings(const std::vector<Ref<Object>>& objects);

}  // namespace utils

}  // namespace kit::kithelper
