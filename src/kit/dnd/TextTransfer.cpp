/*
 * Converts between boxed UTF-8 text and the CF_UNICODETEXT and CF_TEXT formats. toMedium widens
 * the UTF-8 and stores the units either as they are or re-encoded in the ANSI code page.
 * fromMedium fetches the block, reads it up to its first terminator and turns it back into UTF-8.
 * getInstance creates the shared instance once, on its first call.
 */
#include "kit/dnd/TextTransfer.h"

#include <cstring>

#include "kit/dnd/DND.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/values.h"

namespace kit::dnd {

using internal::win32::GlobalLockGuard;
using internal::win32::OS;
using Text = kithelper::ArrayWrapperT<char>;

Ref<TextTransfer> TextTransfer::getInstance() {
    static const Ref<TextTransfer> instance = make<TextTransfer>();
    return instance;
}

std::vector<int> TextTransfer::formatIds() const { return {CF_UNICODETEXT, CF_TEXT}; }
std::vector<std::string> TextTransfer::formatNames() const { return {"CF_UNICODETEXT", "CF_TEXT"}; }

bool TextTransfer::isNonEmptyText(const Object* object) {
    auto* text = dynamic_cast<const Text*>(object);
    return text && !text->array.empty();
}

void TextTransfer::putAnsi(TransferData& td, const std::wstring& units) {
    UINT cp = GetACP();
    // The first call has no output buffer and only measures; the second writes exactly the n bytes
    // it reported.
    int n = WideCharToMultiByte(cp, 0, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        td.medium.reset();
        td.result = DV_E_STGMEDIUM;
        return;
    }
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, units.data(), static_cast<int>(units.size()), bytes.data(), n, nullptr, nullptr);
    putBlock(td, bytes.data(), bytes.size());
}

void TextTransfer::toMedium(const Object* object, TransferData& td) const {
    if (!isNonEmptyText(object) || !supportsType(&td)) DND::error(DND::ErrorInvalidData);
    // E_FAIL stands unless the store below records another outcome.
    td.result = E_FAIL;
    // Malformed UTF-8 becomes U+FFFD rather than an empty text.
    std::wstring units = OS::toWide(static_cast<const Text*>(object)->array, true);
    if (td.formatId == CF_UNICODETEXT)
        putBlock(td, units.data(), units.size() * sizeof(wchar_t));
    else
        putAnsi(td, units);
}

Ref<Object> TextTransfer::readAnsi(HGLOBAL block) {
    GlobalLockGuard<const char> lock(block);
    if (!lock) return nullptr;
    // The text ends at its terminator, or at the block's end when a sender left it out.
    size_t size = GlobalSize(block);
    const char* bytes = lock.get();
    // For example, a 16-byte block holding "abc" and a zero gives 3, and a 16-byte block with no
    // zero byte gives 16.
    size_t length = strnlen(bytes, size);
    if (length == 0) return make<Text>(std::string());
    UINT cp = GetACP();
    int n = MultiByteToWideChar(cp, MB_PRECOMPOSED, bytes, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return nullptr;
    std::wstring units(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, MB_PRECOMPOSED, bytes, static_cast<int>(length), units.data(), n);
    return make<Text>(OS::fromWide(units.data(), n));
}

Ref<Object> TextTransfer::fromMedium(TransferData& td) const {
    if (!supportsType(&td)) return nullptr;
    StgMedium medium;
    if (!fetchBlock(td, medium)) return nullptr;
    HGLOBAL block = medium.get().hGlobal;
    // Any format other than CF_UNICODETEXT that passed supportsType is read as ANSI bytes.
    if (td.formatId != CF_UNICODETEXT) return readAnsi(block);
    // An odd last byte is not part of any unit.
    size_t size = GlobalSize(block) & ~size_t{1};
    if (size == 0) return nullptr;
    GlobalLockGuard<const wchar_t> lock(block);
    if (!lock) return nullptr;
    // Same rule as readAnsi: the text stops at the first zero unit or at the block's end.
    size_t units = wcsnlen(lock.get(), size / sizeof(wchar_t));
    if (units == 0) return make<Text>(std::string());
    return make<Text>(OS::fromWide(lock.get(), static_cast<int>(units)));
}

}  // namespace kit::dnd
