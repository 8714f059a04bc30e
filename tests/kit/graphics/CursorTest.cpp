#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>

#include "support/ImportSwap.h"
#include "support/KitErrors.h"
#include "TestDevice.h"
#include "kit/KIT.h"
#include "kit/graphics/Cursor.h"
#include "kit/kithelper/Exception.h"

using namespace kit::graphics;
using kit::KIT;
using kit::Ref;
using testing_support::ScreenDevice;

TEST(Cursor, EveryStyleGivesASystemCursor) {
    auto device = ScreenDevice::open();
    for (int style = 0; style < Cursor::STYLE_COUNT; ++style) {
        Ref<Cursor> cursor = Cursor::create(device.get(), style);
        EXPECT_NE(cursor->handle, nullptr) << style;
        EXPECT_FALSE(cursor->isDisposed());
        EXPECT_EQ(cursor->getDevice().get(), device.get());
        cursor->dispose();
        EXPECT_TRUE(cursor->isDisposed());
    }
    // Styles sharing a shape share the system cursor.
    auto north = Cursor::create(device.get(), 10);
    auto vertical = Cursor::create(device.get(), 7);
    EXPECT_TRUE(north->opEquals(vertical.get()));
    EXPECT_TRUE(Cursor::create(device.get(), 11)->opEquals(vertical.get()));
    EXPECT_EQ(north->toHash(), vertical->toHash());
    EXPECT_FALSE(north->opEquals(Cursor::create(device.get(), 19).get()));
}

