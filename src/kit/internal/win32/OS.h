// The Win32 binding: the one place where the toolkit learns which Windows it
// runs on and how text crosses into the system.
//
// OS is a static facade. OS::initialize, called first thing in main before
// any other toolkit code (later calls do nothing), reads the Windows version,
// refuses to run without the Unicode entry points, resolves the newer entry
// points of Kernel32, UxTheme, User32 and Imm32 by name when the running
// Windows is new enough, and reads the versions of comctl32 and Shell32.
// Afterwards the fields are read-only and may be read from any thread.
//
// Entry points newer than the running Windows stay null: test the version
// (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) or the pointer before calling.
//
// Windows sources include <windows.h> through this header. It removes the two
// header macros that collide with toolkit names: TRANSPARENT of <wingdi.h>
// (the GDI background mode is OS::TRANSPARENT instead) and COMCTL32_VERSION of
// <commctrl.h> (OS::COMCTL32_VERSION is the version actually running).
#pragma once

#include <optional>

#include <windows.h>
#include <commctrl.h>
#include <imm.h>
#include <uxtheme.h>

#undef TRANSPARENT
#undef COMCTL32_VERSION

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "kit/internal/win32/C.h"
#include "kit/kithelper/Object.h"

namespace kit::internal::win32 {

// The result of a window-message handler: a handler returns one when it
// handled the message, or null to let the previous or default procedure run.
class OS : public C {
public:
    OS() = delete;

    static constexpr int TRANSPARENT = 1;  // GDI background mode (SetBkMode)

    // ---- Start-up ------------------------------------------------------------
    // Runs once per process; later calls return at once.
    static void initialize();

    // ---- Versions --------------------------------------------------------------
    static constexpr int makeVersion(int major, int minor) {
        return static_cast<int>((static_cast<uint32_t>(major) << 16) | static_cast<uint32_t>(minor));
    }

    static inline bool IsWin32s = false;
    static inline bool IsWin95 = false;
    static inline bool IsWinNT = false;
    static inline int WIN32_MAJOR = 0;
    static inline int WIN32_MINOR = 0;
    static inline int WIN32_VERSION = 0;
    static inline bool IsDBLocale = false;
    static inline int COMCTL32_MAJOR = 4;
    static inline int COMCTL32_MINOR = 0;
    static inline int COMCTL32_VERSION = makeVersion(4, 0);
    static inline int SHELL32_MAJOR = 4;
    static inline int SHELL32_MINOR = 0;
    static inline int SHELL32_VERSION = makeVersion(4, 0);

    // Shared results, so the common answers allocate nothing.
    // The common handler answers.
    static constexpr std::optional<LRESULT> ONE{1};
    static constexpr std::optional<LRESULT> ZERO{0};

    // Records that grew between Windows releases: the size to put into their
    // size field for the running Windows.
    static int getMenuItemInfoSize();
    static int getNmlvCustomDrawSize();
    static int getNmlvDispInfoSize();
    static int getToolInfoSize();
    // Points a menu item record's text field at `text` (null to ask for the
    // length only); the other fields stay as they are.
    static void setMenuItemText(MENUITEMINFOW& info, wchar_t* text);

