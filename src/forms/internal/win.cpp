/*
 * Converts between the library's UTF-8 text and the system's wide and ANSI text around each
 * wrapped call. Text arguments become std::wstring locals that live through the system call, and
 * wide results come back through fromUtf16, bounded by a unit count where the system reports one.
 * The ANSI conversions go through UTF-16 and use WideCharToMultiByte twice, first for the size,
 * then to fill. peekMessage and dispatchPeeked pair up so that a message is taken and dispatched
 * with the same character set, and unitsBeforeCut keeps cut buffers from ending in half a
 * surrogate pair.
 */
#include "forms/internal/win.h"

#include <vector>

namespace forms::internal::utf {

std::wstring wide(std::string_view text) {
    std::u16string u = toUtf16(text);
    // wchar_t is 16 bits on Windows, so the units copy over one to one.
    return std::wstring(u.begin(), u.end());
}

std::string fromWide(const wchar_t* text) {
    if (!text) return {};
    return fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), ::wcslen(text)));
}

static std::string fromWide(const wchar_t* text, size_t n) {
    return fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), n));
}

size_t unitsBeforeCut(const wchar_t* text, size_t n) {
    // Example: with n 3 and unit 2 in the high-surrogate range D800 to DBFF, the result is 2, so
    // half a pair is not kept.
    return n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF ? n - 1 : n;
}

std::string utf8ToAnsiz(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    // Text whose bytes are all below 0x80 is returned as it is, without a system call.
    if (ascii) return text;
    std::wstring w = wide(text);  // c_str() supplies the terminating zero
    // Length -1 makes the system count the terminating zero, so n includes it: a text of 5 ANSI
    // bytes gives n 6, and the resize below keeps 5.
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

std::string wideToAnsi(const wchar_t* text, int units) {
    if (!text || units <= 0) return {};
    // The terminator is among the units, so n counts it and the resize drops it: units 4 for "abc"
    // and its zero give "abc".
    int n = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    n = WideCharToMultiByte(CP_ACP, 0, text, units, out.data(), n, nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

std::string ansizToUtf8(const char* text) {
    if (!text) return {};
    // The length includes the terminator, so it is converted too and r counts it; r - 1 leaves it
    // out.
    int n = static_cast<int>(::strlen(text)) + 1;
    std::vector<wchar_t> buf(static_cast<size_t>(n));
    int r = MultiByteToWideChar(CP_ACP, 0, text, n, buf.data(), n);
    if (r <= 0) return {};
    return fromWide(buf.data(), static_cast<size_t>(r - 1));
}

std::string widezToUtf8(const wchar_t* text) { return fromWide(text); }

HWND createWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowExW(exStyle, wide(className).c_str(), wide(windowName).c_str(), style, x, y, width, height,
                           parent, menu, instance, param);
}

std::string getWindowText(HWND w) {
    int n = GetWindowTextLengthW(w);
    if (n <= 0) return {};
    std::vector<wchar_t> buf(static_cast<size_t>(n) + 1);
    int got = GetWindowTextW(w, buf.data(), n + 1);
    // got, not n, bounds the text, since the length reported before may exceed what is copied.
    return fromWide(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

bool setWindowText(HWND w, const std::string& text) { return SetWindowTextW(w, wide(text).c_str()) != 0; }

std::string getSelectedText(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start == end) return {};
    auto n = static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    if (n == 0) return {};
    std::vector<wchar_t> buf(n + 1);
    auto got = static_cast<size_t>(SendMessageW(edit, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(buf.data())));
    if (got == 0) return {};
    // Positions index the wide buffer directly; the end is clamped to the units read, so the slice
    // never passes them.
    if (start > end) std::swap(start, end);
    if (end > got) end = static_cast<DWORD>(got);
    if (start >= end) return {};
    return fromWide(buf.data() + start, end - start);
}

LRESULT sendMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return SendMessageW(w, msg, wp, lp); }

LRESULT sendMessageText(HWND w, UINT msg, WPARAM wp, const std::string& text) {
    std::wstring t = wide(text);
    // t lives until SendMessageW returns, which keeps the pointer in lParam valid for the call.
    return SendMessageW(w, msg, wp, reinterpret_cast<LPARAM>(t.c_str()));
}

LRESULT callWindowProc(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    return CallWindowProcW(proc, w, msg, wp, lp);
}
LRESULT defWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }
LRESULT defDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcW(w, msg, wp, lp); }
LRESULT defMdiChildProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefMDIChildProcW(w, msg, wp, lp); }
LRESULT defFrameProc(HWND w, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
    return DefFrameProcW(w, client, msg, wp, lp);
}
LRESULT dispatchMessage(const MSG* m) { return DispatchMessageW(m); }
bool isDialogMessage(HWND w, MSG* m) { return IsDialogMessageW(w, m) != 0; }

