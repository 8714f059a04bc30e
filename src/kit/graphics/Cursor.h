// The toolkit's mouse pointer: a system cursor chosen by a style number and
// owned by one device.
//
// Styles 0 to 21 name the system's predefined cursors (arrow, busy, cross,
// the resize arrows, I-beam, hand, ...); see the table in Cursor.cpp. When
// the system has no hand cursor, style 21 falls back to a built-in 32 x 32
// hand.
#pragma once

#include <string>

#include "kit/graphics/Resource.h"
#include "kit/graphics/Win32.h"

namespace kit::graphics {

class Device;

class Cursor : public Resource {
public:
    static constexpr int STYLE_COUNT = 22;

    // Error 4 when `device` is null and there is no current device; error 5
    // for a style outside 0..21; error 2 when the system gives no cursor.
    static Ref<Cursor> create(Device* device, int style);

    bool isDisposed() const override { return handle == nullptr; }
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

    HCURSOR handle = nullptr;

    // The built-in hand's planes, 32 rows of 4 bytes, top row first.
    static const unsigned char handAndMask[128];
    static const unsigned char handXorMask[128];

protected:
    explicit Cursor(Device* device) : Resource(device) {}
    void destroy() override;
};

}  // namespace kit::graphics