    // ---- Entry points loaded by name -------------------------------------------
#define QL_OS_ENTRY(name) static inline decltype(&::name) name = nullptr;
    // Kernel32.dll
    QL_OS_ENTRY(CreateActCtxW)
    QL_OS_ENTRY(ActivateActCtx)
    QL_OS_ENTRY(GetSystemDefaultUILanguage)
    QL_OS_ENTRY(EnumSystemLanguageGroupsW)
    QL_OS_ENTRY(EnumSystemLanguageGroupsA)
    QL_OS_ENTRY(EnumSystemLocalesW)
    QL_OS_ENTRY(EnumSystemLocalesA)
    // UxTheme.dll
    QL_OS_ENTRY(IsAppThemed)
    QL_OS_ENTRY(DrawThemeBackground)
    QL_OS_ENTRY(DrawThemeEdge)
    QL_OS_ENTRY(DrawThemeIcon)
    QL_OS_ENTRY(DrawThemeParentBackground)
    QL_OS_ENTRY(DrawThemeText)
    QL_OS_ENTRY(OpenThemeData)
    QL_OS_ENTRY(CloseThemeData)
    QL_OS_ENTRY(GetThemeTextExtent)
    QL_OS_ENTRY(SetWindowTheme)
    QL_OS_ENTRY(BufferedPaintUnInit)
    QL_OS_ENTRY(BufferedPaintInit)
    QL_OS_ENTRY(BeginBufferedPaint)
    QL_OS_ENTRY(EndBufferedPaint)
    // User32.dll
    QL_OS_ENTRY(SetProcessDPIAware)
    QL_OS_ENTRY(GetLayeredWindowAttributes)
    QL_OS_ENTRY(SetLayeredWindowAttributes)
    QL_OS_ENTRY(PrintWindow)
    QL_OS_ENTRY(IsHungAppWindow)
    // Imm32.dll
    QL_OS_ENTRY(ImmAssociateContext)
    QL_OS_ENTRY(ImmCreateContext)
    QL_OS_ENTRY(ImmDestroyContext)
    QL_OS_ENTRY(ImmGetContext)
    QL_OS_ENTRY(ImmGetConversionStatus)
    QL_OS_ENTRY(ImmGetDefaultIMEWnd)
    QL_OS_ENTRY(ImmGetOpenStatus)
    QL_OS_ENTRY(ImmReleaseContext)
    QL_OS_ENTRY(ImmSetCompositionFontW)
    QL_OS_ENTRY(ImmGetCompositionStringW)
    QL_OS_ENTRY(ImmGetCompositionFontW)
    QL_OS_ENTRY(ImmSetCompositionWindow)
    QL_OS_ENTRY(ImmSetConversionStatus)
    QL_OS_ENTRY(ImmSetOpenStatus)
    QL_OS_ENTRY(ImmDisableTextFrameService)
    QL_OS_ENTRY(ImmNotifyIME)
    QL_OS_ENTRY(ImmGetCompositionStringA)
    QL_OS_ENTRY(ImmSetCandidateWindow)
#undef QL_OS_ENTRY

    // One row of an entry-point table: the exported name, the oldest Windows
    // version at which it is looked up, and where the address goes.
    struct EntryPoint {
        const char* name;
        int minVersion;
        void (*store)(FARPROC address);
    };

    // Loads `dll` and resolves the rows whose version `version` reaches, in
    // order. A library that does not load, or a name it does not export, is
    // reported on `err` and leaves its pointers null. The library stays loaded.
    static void loadEntryPoints(const char* dll, const EntryPoint* rows, size_t count, int version, std::ostream& err);

    // Clears every entry point, then resolves the four tables (Kernel32,
    // UxTheme, User32, Imm32, in that order) each when `version` reaches the
    // table's own version. OS::initialize calls it with WIN32_VERSION.
    static void resolveEntryPoints(int version, std::ostream& err);

    // ---- String bridge (text is UTF-8) -------------------------------------------
    // Malformed input never empties a text: each bad sequence becomes U+FFFD.

    // UTF-16 of the text; with `terminate`, one 0 unit is appended and counted.
    static std::wstring toWide(std::string_view text, bool terminate = false);
    // UTF-16 of the text for a call that wants a zero-terminated string: pass
    // .c_str() of the result (it lives until the end of the full expression).
    static std::wstring toWidez(std::string_view text);
    // As above; the code page is ignored (the text is always UTF-8).
    static std::wstring toWideCp(UINT codePage, std::string_view text, bool terminate = false);
    static std::wstring toWidezCp(UINT codePage, std::string_view text);

