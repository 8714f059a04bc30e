#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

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
    EXPECT_EQ(north->toHash(), vertical->toHash());
    EXPECT_FALSE(north->opEquals(Cursor::create(device.get(), 19).get()));
}

TEST(Cursor, InvalidStylesAreRefused) {
    auto device = ScreenDevice::open();
    EXPECT_EQ(kit_test::errorCode([&] { Cursor::create(device.get(), 22); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(kit_test::errorCode([&] { Cursor::create(device.get(), -1); }), KIT::ERROR_ARGUMENT_NOT_VALID);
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

TEST(Cursor, BuiltInHandIsAWorkingCursor) {
    // The fallback's planes make a real 32 x 32 cursor with its hot spot at (5, 0).
    HCURSOR hand = CreateCursor(GetModuleHandleW(nullptr), 5, 0, 32, 32, Cursor::handAndMask, Cursor::handXorMask);
    ASSERT_NE(hand, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hand, &info));
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 0u);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DestroyCursor(hand);
    EXPECT_EQ(Cursor::handAndMask[64], 0xFF);  // the lower half is transparent
    EXPECT_EQ(Cursor::handXorMask[127], 0x00);
}
