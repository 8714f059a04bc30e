// A static facade over the platform: a millisecond clock, a small property
// lookup, and the array copy the toolkit uses to grow, shrink and shift its
// tables in place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/exceptions.h"

namespace kit::kithelper {

class System {
public:
    System() = delete;

    // Milliseconds since 1 January of year 1 (UTC). Callers only take
    // differences of it.
    static int64_t getTimeMillis();

    // "os.name", "user.dir", "user.home", "user.name", "file.separator";
    // keys beginning with "kit" are looked up in an (empty) table. Anything
    // else has no value.
    static std::optional<std::string> getProperty(std::string_view key);

    // Copies `length` elements from src[srcPos..] to dst[dstPos..]. Overlap is
    // safe, within one array or between views of the same storage. Positions
    // and length are checked: a range outside either array raises
    // IndexOutOfBoundsException and nothing is copied.
    template <typename T>
    static void copy(std::span<const T> src, int srcPos, std::span<T> dst, int dstPos, int length) {
        checkRanges(src.size(), srcPos, dst.size(), dstPos, length);
        if (length == 0) return;
        const T* from = src.data() + srcPos;
        T* to = dst.data() + dstPos;
        if (from == to) return;
        // Copying towards lower addresses runs upwards and towards higher
        // addresses downwards, so an overlapping source is read before it is
        // overwritten.
        if (std::less<const T*>()(to, from))
            std::copy(from, from + length, to);
        else
            std::copy_backward(from, from + length, to + length);
    }
    template <typename T>
    static void copyArray(const std::vector<T>& src, int srcPos, std::vector<T>& dst, int dstPos, int length) {
        copy<T>(std::span<const T>(src), srcPos, std::span<T>(dst), dstPos, length);
    }

    // The element types the system copies, by name.
    static void copyIntArray(std::span<const int32_t> s, int sp, std::span<int32_t> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyByteArray(std::span<const uint8_t> s, int sp, std::span<uint8_t> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyByteArray(std::span<const int8_t> s, int sp, std::span<int8_t> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyFloatArray(std::span<const float> s, int sp, std::span<float> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyShortArray(std::span<const int16_t> s, int sp, std::span<int16_t> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyCharArray(std::span<const char> s, int sp, std::span<char> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyWcharArray(std::span<const char16_t> s, int sp, std::span<char16_t> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyWcharArray(std::span<const wchar_t> s, int sp, std::span<wchar_t> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyObjectArray(std::span<const Ref<Object>> s, int sp, std::span<Ref<Object>> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyHandleArray(std::span<void* const> s, int sp, std::span<void*> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyStringArray(std::span<const std::string> s, int sp, std::span<std::string> d, int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyIntArrayArray(std::span<const std::vector<int32_t>> s, int sp, std::span<std::vector<int32_t>> d,
                                  int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    static void copyByteArrayArray(std::span<const std::vector<uint8_t>> s, int sp, std::span<std::vector<uint8_t>> d,
                                   int dp, int n) {
        copy(s, sp, d, dp, n);
    }
    // Rows of control references (any element type of reference).
    template <typename T>
    static void copyControlArrayArray(const std::vector<std::vector<T>>& s, int sp, std::vector<std::vector<T>>& d,
                                      int dp, int n) {
        copyArray(s, sp, d, dp, n);
    }

    // The facade's output class. Nothing in the system makes one; its one
    // operation is not implemented and ends the process.
    class Output : public Object {
    public:
        [[noreturn]] virtual void print(std::string_view text);
    };

private:
    static void checkRanges(size_t srcSize, int srcPos, size_t dstSize, int dstPos, int length);
};

}  // namespace kit::kithelper
