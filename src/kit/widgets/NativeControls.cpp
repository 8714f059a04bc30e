/*
 * Helpers for the controls that wrap system window classes: finding a class's window procedure,
 * copying a system class into the program's module, testing for visual styles, measuring text in a
 * control's font, reading window text as UTF-8 and writing style words. FontDC pairs a window DC
 * with the control's font, and measureText and fontMetrics build on it.
 */
#include "kit/widgets/NativeControls.h"

#include <vector>

#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"

namespace kit::widgets::controls {

using internal::win32::OS;

WNDPROC systemClassProc(const wchar_t* name, DWORD icc) {
    // An `icc` of 0 skips common-controls initialisation, for classes that are registered without
    // it.
    if (icc != 0) {
        INITCOMMONCONTROLSEX init{};
        init.dwSize = sizeof(init);
        init.dwICC = icc;
        InitCommonControlsEx(&init);
    }
    WNDCLASSW info{};
    // A null instance makes GetClassInfoW look among the system classes, so a missing class gives
    // null rather than a failure.
    return GetClassInfoW(nullptr, name, &info) ? info.lpfnWndProc : nullptr;
}

WNDPROC moduleClassProc(const wchar_t* name, DWORD icc) {
    if (!systemClassProc(name, icc)) return nullptr;
    WNDCLASSW info{};
    GetClassInfoW(nullptr, name, &info);
    const WNDPROC proc = info.lpfnWndProc;
    const std::wstring className(name);
    info.hInstance = GetModuleHandleW(nullptr);
    // Clearing CS_GLOBALCLASS makes the copy local to this module, and CS_DBLCLKS makes it get
    // double-click messages.
    info.style = (info.style & ~CS_GLOBALCLASS) | CS_DBLCLKS;
    info.lpszClassName = className.c_str();
    // Already there (another display made it first): the copy is the same.
    RegisterClassW(&info);
    // The copy keeps the system class's procedure, so callers forward messages to the same
    // procedure for either class.
    return proc;
}

bool isThemed() { return OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed(); }

namespace {
// `hwnd`'s context with its font (WM_GETFONT) selected, when it has one.
class FontDC {
public:
    // dc_ is declared before font_, so the font is selected into a live DC and deselected before
    // the DC is released, because members are destroyed in reverse order.
    explicit FontDC(HWND hwnd)
        : dc_(hwnd), font_(dc_.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0))) {}
    [[nodiscard]] HDC get() const { return dc_.get(); }

private:
    internal::win32::WindowDC dc_;
    internal::win32::Selection font_;
};
}  // namespace

graphics::Point measureText(HWND hwnd, std::wstring_view text, UINT flags, int width) {
    FontDC dc(hwnd);
    // A window with no DC measures as zero by zero.
    if (!dc.get()) return {0, 0};
    // A `width` of 0 or less starts the rectangle empty, so DrawTextW grows it to fit the text
    // without breaking it.
    RECT rect{0, 0, width > 0 ? width : 0, 0};
    std::wstring copy(text);  // DrawTextW may write into an editable buffer
    DrawTextW(dc.get(), copy.data(), static_cast<int>(copy.size()), &rect, DT_CALCRECT | flags);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

TEXTMETRICW fontMetrics(HWND hwnd) {
    FontDC dc(hwnd);
    TEXTMETRICW tm{};
    if (dc.get()) GetTextMetricsW(dc.get(), &tm);
    return tm;
}

std::string windowText(HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    // One extra slot holds the terminator that GetWindowTextW writes.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    int got = GetWindowTextW(hwnd, buffer.data(), length + 1);
    // Only the characters actually copied are converted, which can be fewer than the length that
    // was asked for.
    return OS::fromWide(buffer.data(), got);
}

LONG_PTR windowStyle(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

bool updateWindowStyle(HWND hwnd, LONG_PTR bits) {
    // The whole style word is compared, so equal bits cost no write.
    if (windowStyle(hwnd) == bits) return false;
    SetWindowLongPtrW(hwnd, GWL_STYLE, bits);
    return true;
}

}  // namespace kit::widgets::controls
