/*
 * Tests the OS helper class: a one-time start-up that reads the Windows, common-controls and shell
 * versions and resolves optional entry points from system libraries by version, record sizes
 * chosen by the stored version, text conversions between UTF-8, wide text and code pages,
 * word-packing helpers for message parameters, calls through a COM-style method table, and profile
 * strings. The OS members are process-wide statics, so tests that re-resolve entry points or
 * overwrite WIN32_VERSION put back the real version before they end, and later tests see the true
 * state. Test order matters: the first test must observe the only real start-up.
 */
#include "kit/internal/win32/OS.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/kithelper/exceptions.h"

using kit::internal::win32::OS;

namespace {

// Must stay the first test: it sees the one real start-up.
TEST(OsStartup, InitializePrintsNothingAndLoadsTheNewerEntryPoints) {
    // Both streams are captured before the first call, so any text start-up writes, on either
    // stream, fails the test.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    OS::initialize();
    OS::initialize();  // a second call does nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_TRUE(OS::IsWinNT);
    EXPECT_FALSE(OS::IsWin95 || OS::IsWin32s);
    // makeVersion puts the major number above the minor (5.1 gives 0x50001, see the static_asserts
    // below), so plain integer comparison orders versions.
    EXPECT_GE(OS::WIN32_VERSION, OS::makeVersion(6, 0));
    EXPECT_EQ(OS::WIN32_VERSION, OS::makeVersion(OS::WIN32_MAJOR, OS::WIN32_MINOR));
    EXPECT_EQ(OS::COMCTL32_MAJOR, 6);  // the test manifest asks for common controls 6
    EXPECT_EQ(OS::COMCTL32_VERSION, OS::makeVersion(OS::COMCTL32_MAJOR, OS::COMCTL32_MINOR));
    EXPECT_GE(OS::SHELL32_MAJOR, 5);
    EXPECT_EQ(OS::ONE, 1);
    EXPECT_EQ(OS::ZERO, 0);

    // Casting to void* lets one loop check entries of different function types; each must be
    // resolved on the running system.
    const void* everyEntry[] = {
        reinterpret_cast<void*>(OS::CreateActCtxW),
        reinterpret_cast<void*>(OS::ActivateActCtx),
        reinterpret_cast<void*>(OS::GetSystemDefaultUILanguage),
        reinterpret_cast<void*>(OS::EnumSystemLanguageGroupsW),
        reinterpret_cast<void*>(OS::EnumSystemLocalesW),
        reinterpret_cast<void*>(OS::IsAppThemed),
        reinterpret_cast<void*>(OS::DrawThemeBackground),
        reinterpret_cast<void*>(OS::OpenThemeData),
        reinterpret_cast<void*>(OS::SetWindowTheme),
        reinterpret_cast<void*>(OS::BeginBufferedPaint),
        reinterpret_cast<void*>(OS::EndBufferedPaint),
        reinterpret_cast<void*>(OS::SetProcessDPIAware),
        reinterpret_cast<void*>(OS::GetLayeredWindowAttributes),
        reinterpret_cast<void*>(OS::PrintWindow),
        reinterpret_cast<void*>(OS::IsHungAppWindow),
        reinterpret_cast<void*>(OS::ImmGetContext),
        reinterpret_cast<void*>(OS::ImmDisableTextFrameService),
        reinterpret_cast<void*>(OS::ImmSetCandidateWindow),
    };
    for (const void* p : everyEntry) EXPECT_NE(p, nullptr);
}

TEST(OsStartup, EntryPointTablesFollowTheWindowsVersion) {
    OS::initialize();
    const int real = OS::WIN32_VERSION;
    std::ostringstream err;

    // Re-resolving against a pretended version overwrites the statics: rows that need a later
    // version come out null, and any report goes to err.
    OS::resolveEntryPoints(OS::makeVersion(5, 0), err);
    EXPECT_EQ(OS::IsAppThemed, nullptr);  // UxTheme is not loaded before 5.1
    EXPECT_EQ(OS::CreateActCtxW, nullptr);
    EXPECT_EQ(OS::ActivateActCtx, nullptr);
    // At 5.0 the Set form of layered attributes resolves while the Get form does not, so the two
    // rows carry different minimum versions.
    EXPECT_NE(OS::GetSystemDefaultUILanguage, nullptr);
    EXPECT_NE(OS::SetLayeredWindowAttributes, nullptr);
    EXPECT_EQ(OS::GetLayeredWindowAttributes, nullptr);
    EXPECT_EQ(OS::ImmGetContext, nullptr);

    OS::resolveEntryPoints(OS::makeVersion(5, 1), err);
    EXPECT_NE(OS::IsAppThemed, nullptr);
    EXPECT_NE(OS::CreateActCtxW, nullptr);
    EXPECT_EQ(OS::BufferedPaintInit, nullptr);
    EXPECT_EQ(OS::SetProcessDPIAware, nullptr);
    EXPECT_NE(OS::ImmGetContext, nullptr);

    // Going back down after 5.1 shows that entries resolved on an earlier pass are cleared, not
    // left over.
    OS::resolveEntryPoints(OS::makeVersion(4, 0), err);
    EXPECT_EQ(OS::ImmGetContext, nullptr);  // Imm32 loaded, but every row needs 5.1
    EXPECT_EQ(OS::GetSystemDefaultUILanguage, nullptr);

    // The real version restores the tables for later tests; err spans all four passes, so it being
    // empty means no pass reported a missing library or symbol.
    OS::resolveEntryPoints(real, err);
    EXPECT_NE(OS::BufferedPaintInit, nullptr);
    EXPECT_EQ(err.str(), "");
}

TEST(OsStartup, MissingLibrariesAndSymbolsAreReportedAndSkipped) {
    // The rows' lambdas capture nothing, so the slots they fill must have static storage.
    static void* stored[2];
    const OS::EntryPoint rows[] = {
        {"NoSuchFunctionAnywhere", OS::makeVersion(4, 0), [](FARPROC p) { stored[0] = reinterpret_cast<void*>(p); }},
        {"GetTickCount", OS::makeVersion(4, 0), [](FARPROC p) { stored[1] = reinterpret_cast<void*>(p); }},
    };
    std::ostringstream err;
    // The missing symbol gives one line naming library and symbol and leaves its slot null, while
    // the next row still loads.
    OS::loadEntryPoints("Kernel32.dll", rows, 2, OS::makeVersion(6, 0), err);
    EXPECT_EQ(err.str(), "Kernel32.dll: Symbol 'NoSuchFunctionAnywhere' not found\n");
    EXPECT_EQ(stored[0], nullptr);
    EXPECT_NE(stored[1], nullptr);

    std::ostringstream err2;
    // A library that cannot be loaded gives a single line, with no per-symbol lines after it.
    OS::loadEntryPoints("NoSuchLibrary.dll", rows, 2, OS::makeVersion(6, 0), err2);
    EXPECT_EQ(err2.str(), "Could not load the library NoSuchLibrary.dll\n");
}

TEST(OsVersions, MakeVersionAndSizedRecords) {
    static_assert(OS::makeVersion(5, 1) == 0x50001);
    static_assert(OS::makeVersion(6, 0) > OS::makeVersion(5, 1));
    static_assert(OS::makeVersion(5, 1) > OS::makeVersion(5, 0));
    static_assert(OS::makeVersion(4, 10) < OS::makeVersion(5, 0));

    OS::initialize();
    const int real = OS::WIN32_VERSION;
    // The size getters read WIN32_VERSION when called, so it is set directly for each pass and the
    // real value is put back before the checks.
    OS::WIN32_VERSION = OS::makeVersion(5, 0);
    const int dispOld = OS::getNmlvDispInfoSize();
    const int drawOld = OS::getNmlvCustomDrawSize();
    const int toolOld = OS::getToolInfoSize();
    const int menu50 = OS::getMenuItemInfoSize();
    OS::WIN32_VERSION = OS::makeVersion(4, 0);
    // Below 5.0 the menu record stops just before hbmpItem, as checked below.
    const int menuOld = OS::getMenuItemInfoSize();
    OS::WIN32_VERSION = OS::makeVersion(5, 1);
    const int dispNew = OS::getNmlvDispInfoSize();
    const int drawNew = OS::getNmlvCustomDrawSize();
    const int toolNew = OS::getToolInfoSize();
    OS::WIN32_VERSION = real;

    EXPECT_EQ(menu50, static_cast<int>(sizeof(MENUITEMINFOW)));
    EXPECT_EQ(menuOld, static_cast<int>(offsetof(MENUITEMINFOW, hbmpItem)));
    EXPECT_EQ(drawNew, static_cast<int>(sizeof(NMLVCUSTOMDRAW)));
    EXPECT_EQ(toolNew, static_cast<int>(sizeof(TOOLINFOW)));
    EXPECT_LT(dispOld, dispNew);
    EXPECT_LT(drawOld, drawNew);
    EXPECT_LT(toolOld, toolNew);
    // The newer list-view item ends with the column list of 5.1.
    EXPECT_EQ(dispNew, static_cast<int>(offsetof(NMLVDISPINFOW, item) + offsetof(LVITEMW, puColumns) + sizeof(PUINT)));
}

TEST(OsStrings, WideConversions) {
    EXPECT_EQ(OS::toWide(""), L"");
    // With the flag set, one L'\0' is appended, even to empty input.
    EXPECT_EQ(OS::toWide("", true), std::wstring(1, L'\0'));
    EXPECT_EQ(OS::toWide("caf\xC3\xA9", true), std::wstring(L"caf\x00E9\0", 5));
    EXPECT_EQ(OS::toWide("\xFF"), L"\xFFFD");  // malformed: replaced, not emptied
    EXPECT_EQ(OS::toWide("a\xFF", true), std::wstring(L"a\xFFFD\0", 3));
    EXPECT_STREQ(OS::toWidez("\xE2\x82\xAC").c_str(), L"\x20AC");
    EXPECT_EQ(OS::toWideCp(1252, "x", false), L"x");

    // A null pointer or a zero length yields empty text; -1 reads up to the first zero unit, so
    // "abc\0def" gives "abc".
    EXPECT_EQ(OS::fromWide(nullptr, 5), "");
    EXPECT_EQ(OS::fromWide(L"", -1), "");
    EXPECT_EQ(OS::fromWide(L"abc", 0), "");
    EXPECT_EQ(OS::fromWide(L"abc\0def", -1), "abc");
    EXPECT_EQ(OS::fromWide(L"abcdef", 2), "ab");
    // A surrogate pair becomes one four-byte UTF-8 sequence, while a lone surrogate becomes
    // U+FFFD.
    EXPECT_EQ(OS::fromWide(L"\xD83D\xDE00", -1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(OS::fromWide(L"a\xD83D"
                           L"b",
                           3),
              "a\xEF\xBF\xBD"
              "b");  // lone surrogate
    EXPECT_EQ(OS::fromWideCp(L"z", 1, 0), "z");
    EXPECT_EQ(OS::newWideBuffer(3), std::wstring(3, L'\0'));
}

TEST(OsStrings, CodePageConversions) {
    const char latin1[] = "caf\xE9";
    // With length -1 the text runs to its terminating zero; with 3 it stops before the accented
    // byte.
    EXPECT_EQ(OS::fromMultiByte(1252, latin1, -1), "caf\xC3\xA9");
    EXPECT_EQ(OS::fromMultiByte(1252, latin1, 3), "caf");
    EXPECT_EQ(OS::fromMultiByte(1252, latin1, 0), "");
    EXPECT_EQ(OS::fromMultiByteAlias(CP_UTF8, "\xE2\x82\xAC", -1), "\xE2\x82\xAC");
    EXPECT_EQ(OS::decodeMultiByte(1252, "\x80", 1), L"\x20AC");

    EXPECT_EQ(OS::toMultiByte("plain ascii", 1252), "plain ascii");
    EXPECT_EQ(OS::toMultiByte("caf\xC3\xA9", 1252), latin1);
    EXPECT_EQ(OS::toMultiByte("\xE2\x82\xAC", 1252), "\x80");

    const std::string ascii = OS::toAnsiz("abc");
    EXPECT_STREQ(ascii.c_str(), "abc");
    // toAnsiz uses the system ANSI code page, so the non-ASCII case is checked only where that
    // page is 1252.
    if (GetACP() == 1252) {
        EXPECT_EQ(OS::toAnsiz("caf\xC3\xA9"), latin1);
    }
}

TEST(OsMessages, WordHelpers) {
    // 0xFFFF0000 has a high word of 0xFFFF, read as -1 signed and 65535 unsigned, and a low word
    // of 0.
    const intptr_t highOnly = static_cast<intptr_t>(0xFFFF0000u);
    EXPECT_EQ(OS::getSignedHighWord(highOnly), -1);
    EXPECT_EQ(OS::getHighWord(highOnly), 65535);
    EXPECT_EQ(OS::getLowWord(highOnly), 0);
    EXPECT_EQ(OS::getSignedLowWord(0xFFFF), -1);
    EXPECT_EQ(OS::getLowWord(0x1234FFFF), 0xFFFF);
    // Each half keeps only its low 16 bits: 0x12345 becomes 0x2345 and the high 7 makes 0x72345.
    EXPECT_EQ(OS::makeLong(0x12345, 0x7), 0x72345);
    EXPECT_EQ(OS::makeLong(-1, -1), -1);
    EXPECT_EQ(OS::makeLParam(-2, -3), MAKELPARAM(-2, -3));
    EXPECT_EQ(OS::makeWParam(5, 6), MAKEWPARAM(5, 6));
    EXPECT_EQ(OS::makeLResult(1, 2), static_cast<LRESULT>(MAKELRESULT(1, 2)));
    // The wheel delta is the signed high word, so a downward notch packed as WORD(-120) reads back
    // as -120.
    EXPECT_EQ(OS::getWheelDelta(MAKEWPARAM(0, static_cast<WORD>(-120))), -120);
    EXPECT_EQ(OS::getPrimaryLangId(MAKELANGID(LANG_HEBREW, SUBLANG_DEFAULT)), LANG_HEBREW);

    POINT pt{};
    // Both coordinates are read as signed words, so -5 survives the round trip.
    OS::unpackPoint(pt, OS::makeLParam(-5, 300));
    EXPECT_EQ(pt.x, -5);
    EXPECT_EQ(pt.y, 300);
}

// A minimal COM-shaped object: a method table whose entries record their
// arguments.
struct FakeObject {
    // The table pointer comes first, as in a COM object, where a method's slot is found through
    // the object's first pointer.
    void** vtable;
    intptr_t seen[4];
};

// A result of 7 shows that the object pointer arrived as the first argument.
HRESULT STDMETHODCALLTYPE slot0(void* self) { return static_cast<FakeObject*>(self) ? 7 : -1; }
// Failure is returned so the test can see a negative HRESULT come back through callVtable4 as an
// int.
HRESULT STDMETHODCALLTYPE slot1(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    auto* o = static_cast<FakeObject*>(self);
    o->seen[0] = a;
    o->seen[1] = b;
    o->seen[2] = c;
    o->seen[3] = d;
    return E_FAIL;
}

TEST(OsCom, CallVtableCallsTheSlotWithTheObjectFirst) {
    void* table[] = {reinterpret_cast<void*>(&slot0), reinterpret_cast<void*>(&slot1)};
    FakeObject obj{table, {}};
    EXPECT_EQ(OS::callVtable0(0, &obj), 7);
    // A value wider than 32 bits shows whether arguments travel at pointer size.
    const intptr_t big = static_cast<intptr_t>(0x123456789ALL);
    EXPECT_EQ(OS::callVtable4(1, &obj, 1, -2, big, 4), static_cast<int>(E_FAIL));
    EXPECT_EQ(obj.seen[0], 1);
    EXPECT_EQ(obj.seen[1], -2);
    EXPECT_EQ(obj.seen[2], big);  // pointer-sized arguments survive
    EXPECT_EQ(obj.seen[3], 4);
}

TEST(OsMisc, ProfileStringAndLibraryHandle) {
    // No library handle is set in the test process, so the getter yields null.
    EXPECT_EQ(OS::getLibraryHandle(), nullptr);
    std::string out;
    // The section does not exist, so the default comes back; n is 10, the count of wide characters
    // in "fallback é", not its 11 UTF-8 bytes.
    const int n = OS::getProfileString("QuilloryNoSuchSection", "nokey", "fallback \xC3\xA9", out, 64);
    EXPECT_EQ(out, "fallback \xC3\xA9");
    EXPECT_EQ(n, 10);
}

}  // namespace
