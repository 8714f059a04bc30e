/*
 * Works out which Windows is running and loads the optional system entry points into OS's function
 * pointers, taking them row by row from one table per library; each row pairs an export name with
 * the lowest OS version that gets it. OS::initialize runs initializeOnce a single time: it sets
 * the platform flags and version numbers, then resolveEntryPoints clears every pointer before
 * loading, so any pointer may stay null and must be tested before it is called. The same pass
 * settles the comctl32 and Shell32 versions, which later checks read. The rest bridges UTF-8 text
 * to UTF-16 and code pages, sizes version-dependent structures, and calls interface methods by
 * vtable slot.
 */
#include "kit/internal/win32/OS.h"

#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>
#include <iostream>
#include <mutex>
#include <ostream>

#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Utf16.h"
#include "kit/kithelper/exceptions.h"

namespace kit::internal::win32 {

namespace {

// The table stores each address with its real signature, so this cast is the only place the type
// changes.
template <typename Fn>
Fn entryCast(FARPROC p) {
    // Through void* so that the compiler does not warn about an incompatible
    // function type: the table stores each address with its real signature.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
}

// One EntryPoint: the export name as text, the packed minimum version, and a captureless lambda
// that stores a FARPROC into the OS pointer of the same name, cast by decltype to that pointer's
// own type; a name with no OS pointer does not compile.
#define ROW(fn, major, minor)                                                                          \
    {                                                                                                  \
#fn, OS::makeVersion(major, minor), [](FARPROC p) { OS::fn = entryCast<decltype(OS::fn)>(p); } \
    }

// A row is skipped when the running version is below its minimum: on 5.0, CreateActCtxW (5.1) is
// never looked up and stays null.
const OS::EntryPoint kKernel32[] = {
    ROW(CreateActCtxW, 5, 1),
    ROW(ActivateActCtx, 5, 1),
    ROW(GetSystemDefaultUILanguage, 5, 0),
    ROW(EnumSystemLanguageGroupsW, 4, 0),
    ROW(EnumSystemLanguageGroupsA, 4, 0),
    ROW(EnumSystemLocalesW, 4, 0),
    ROW(EnumSystemLocalesA, 4, 0),
};

const OS::EntryPoint kUxTheme[] = {
    ROW(IsAppThemed, 5, 1),
    ROW(DrawThemeBackground, 5, 1),
    ROW(DrawThemeEdge, 5, 1),
    ROW(DrawThemeIcon, 5, 1),
    ROW(DrawThemeParentBackground, 5, 1),
    ROW(DrawThemeText, 5, 1),
    ROW(OpenThemeData, 5, 1),
    ROW(CloseThemeData, 5, 1),
    ROW(GetThemeTextExtent, 5, 1),
    ROW(SetWindowTheme, 5, 1),
    ROW(BufferedPaintUnInit, 6, 0),
    ROW(BufferedPaintInit, 6, 0),
    ROW(BeginBufferedPaint, 6, 0),
    ROW(EndBufferedPaint, 6, 0),
};

// Loaded from 5.0 on; SetProcessDPIAware additionally needs 6.0.
const OS::EntryPoint kUser32[] = {
    ROW(SetProcessDPIAware, 6, 0),
    ROW(GetLayeredWindowAttributes, 5, 1),
    ROW(SetLayeredWindowAttributes, 5, 0),
    ROW(PrintWindow, 5, 0),
    ROW(IsHungAppWindow, 5, 0),
};

// Imm32 is loaded from 4.0 on, but every one of its rows needs 5.1, so below that all of these
// stay null.
const OS::EntryPoint kImm32[] = {
    ROW(ImmAssociateContext, 5, 1),        ROW(ImmCreateContext, 5, 1),
    ROW(ImmDestroyContext, 5, 1),          ROW(ImmGetContext, 5, 1),
    ROW(ImmGetConversionStatus, 5, 1),     ROW(ImmGetDefaultIMEWnd, 5, 1),
    ROW(ImmGetOpenStatus, 5, 1),           ROW(ImmReleaseContext, 5, 1),
    ROW(ImmSetCompositionFontW, 5, 1),     ROW(ImmGetCompositionStringW, 5, 1),
    ROW(ImmGetCompositionFontW, 5, 1),     ROW(ImmSetCompositionWindow, 5, 1),
    ROW(ImmSetConversionStatus, 5, 1),     ROW(ImmSetOpenStatus, 5, 1),
    ROW(ImmDisableTextFrameService, 5, 1), ROW(ImmNotifyIME, 5, 1),
    ROW(ImmGetCompositionStringA, 5, 1),   ROW(ImmSetCandidateWindow, 5, 1),
};

#undef ROW

// Array length at compile time, passed to loadEntryPoints as the row count.
template <size_t N>
constexpr size_t countOf(const OS::EntryPoint (&)[N]) {
    return N;
}

// Every pointer back to null, through the same rows that set them, so a
// pointer cannot be added to a table and forgotten here.
template <size_t N>
void clearRows(const OS::EntryPoint (&rows)[N]) {
    for (const OS::EntryPoint& row : rows) row.store(nullptr);
}

// Runs first in resolveEntryPoints, so a later resolution for a lower version cannot keep pointers
// that an earlier one stored.
void clearEntryPoints() {
    clearRows(kKernel32);
    clearRows(kUxTheme);
    clearRows(kUser32);
    clearRows(kImm32);
}

// Asks a system library for its version through DllGetVersion. Libraries
// that cannot be asked count as 4.0.
void readDllVersion(const wchar_t* dll, int& major, int& minor) {
    DLLVERSIONINFO info{};
    info.cbSize = sizeof(info);
    // The 4.0 default survives when the library does not load or has no DllGetVersion export.
    info.dwMajorVersion = 4;
    info.dwMinorVersion = 0;
    if (HMODULE lib = LoadLibraryW(dll)) {
        auto get = entryCast<DLLGETVERSIONPROC>(GetProcAddress(lib, "DllGetVersion"));
        if (get) get(&info);
        // The numbers are already copied into info, so the library is freed at once.
        FreeLibrary(lib);
    }
    major = static_cast<int>(info.dwMajorVersion);
    minor = static_cast<int>(info.dwMinorVersion);
}

// The version of the side-by-side assembly that supplies `dll` to this
// process (from its manifest), or false when the DLL is not redirected.
// Wine's comctl32 answers DllGetVersion with 5.81 even when the manifest has
// brought in the common controls 6 assembly and its behaviour; the assembly's
// own version is the truthful answer there.
bool readAssemblyVersion(const wchar_t* dll, int& major, int& minor) {
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof(data);
    // A null context searches the active one; failure means no manifest redirects this DLL. The
    // flag makes the call hand back a context reference, which is released at the end.
    if (!FindActCtxSectionStringW(FIND_ACTCTX_SECTION_KEY_RETURN_HACTCTX, nullptr,
                                  ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, dll, &data))
        return false;
    bool found = false;
    ACTIVATION_CONTEXT_QUERY_INDEX index{data.ulAssemblyRosterIndex, 0};
    SIZE_T needed = 0;
    // Size query only: with no buffer the call just reports the bytes needed, and its result is
    // ignored.
    QueryActCtxW(0, data.hActCtx, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
    // A need below the fixed record size means there is nothing readable, and found stays false.
    if (needed >= sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) {
        std::vector<unsigned char> buffer(needed);
        auto* info = reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
        if (QueryActCtxW(0, data.hActCtx, &index, AssemblyDetailedInformationInActivationContext, info, needed,
                         &needed) &&
            info->lpAssemblyEncodedAssemblyIdentity) {
            // The identity reads name,attribute="value",...,version="6.0.2600.2982".
            const std::wstring identity(info->lpAssemblyEncodedAssemblyIdentity,
                                        info->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
            const size_t at = identity.find(L"version=\"");
            if (at != std::wstring::npos) {
                unsigned a = 0, b = 0;
                // Skips the nine characters of version=" and needs both leading numbers:
                // "6.0.2600.2982" gives 6 and 0.
                if (swscanf(identity.c_str() + at + 9, L"%u.%u", &a, &b) == 2) {
                    major = static_cast<int>(a);
                    minor = static_cast<int>(b);
                    found = true;
                }
            }
        }
    }
    if (data.hActCtx) ReleaseActCtx(data.hActCtx);
    return found;
}

void initializeOnce() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // A failure here is taken to mean there is no Unicode API: the user sees a message box and the
    // process exits with -1.
    if (!GetVersionExW(&info)) {
        MessageBoxA(nullptr, "KIT Unicode version applications can't run in a non-Unicode platform !", "Error",
                    MB_ICONERROR);
        std::exit(-1);
    }
    OS::IsWin32s = info.dwPlatformId == VER_PLATFORM_WIN32s;
    OS::IsWin95 = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    OS::IsWinNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    OS::WIN32_MAJOR = static_cast<int>(info.dwMajorVersion);
    OS::WIN32_MINOR = static_cast<int>(info.dwMinorVersion);
    // One packed number that every later version check compares against.
    OS::WIN32_VERSION = OS::makeVersion(OS::WIN32_MAJOR, OS::WIN32_MINOR);

    // Must come before the checks below, which test pointers such as SetProcessDPIAware and
    // ImmDisableTextFrameService.
    OS::resolveEntryPoints(OS::WIN32_VERSION, std::cerr);

    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && OS::SetProcessDPIAware) OS::SetProcessDPIAware();

    // True when the system reports either double-byte character support or an enabled input
    // method.
    OS::IsDBLocale = GetSystemMetrics(SM_DBCSENABLED) != 0 || GetSystemMetrics(SM_IMMENABLED) != 0;

    // The text frame service of Korean Windows XP before SP2 breaks the
    // input method's composition window.
    if (OS::WIN32_VERSION == OS::makeVersion(5, 1) && OS::GetSystemDefaultUILanguage &&
        OS::getPrimaryLangId(OS::GetSystemDefaultUILanguage()) == LANG_KOREAN) {
        OSVERSIONINFOEXW ex{};
        ex.dwOSVersionInfoSize = sizeof(ex);
        // The size field set to the extended record makes GetVersionExW fill it, which supplies
        // the service pack number.
        if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)) && ex.wServicePackMajor < 2 &&
            OS::ImmDisableTextFrameService)
            OS::ImmDisableTextFrameService(0);
    }

    readDllVersion(L"comctl32.dll", OS::COMCTL32_MAJOR, OS::COMCTL32_MINOR);
    int sxsMajor = 0, sxsMinor = 0;
    // The assembly version wins only when it is higher: DllGetVersion 5.81 with a 6.0 assembly
    // gives 6.0, while a lower assembly version leaves 5.81.
    if (readAssemblyVersion(L"comctl32.dll", sxsMajor, sxsMinor) &&
        OS::makeVersion(sxsMajor, sxsMinor) > OS::makeVersion(OS::COMCTL32_MAJOR, OS::COMCTL32_MINOR)) {
        OS::COMCTL32_MAJOR = sxsMajor;
        OS::COMCTL32_MINOR = sxsMinor;
    }
    OS::COMCTL32_VERSION = OS::makeVersion(OS::COMCTL32_MAJOR, OS::COMCTL32_MINOR);
    readDllVersion(L"Shell32.dll", OS::SHELL32_MAJOR, OS::SHELL32_MINOR);
    OS::SHELL32_VERSION = OS::makeVersion(OS::SHELL32_MAJOR, OS::SHELL32_MINOR);
}

}  // namespace

