// UTF-8 <-> UTF-16 conversion at the Win32 boundary of the interop library,
// through the runtime's one codec (kit/kithelper/utf.h) with its refusing rule.
//
// The system keeps text as UTF-8 std::string; the wide-character entry points
// take and give zero-terminated UTF-16. These conversions are strict: a byte
// sequence that is not UTF-8, or a lone surrogate in UTF-16, raises
// UnicodeException with the index where decoding failed, so a malformed name
// never reaches the system as something else.
//
// UTF-16 units are char16_t here; on Windows wchar_t has the same size and
// representation, and the wchar_t overloads below cast between the two.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::text::convert {

// A zero-terminated UTF-16 text that either borrows caller storage or owns a
// copy. get() is null for "no text", which the library's Win32 calls take as
// the absent (null) argument.
class Utf16z {
public:
    Utf16z() = default;
    static Utf16z borrow(const char16_t* p) {
        Utf16z z;
        z.ptr_ = p;
        return z;
    }
    static Utf16z own(std::u16string s) {
        Utf16z z;
        z.owned_ = std::move(s);
        z.owns_ = true;
        return z;
    }

    Utf16z(Utf16z&& o) noexcept { *this = std::move(o); }
    Utf16z& operator=(Utf16z&& o) noexcept {
        owned_ = std::move(o.owned_);
        owns_ = o.owns_;
        ptr_ = o.ptr_;
        o.ptr_ = nullptr;
        o.owns_ = false;
        return *this;
    }
    Utf16z(const Utf16z&) = delete;
    Utf16z& operator=(const Utf16z&) = delete;

    const char16_t* get() const noexcept { return owns_ ? owned_.c_str() : ptr_; }
    bool isNull() const noexcept { return get() == nullptr; }
    bool ownsStorage() const noexcept { return owns_; }
#ifdef _WIN32
    const wchar_t* wide() const noexcept { return reinterpret_cast<const wchar_t*>(get()); }
#endif

private:
    std::u16string owned_;
    const char16_t* ptr_ = nullptr;
    bool owns_ = false;
};

class Utf {
public:
    // The text as UTF-16 units, without a terminator.
    static std::u16string toUtf16(std::string_view utf8);

    // A pointer to the units followed by a zero unit: the array's own storage
    // when its last unit is already zero, else a copy with a zero appended.
    // An empty array gives the null text.
    static Utf16z terminateUtf16(std::u16string_view units);

    // A zero-terminated UTF-16 copy of the text; the empty text gives the null
    // text.
    static Utf16z toUtf16z(std::string_view utf8);

    static std::string fromUtf16(std::u16string_view units);

    // The units before the first zero unit, as UTF-8; null gives "".
    static std::string fromUtf16z(const char16_t* units);

#ifdef _WIN32
    static std::string fromUtf16z(const wchar_t* units) { return fromUtf16z(reinterpret_cast<const char16_t*>(units)); }
#endif
};

}  // namespace vexa::text::convert
