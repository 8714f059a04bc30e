#include "kit/internal/ole/win32/COM.h"

#include <gtest/gtest.h>

#include <oleauto.h>

using kit::internal::ole::win32::COM;

namespace {

TEST(Com, FromBstr) {
    BSTR none = nullptr;
    EXPECT_EQ(COM::fromBstr(&none, true), "");

    BSTR text = SysAllocString(L"h\x00E9llo \x20AC");
    EXPECT_EQ(COM::fromBstr(&text, false), "h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_NE(text, nullptr);  // kept
    EXPECT_EQ(COM::fromBstr(&text, true), "h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_EQ(text, nullptr);  // released and cleared

    // Five bytes are read as three units; the last one is half terminator.
    BSTR odd = SysAllocStringByteLen("ab\0\0e", 5);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(COM::fromBstr(&odd, true), std::string("\xE6\x89\xA1\0e", 5));
    EXPECT_EQ(odd, nullptr);

    // An embedded 0 unit does not cut the text short.
    BSTR embedded = SysAllocStringLen(L"a\0b", 3);
    EXPECT_EQ(COM::fromBstr(&embedded, true), std::string("a\0b", 3));
}

}  // namespace
