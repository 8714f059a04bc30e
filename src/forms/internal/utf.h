// Text conversion of the forms library. Text is UTF-8 inside; the system gets
// zero-terminated UTF-16 copies, and the ANSI code page where a narrow call
// needs it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace forms::internal::utf {

// UTF-8 to UTF-16 and back. Malformed input becomes U+FFFD, never an error.
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

// Number of UTF-16 units the UTF-8 text needs.
size_t utf16Length(std::string_view text);

// A zero-terminated form of the text (std::string always is); kept for the
// callers that want the explicit step.
inline const char* toStringz(const std::string& text) { return text.c_str(); }

size_t strlen(const char* s);
size_t wcslen(const char16_t* s);

}  // namespace forms::internal::utf
