// The program's icon resource carries both sizes of the stored icon.
#include <gtest/gtest.h>

#include <set>

#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"

namespace {

using kit::internal::win32::UniqueBitmap;
using kit::internal::win32::UniqueIcon;

TEST(ProgramIcon, ResourceOneHoldsASixteenAndAThirtyTwoPixelEntry) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(self, group)));
    ASSERT_NE(directory, nullptr);
    std::set<int> entries;
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        // Each size has an entry of its own, not a scaled copy of the other.
        entries.insert(LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR));
        UniqueIcon icon(static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0)));
        ASSERT_TRUE(icon);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon.get(), &info));
        UniqueBitmap colour(info.hbmColor), mask(info.hbmMask);
        BITMAP bitmap{};
        ASSERT_TRUE(GetObjectW(colour.get(), sizeof(bitmap), &bitmap));
        EXPECT_EQ(bitmap.bmWidth, size);
        EXPECT_EQ(bitmap.bmHeight, size);
    }
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.count(0), 0u);
}

}  // namespace