// call_once makes concurrent first callers wait for the one run; if initializeOnce throws, the
// flag stays unset and the next call tries again.
void OS::initialize() {
    static std::once_flag once;
    std::call_once(once, initializeOnce);
}

void OS::loadEntryPoints(const char* dll, const EntryPoint* rows, size_t count, int version, std::ostream& err) {
    // The library is never freed, so the addresses stored from it stay valid for the life of the
    // process.
    HMODULE lib = LoadLibraryW(toWidez(dll).c_str());
    // The pointers of this table were already cleared, so a library that fails to load leaves them
    // all null.
    if (!lib) {
        err << "Could not load the library " << dll << std::endl;
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const EntryPoint& row = rows[i];
        // A row above the running version is skipped silently; a row whose symbol is missing is
        // reported, and loading goes on with the next row.
        if (version < row.minVersion) continue;
        FARPROC address = GetProcAddress(lib, row.name);
        if (!address) {
            err << dll << ": Symbol '" << row.name << "' not found" << std::endl;
            continue;
        }
        row.store(address);
    }
}

// Each library also has a floor of its own: below 5.0 only Imm32 is tried, and UxTheme is loaded
// only from 5.1.
void OS::resolveEntryPoints(int version, std::ostream& err) {
    clearEntryPoints();
    if (version >= makeVersion(5, 0)) loadEntryPoints("Kernel32.dll", kKernel32, countOf(kKernel32), version, err);
    if (version >= makeVersion(5, 1)) loadEntryPoints("UxTheme.dll", kUxTheme, countOf(kUxTheme), version, err);
    if (version >= makeVersion(5, 0)) loadEntryPoints("User32.dll", kUser32, countOf(kUser32), version, err);
    if (version >= makeVersion(4, 0)) loadEntryPoints("Imm32.dll", kImm32, countOf(kImm32), version, err);
}