    // UTF-8 of `length` units at `units`; -1 reads up to the first 0 unit.
    // A null pointer or a length of 0 gives the empty text.
    static std::string fromWide(const wchar_t* units, int length = -1);
    static std::string fromWideCp(const wchar_t* units, int length, UINT codePage);

    // The system's text for an error code (FormatMessage) in `language` (0 lets
    // the system choose), as the system writes it, line end included; empty
    // when the system has no text for the code.
    static std::wstring systemMessage(DWORD error, DWORD language);

    // Bytes in a code page to UTF-16 / UTF-8. For fromMultiByte a length of
    // -1 reads up to the first 0 byte. A failed conversion gives the empty result.
    static std::wstring decodeMultiByte(UINT codePage, const char* bytes, int length);
    static std::string fromMultiByte(UINT codePage, const char* bytes, int length = -1);
    static std::string fromMultiByteAlias(UINT codePage, const char* bytes, int length = -1);

    // UTF-8 to bytes in a code page (no terminator). Pure ASCII comes back
    // unchanged; a failed conversion gives the empty result.
    static std::string toMultiByte(std::string_view text, UINT codePage);
    // UTF-8 to the ANSI code page; .c_str() of the result is zero-terminated.
    // Raises IllegalArgumentException when the text cannot be converted.
    static std::string toAnsiz(std::string_view text);

    // n units, all 0.
    static std::wstring newWideBuffer(size_t n);

    // ---- Other operations -----------------------------------------------------
    // GetProfileStringW into a buffer of `size` units; the text goes to `out`.
    static int getProfileString(std::string_view app, std::string_view key, std::string_view defaultText,
                                std::string& out, int size);
    static int getWindowText(HWND hwnd, wchar_t* buffer, int count);
    // The module handle for a thread-local hook: none.
    static HINSTANCE getLibraryHandle() { return nullptr; }

    // Calls entry `index` of a COM object's method table, the interface
    // pointer first, and returns the callee's result unchanged.
    static int callVtable0(int index, void* iface);
    static int callVtable1(int index, void* iface, intptr_t a);
    static int callVtable2(int index, void* iface, intptr_t a, intptr_t b);
    static int callVtable3(int index, void* iface, intptr_t a, intptr_t b, intptr_t c);
    static int callVtable4(int index, void* iface, intptr_t a, intptr_t b, intptr_t c, intptr_t d);

    // Message-parameter helpers. They read the low 32 bits of a WPARAM,
    // LPARAM or LRESULT, as the message definitions do.
    static constexpr int getLowWord(intptr_t v) { return static_cast<int>(v & 0xFFFF); }
    static constexpr int getHighWord(intptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
    static constexpr int getSignedLowWord(intptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
    static constexpr int getSignedHighWord(intptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
    static constexpr int getWheelDelta(WPARAM wParam) { return getSignedHighWord(static_cast<intptr_t>(wParam)); }
    static constexpr int makeLong(int low, int high) {
        return static_cast<int>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF));
    }
    // Like MAKEWPARAM / MAKELPARAM / MAKELRESULT: the 32-bit value, zero-extended.
    static constexpr WPARAM makeWParam(int low, int high) { return static_cast<uint32_t>(makeLong(low, high)); }
    static constexpr LPARAM makeLParam(int low, int high) {
        return static_cast<LPARAM>(static_cast<uint32_t>(makeLong(low, high)));
    }
    static constexpr LRESULT makeLResult(int low, int high) {
        return static_cast<LRESULT>(static_cast<uint32_t>(makeLong(low, high)));
    }
    static constexpr int getPrimaryLangId(int langId) { return langId & 0x3FF; }
    static void unpackPoint(POINT& point, LPARAM lParam) {
        point.x = getSignedLowWord(lParam);
        point.y = getSignedHighWord(lParam);
    }
    // TVM_GETITEMRECT: the item handle goes into the rectangle itself.
    static bool getTreeItemRect(HWND tree, HTREEITEM item, RECT* rect, bool textOnly);
};

}  // namespace kit::internal::win32
