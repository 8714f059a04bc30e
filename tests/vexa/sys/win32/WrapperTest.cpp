#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <string>

#include "vexa/sys/win32/Wrapper.h"
#include "vexa/text/convert/Utf.h"

using vexa::sys::win32::Wrapper;
using vexa::text::convert::Utf;

TEST(Wrapper, ExpandEnvironmentStrings) {
    EXPECT_EQ(Wrapper::expandEnvironmentStrings("no variables here"), "no variables here");
    ASSERT_TRUE(SetEnvironmentVariableW(L"QL_WRAPPER_TEST", L"caf\u00e9"));
    EXPECT_EQ(Wrapper::expandEnvironmentStrings("[%QL_WRAPPER_TEST%]"), "[caf\xC3\xA9]");
    EXPECT_EQ(Wrapper::expandEnvironmentStrings(""), "");
}

// The system expands at most 32K units; a longer result is a failure, which
// shows as an empty text, never as the first 32K units.
TEST(Wrapper, AnExpansionPastTheSystemsLimitIsAFailure) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"QL_WRAPPER_LONG", std::wstring(30000, L'a').c_str()));
    EXPECT_EQ(Wrapper::expandEnvironmentStrings("%QL_WRAPPER_LONG%").size(), 30000u);
    EXPECT_EQ(Wrapper::expandEnvironmentStrings("%QL_WRAPPER_LONG%%QL_WRAPPER_LONG%").size(), 0u);
    SetEnvironmentVariableW(L"QL_WRAPPER_LONG", nullptr);
}

TEST(Wrapper, SpecialFolderIsCreatedWhenMissing) {
    const std::string appData = Wrapper::getSpecialFolderPath(CSIDL_APPDATA);
    ASSERT_FALSE(appData.empty());
    const DWORD attributes = GetFileAttributesW(Utf::toUtf16z(appData).wide());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(Wrapper::getSpecialFolderPath(-1), "");

    // A folder that nothing else uses, removed first, so the call itself has
    // to make it (the application-data folder is shared with other tests).
    const std::string burn = Wrapper::getSpecialFolderPath(CSIDL_CDBURN_AREA);
    ASSERT_FALSE(burn.empty());
    const auto wide = Utf::toUtf16z(burn);
    ASSERT_TRUE(RemoveDirectoryW(wide.wide()));
    ASSERT_EQ(GetFileAttributesW(wide.wide()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Wrapper::getSpecialFolderPath(CSIDL_CDBURN_AREA), burn);
    EXPECT_NE(GetFileAttributesW(wide.wide()), INVALID_FILE_ATTRIBUTES);
}

TEST(Wrapper, ShellExecuteReportsTheShellsResult) {
    // A file that does not exist: the shell answers an error code (<= 32).
    const auto rc =
        reinterpret_cast<INT_PTR>(Wrapper::shellExecute(nullptr, "", "C:\\no\\such\\file.ql-none", "", "", SW_HIDE));
    EXPECT_LE(rc, 32);
}