// The older layouts end where the newer fields begin.
void OS::setMenuItemText(MENUITEMINFOW& info, wchar_t* text) {
    // Rebuilt in declaration order: the text pointer sits between the item
    // data and the text length.
    info = MENUITEMINFOW{info.cbSize,      info.fMask,         info.fType,      info.fState, info.wID, info.hSubMenu,
                         info.hbmpChecked, info.hbmpUnchecked, info.dwItemData, text,        info.cch, info.hbmpItem};
}

// The value to put in cbSize: before 5.0 the record stops short of hbmpItem, so older systems are
// given the layout they know.
int OS::getMenuItemInfoSize() {
    return static_cast<int>(WIN32_VERSION >= makeVersion(5, 0) ? sizeof(MENUITEMINFOW)
                                                               : offsetof(MENUITEMINFOW, hbmpItem));
}

int OS::getNmlvCustomDrawSize() {
    return static_cast<int>(WIN32_VERSION >= makeVersion(5, 1) ? sizeof(NMLVCUSTOMDRAW)
                                                               : offsetof(NMLVCUSTOMDRAW, dwItemType));
}

// On 5.0 the size is the header plus an LVITEMW cut at iGroupId; from 5.1 it runs on to piColFmt,
// taking in the group and column fields.
int OS::getNmlvDispInfoSize() {
    // The record is a header followed by an LVITEMW; Windows 5.1 added the
    // group and column fields of the item, up to (not including) piColFmt.
    const size_t item = offsetof(NMLVDISPINFOW, item);
    return static_cast<int>(WIN32_VERSION >= makeVersion(5, 1) ? item + offsetof(LVITEMW, piColFmt)
                                                               : item + offsetof(LVITEMW, iGroupId));
}

