// The handle owners give back exactly what they own: once, on every path,
// and never what they handed out or were moved away from.
#include <gtest/gtest.h>

#include <utility>

#include "kit/internal/win32/Handles.h"

namespace kit::internal::win32 {
namespace {

bool alive(HGDIOBJ object) { return GetObjectType(object) != 0; }

TEST(Handles, OwnersDeleteOnceAndNeverWhatTheyGaveAway) {
    HRGN kept = nullptr, moved = nullptr, released = nullptr;
    {
        UniqueRegion a(CreateRectRgn(0, 0, 4, 4));
        kept = a.get();
        UniqueRegion b(CreateRectRgn(0, 0, 2, 2));
        moved = b.get();
        UniqueRegion c = std::move(b);  // b gives up its region
        EXPECT_FALSE(b);
        EXPECT_EQ(c.get(), moved);
        UniqueRegion d(CreateRectRgn(0, 0, 1, 1));
        released = d.release();
        EXPECT_FALSE(d);
        EXPECT_TRUE(alive(kept) && alive(moved) && alive(released));
    }
    EXPECT_FALSE(alive(kept));
    EXPECT_FALSE(alive(moved));
    EXPECT_TRUE(alive(released));
    DeleteObject(released);

    UniqueBrush brush(CreateSolidBrush(0x123456));
    HBRUSH first = brush.get();
    brush.reset(CreateSolidBrush(0x654321));  // the old one goes at once
    EXPECT_FALSE(alive(first));
    EXPECT_TRUE(alive(brush.get()));
}

TEST(Handles, KeysOpenThroughPutAndClose) {
    UniqueKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_TRUE(key);
    DWORD subkeys = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    HKEY raw = key.get();
    key.reset();
    EXPECT_NE(RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    UniqueFile none;  // INVALID_HANDLE_VALUE, not null, means no file
    EXPECT_FALSE(none);
}

TEST(Handles, ContextsPutBackWhatWasSelectedAndSaved) {
    ScreenDC screen;
    ASSERT_TRUE(screen);
    MemoryDC memory(screen.get());
    ASSERT_TRUE(memory);
    HGDIOBJ original = GetCurrentObject(memory.get(), OBJ_BITMAP);
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), 8, 8));
    {
        Selection select(memory.get(), bitmap.get());
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), bitmap.get());
        SavedDC saved(memory.get());
        SetTextColor(memory.get(), 0x0000FF);
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), original);
    EXPECT_NE(GetTextColor(memory.get()), static_cast<COLORREF>(0x0000FF));
    // Deselected, so the bitmap can be deleted by its owner.
    HBITMAP raw = bitmap.get();
    bitmap.reset();
    EXPECT_FALSE(alive(raw));
}

}  // namespace
}  // namespace kit::internal::win32
