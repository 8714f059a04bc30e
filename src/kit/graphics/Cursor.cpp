#include "kit/graphics/Cursor.h"

#include <cstdio>

#include "kit/KIT.h"
#include "kit/graphics/Device.h"

namespace kit::graphics {

namespace {

// The system cursor of each style; several styles share a shape.
constexpr WORD systemCursors[Cursor::STYLE_COUNT] = {
    32512,  // 0 arrow
    32514,  // 1 busy
    32515,  // 2 cross-hair
    32650,  // 3 arrow with busy sign
    32651,  // 4 arrow with question mark
    32646,  // 5 four-way move
    32643,  // 6 resize north-east / south-west
    32645,  // 7 resize north / south
    32642,  // 8 resize north-west / south-east
    32644,  // 9 resize west / east
    32645,  // 10 resize north
    32645,  // 11 resize south
    32644,  // 12 resize east
    32644,  // 13 resize west
    32643,  // 14 resize south-west
    32642,  // 15 resize south-east
    32643,  // 16 resize north-east
    32642,  // 17 resize north-west
    32516,  // 18 vertical arrow
    32513,  // 19 I-beam
    32648,  // 20 slashed circle
    32649,  // 21 pointing hand
};

constexpr int HAND = 21;

}  // namespace

// Rows 0 to 15 hold the hand; rows 16 to 31 are transparent (AND set, XOR
// clear).
// clang-format off
const unsigned char Cursor::handAndMask[128] = {
    0xF9, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF,
    0xF0, 0x3F, 0xFF, 0xFF, 0xF0, 0x07, 0xFF, 0xFF, 0xF0, 0x03, 0xFF, 0xFF, 0xF0, 0x00, 0xFF, 0xFF,
    0x10, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0xC0, 0x00, 0x7F, 0xFF,
    0xE0, 0x00, 0x7F, 0xFF, 0xF0, 0x00, 0x7F, 0xFF, 0xF8, 0x00, 0xFF, 0xFF, 0xFC, 0x01, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};
// clang-format on

// clang-format off
const unsigned char Cursor::handXorMask[128] = {
    0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
    0x06, 0x00, 0x00, 0x00, 0x06, 0xC0, 0x00, 0x00, 0x06, 0xD8, 0x00, 0x00, 0x06, 0xD8, 0x00, 0x00,
    0x07, 0xDB, 0x00, 0x00, 0x67, 0xFB, 0x00, 0x00, 0x3F, 0xFF, 0x00, 0x00, 0x1F, 0xFF, 0x00, 0x00,
    0x0F, 0xFF, 0x00, 0x00, 0x07, 0xFF, 0x00, 0x00, 0x03, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

Ref<Cursor> Cursor::create(Device* device, int style) {
    Ref<Cursor> cursor(new Cursor(device));
    if (style < 0 || style >= STYLE_COUNT) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    cursor->handle = LoadCursorW(nullptr, MAKEINTRESOURCEW(systemCursors[style]));
    if (!cursor->handle && style == HAND && GetSystemMetrics(SM_CXCURSOR) == 32 &&
        GetSystemMetrics(SM_CYCURSOR) == 32) {
        cursor->handle = CreateCursor(GetModuleHandleW(nullptr), 5, 0, 32, 32, handAndMask, handXorMask);
    }
    if (!cursor->handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    cursor->init();
    return cursor;
}

void Cursor::destroy() {
    DestroyCursor(handle);
    handle = nullptr;
}

bool Cursor::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* cursor = dynamic_cast<const Cursor*>(other);
    if (!cursor) return false;
    return device().get() == cursor->device().get() && handle == cursor->handle;
}

uint32_t Cursor::toHash() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

std::string Cursor::toString() const {
    if (isDisposed()) return "Cursor {*DISPOSED*}";
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "Cursor {%llx}",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    return buffer;
}

}  // namespace kit::graphics