TEST(Cursor, InvalidStylesAreRefused) {
    auto device = ScreenDevice::open();
    EXPECT_EQ(kit_test::errorCode([&] { Cursor::create(device.get(), 22); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(kit_test::errorCode([&] { Cursor::create(device.get(), -1); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    // A refused cursor never joins the device's tracking.
    ASSERT_TRUE(device->tracking);
    EXPECT_TRUE(device->getDeviceData()->objects.empty());
    // Without a device and with no current one, the missing device is named
    // before the style is looked at.
    EXPECT_EQ(kit_test::errorCode([&] { Cursor::create(nullptr, 22); }), KIT::ERROR_ARGUMENT_NULL);
}

TEST(Cursor, TextForm) {
    auto device = ScreenDevice::open();
    auto cursor = Cursor::create(device.get(), 0);
    char expected[40];
    std::snprintf(expected, sizeof(expected), "Cursor {%llx}",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(cursor->handle)));
    EXPECT_EQ(cursor->toString(), expected);
    cursor->dispose();
    EXPECT_EQ(cursor->toString(), "Cursor {*DISPOSED*}");
    EXPECT_EQ(kit_test::errorCode([&] { cursor->getDevice(); }), KIT::ERROR_GRAPHIC_DISPOSED);
}

namespace {

// A system without a hand cursor, whose cursors are `cursorSize` pixels.
int cursorSize = 32;
kit_test::ImportSwap* loadSwap = nullptr;
kit_test::ImportSwap* metricsSwap = nullptr;
HCURSOR WINAPI loadCursorWithoutHand(HINSTANCE module, LPCWSTR name) {
    if (!module && name == IDC_HAND) return nullptr;
    return reinterpret_cast<decltype(&LoadCursorW)>(loadSwap->original())(module, name);
}
int WINAPI metricsWithCursorSize(int index) {
    if (index == SM_CXCURSOR || index == SM_CYCURSOR) return cursorSize;
    return reinterpret_cast<decltype(&GetSystemMetrics)>(metricsSwap->original())(index);
}

// The built-in hand, rows 0 to 15 (the rows below are transparent): AND
// plane, then XOR plane, four bytes a row.
constexpr unsigned char handRows[16][2][4] = {
    {{0xF9, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x00}}, {{0xF0, 0xFF, 0xFF, 0xFF}, {0x06, 0x00, 0x00, 0x00}},
    {{0xF0, 0xFF, 0xFF, 0xFF}, {0x06, 0x00, 0x00, 0x00}}, {{0xF0, 0xFF, 0xFF, 0xFF}, {0x06, 0x00, 0x00, 0x00}},
    {{0xF0, 0x3F, 0xFF, 0xFF}, {0x06, 0x00, 0x00, 0x00}}, {{0xF0, 0x07, 0xFF, 0xFF}, {0x06, 0xC0, 0x00, 0x00}},
    {{0xF0, 0x03, 0xFF, 0xFF}, {0x06, 0xD8, 0x00, 0x00}}, {{0xF0, 0x00, 0xFF, 0xFF}, {0x06, 0xD8, 0x00, 0x00}},
    {{0x10, 0x00, 0x7F, 0xFF}, {0x07, 0xDB, 0x00, 0x00}}, {{0x00, 0x00, 0x7F, 0xFF}, {0x67, 0xFB, 0x00, 0x00}},
    {{0x80, 0x00, 0x7F, 0xFF}, {0x3F, 0xFF, 0x00, 0x00}}, {{0xC0, 0x00, 0x7F, 0xFF}, {0x1F, 0xFF, 0x00, 0x00}},
    {{0xE0, 0x00, 0x7F, 0xFF}, {0x0F, 0xFF, 0x00, 0x00}}, {{0xF0, 0x00, 0x7F, 0xFF}, {0x07, 0xFF, 0x00, 0x00}},
    {{0xF8, 0x00, 0xFF, 0xFF}, {0x03, 0xFE, 0x00, 0x00}}, {{0xFC, 0x01, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x00}},
};

}  // namespace

// Where the system has no hand cursor, style 21 is the built-in hand, but
// only at the 32 x 32 cursor size; other sizes get no cursor at all.
TEST(Cursor, MissingSystemHandFallsBackToTheBuiltInOne) {
    auto device = ScreenDevice::open();
    kit_test::ImportSwap load("user32.dll", "LoadCursorW", reinterpret_cast<void*>(&loadCursorWithoutHand));
    kit_test::ImportSwap metrics("user32.dll", "GetSystemMetrics", reinterpret_cast<void*>(&metricsWithCursorSize));
    ASSERT_TRUE(load.found());
    ASSERT_TRUE(metrics.found());
    loadSwap = &load;
    metricsSwap = &metrics;
    ASSERT_EQ(LoadCursorW(nullptr, IDC_HAND), nullptr);  // the swap is in effect

    cursorSize = 32;
    Ref<Cursor> hand = Cursor::create(device.get(), 21);
    ASSERT_NE(hand->handle, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hand->handle, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 0u);
    EXPECT_EQ(info.hbmColor, nullptr);  // one bit per pixel: both planes in the mask
    BITMAP bitmap{};
    ASSERT_TRUE(GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap));
    ASSERT_EQ(bitmap.bmWidth, 32);
    ASSERT_EQ(bitmap.bmHeight, 64);  // the AND plane above the XOR plane
    unsigned char bits[256] = {};
    ASSERT_EQ(GetBitmapBits(info.hbmMask, sizeof(bits), bits), static_cast<LONG>(sizeof(bits)));
    DeleteObject(info.hbmMask);
    for (int row = 0; row < 32; ++row) {
        for (int plane = 0; plane < 2; ++plane) {
            for (int byte = 0; byte < 4; ++byte) {
                const unsigned char expected = row < 16 ? handRows[row][plane][byte] : (plane == 0 ? 0xFF : 0x00);
                EXPECT_EQ(bits[plane * 128 + row * 4 + byte], expected)
                    << "row " << row << (plane == 0 ? " AND" : " XOR") << " byte " << byte;
            }
        }
    }
    hand->dispose();
    EXPECT_TRUE(hand->isDisposed());

    // Another cursor size: no fallback, and no cursor.
    cursorSize = 48;
    EXPECT_EQ(kit_test::errorCode([&] { Cursor::create(device.get(), 21); }), KIT::ERROR_NO_MORE_HANDLES);
    // The swap touches the hand only.
    EXPECT_NE(Cursor::create(device.get(), 0)->handle, nullptr);
}