bool setMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOW* info) {
    return SetMenuItemInfoW(menu, item, byPosition, info) != 0;
}
bool insertMenuItem(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOW* info) {
    return InsertMenuItemW(menu, item, byPosition, info) != 0;
}

ATOM registerClass(ClassRecord& record) {
    std::wstring name = wide(record.className);
    WNDCLASSW wc = record.wc;
    // The name points into the local string, valid for the RegisterClassW call; record.wc keeps
    // its own lpszClassName.
    wc.lpszClassName = name.c_str();
    return RegisterClassW(&wc);
}

bool getClassInfo(HINSTANCE instance, const std::string& className, ClassRecord& record) {
    record.className = className;
    std::wstring name = wide(className);
    bool ok = GetClassInfoW(instance, name.c_str(), &record.wc) != 0;
    record.wc.lpszClassName = nullptr;  // the name lives in the record's text
    return ok;
}

UINT registerClipboardFormat(const std::string& name) { return RegisterClipboardFormatW(wide(name).c_str()); }

std::string getClipboardFormatName(UINT format) {
    constexpr int Units = 64;
    wchar_t buf[Units];
    int n = GetClipboardFormatNameW(format, buf, Units);
    if (n <= 0) return {};
    auto kept = static_cast<size_t>(n);
    // Only a 63-unit result, the most the 64-unit buffer holds besides its zero, can have been
    // cut; then a trailing high surrogate is dropped.
    if (n == Units - 1) kept = unitsBeforeCut(buf, kept);  // a longer name was cut to fit
    return fromWide(buf, kept);
}

int drawTextEx(HDC dc, const std::string& text, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
    std::wstring t = wide(text);  // always zero-terminated, also for one unit
    return DrawTextExW(dc, t.data(), static_cast<int>(t.size()), rect, format, params);
}

bool peekMessage(MSG* m, HWND w, UINT first, UINT last, UINT remove) {
    // The first peek never removes: it only shows which window the message is for, to choose the
    // wide or narrow call.
    if (!PeekMessageW(m, w, first, last, PM_NOREMOVE)) return false;
    if (m->hwnd && IsWindowUnicode(m->hwnd)) {
        if (remove == PM_NOREMOVE) return true;
        return PeekMessageW(m, w, first, last, remove) != 0;
    }
    // A narrow peek for an ANSI window or a thread message, with the caller's flag.
    return PeekMessageA(m, w, first, last, remove) != 0;
}

LRESULT dispatchPeeked(const MSG* m) {
    // A non-Unicode window gets the narrow dispatch, matching the narrow peek.
    if (m->hwnd && !IsWindowUnicode(m->hwnd)) return DispatchMessageA(m);
    return DispatchMessageW(m);
}

std::string regQueryString(HKEY key, const std::string& valueName, DWORD* type) {
    DWORD local = 0;
    if (!type) type = &local;
    std::wstring name = wide(valueName);
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (size == 0 || (*type != REG_SZ && *type != REG_EXPAND_SZ)) return {};
    // One spare unit: a stored value need not end in a zero.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, L'\0');
    // All but the last unit are offered to the system, so a zero stays after the value: size 10
    // gives 7 units and 12 bytes offered.
    DWORD bytes = static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(key, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(buf.data()), &bytes) !=
        ERROR_SUCCESS)
        return {};
    size_t units = bytes / sizeof(wchar_t);
    size_t n = 0;
    while (n < units && buf[n]) ++n;
    return fromWide(buf.data(), n);
}

HFONT createFont(FontRecord& record) {
    std::wstring face = wide(record.faceName);
    size_t cap = sizeof(record.lf.lfFaceName) / sizeof(record.lf.lfFaceName[0]);
    // The face name array holds 32 units; a name of 32 or more is cut to 31, or to 30 when the
    // 31st unit is a high surrogate, leaving room for the zero.
    if (face.size() >= cap) face.resize(unitsBeforeCut(face.data(), cap - 1));
    std::copy(face.begin(), face.end(), record.lf.lfFaceName);
    record.lf.lfFaceName[face.size()] = L'\0';
    return CreateFontIndirectW(&record.lf);
}

int getFont(HFONT font, FontRecord& record) {
    int n = GetObjectW(font, sizeof(LOGFONTW), &record.lf);
    // GetObjectW gives the bytes written; anything short of a full LOGFONTW gives 0.
    if (n != static_cast<int>(sizeof(LOGFONTW))) return 0;
    size_t cap = sizeof(record.lf.lfFaceName) / sizeof(record.lf.lfFaceName[0]);
    size_t len = 0;
    while (len < cap && record.lf.lfFaceName[len]) ++len;
    record.faceName = fromWide(record.lf.lfFaceName, len);
    return n;
}

}  // namespace forms::internal::utf