// Before 5.1 the record ends where lpReserved begins.
int OS::getToolInfoSize() {
    return static_cast<int>(WIN32_VERSION >= makeVersion(5, 1) ? sizeof(TOOLINFOW) : offsetof(TOOLINFOW, lpReserved));
}

// ---- String bridge ------------------------------------------------------------

std::wstring OS::toWide(std::string_view text, bool terminate) {
    std::wstring units = utf16::fromUtf8<wchar_t>(text);
    // The terminator becomes part of the string itself, so size() counts it.
    if (terminate) units.push_back(L'\0');
    return units;
}

std::wstring OS::toWidez(std::string_view text) { return utf16::fromUtf8<wchar_t>(text); }

// The code page is ignored: the text is always read as UTF-8, as in toWide.
std::wstring OS::toWideCp(UINT, std::string_view text, bool terminate) { return toWide(text, terminate); }

std::wstring OS::toWidezCp(UINT, std::string_view text) { return toWidez(text); }

std::string OS::fromWide(const wchar_t* units, int length) {
    // A null pointer or a zero length gives an empty string; a negative length measures up to the
    // terminator.
    if (!units || length == 0) return {};
    const size_t count = length < 0 ? std::wcslen(units) : static_cast<size_t>(length);
    return utf16::toUtf8(units, count);
}

std::string OS::fromWideCp(const wchar_t* units, int length, UINT) { return fromWide(units, length); }

std::wstring OS::systemMessage(DWORD error, DWORD language) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument carries the address of the pointer,
    // and the system writes the new block's address into it.
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The system allocated the buffer: it goes back to the system on every path.
    const UniqueLocal owned(buffer);
    if (n == 0 || !buffer) return {};
    return std::wstring(buffer, n);
}

std::wstring OS::decodeMultiByte(UINT codePage, const char* bytes, int length) {
    if (!bytes || length <= 0) return {};
    // Two passes: the first with no buffer reports the count needed, and the second fills it; a
    // count that differs gives an empty string.
    const int count = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    if (count <= 0) return {};
    std::wstring units(static_cast<size_t>(count), L'\0');
    if (MultiByteToWideChar(codePage, 0, bytes, length, units.data(), count) != count) return {};
    return units;
}

std::string OS::fromMultiByte(UINT codePage, const char* bytes, int length) {
    if (!bytes) return {};
    // A negative length measures the bytes up to their terminator.
    if (length < 0) length = static_cast<int>(std::strlen(bytes));
    if (length == 0) return {};
    std::wstring units = decodeMultiByte(codePage, bytes, length);
    return utf16::toUtf8(units.data(), units.size());
}

std::string OS::fromMultiByteAlias(UINT codePage, const char* bytes, int length) {
    return fromMultiByte(codePage, bytes, length);
}

namespace {

// UTF-16 to a code page; empty when the system cannot convert.
std::string encodeMultiByte(UINT codePage, const std::wstring& units) {
    if (units.empty()) return {};
    const int wlen = static_cast<int>(units.size());
    const int count = WideCharToMultiByte(codePage, 0, units.data(), wlen, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return {};
    std::string bytes(static_cast<size_t>(count), '\0');
    if (WideCharToMultiByte(codePage, 0, units.data(), wlen, bytes.data(), count, nullptr, nullptr) != count) return {};
    return bytes;
}

}  // namespace

std::string OS::toMultiByte(std::string_view text, UINT codePage) {
    // Pure ASCII text is returned as given, without any conversion.
    if (utf16::isAscii(text)) return std::string(text);
    return encodeMultiByte(codePage, toWide(text));
}

std::string OS::toAnsiz(std::string_view text) {
    if (utf16::isAscii(text)) return std::string(text);
    std::string bytes = encodeMultiByte(CP_ACP, toWide(text));
    // Unlike toMultiByte, which answers empty, a failed conversion throws; empty text is ASCII, so
    // it never reaches this point.
    if (bytes.empty()) throw kithelper::IllegalArgumentException("text cannot be converted to the ANSI code page");
    return bytes;
}

std::wstring OS::newWideBuffer(size_t n) { return std::wstring(n, L'\0'); }

// ---- Other operations ---------------------------------------------------------

int OS::getProfileString(std::string_view app, std::string_view key, std::string_view defaultText, std::string& out,
                         int size) {
    // A size of zero or less copies nothing and clears out.
    if (size <= 0) {
        out.clear();
        return 0;
    }
    std::wstring buffer = newWideBuffer(static_cast<size_t>(size));
    const DWORD copied = GetProfileStringW(toWidez(app).c_str(), toWidez(key).c_str(), toWidez(defaultText).c_str(),
                                           buffer.data(), static_cast<DWORD>(size));
    // Reads up to the first terminator, so out holds only the first string of what was copied.
    out = fromWide(buffer.c_str(), -1);
    return static_cast<int>(copied);
}

int OS::getWindowText(HWND hwnd, wchar_t* buffer, int count) { return GetWindowTextW(hwnd, buffer, count); }

namespace {

template <typename... Args>
int callSlot(int index, void* iface, Args... args) {
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
    // The first word of a COM object points at its table of methods; the slot must match the
    // interface's method order (slot 2 is Release for any IUnknown).
    void** vtable = *static_cast<void***>(iface);
    // The interface pointer goes first as the hidden this argument, and the HRESULT comes back as
    // an int.
    return static_cast<int>(reinterpret_cast<Method>(vtable[index])(iface, args...));
}

}  // namespace

int OS::callVtable0(int index, void* iface) { return callSlot(index, iface); }
int OS::callVtable1(int index, void* iface, intptr_t a) { return callSlot(index, iface, a); }
int OS::callVtable2(int index, void* iface, intptr_t a, intptr_t b) { return callSlot(index, iface, a, b); }
int OS::callVtable3(int index, void* iface, intptr_t a, intptr_t b, intptr_t c) {
    return callSlot(index, iface, a, b, c);
}
int OS::callVtable4(int index, void* iface, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return callSlot(index, iface, a, b, c, d);
}

bool OS::getTreeItemRect(HWND tree, HTREEITEM item, RECT* rect, bool textOnly) {
    // The handle is pointer-sized: it covers the rectangle's first fields, as
    // the message expects.
    static_assert(sizeof(HTREEITEM) <= sizeof(RECT));
    // On input the message reads the item handle from the rectangle's memory, and on return it
    // writes the rectangle over it; wParam 1 asks for the text area only.
    std::memcpy(rect, &item, sizeof(item));
    return SendMessageW(tree, TVM_GETITEMRECT, textOnly ? 1 : 0, reinterpret_cast<LPARAM>(rect)) != 0;
}

}  // namespace kit::internal::win32
