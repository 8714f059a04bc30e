#include "kit/widgets/NativeControls.h"

#include <vector>

#include "kit/internal/win32/OS.h"

namespace kit::widgets::controls {

using internal::win32::OS;

WNDPROC systemClassProc(const wchar_t* name, DWORD icc) {
    if (icc != 0) {
        INITCOMMONCONTROLSEX init{};
        init.dwSize = sizeof(init);
        init.dwICC = icc;
        InitCommonControlsEx(&init);
    }
    WNDCLASSW info{};
    return GetClassInfoW(nullptr, name, &info) ? info.lpfnWndProc : nullptr;
}

Result resultOf(LRESULT value) {
    if (value == 0) return OS::ZERO;
    if (value == 1) return OS::ONE;
    return make<LKITRESULT>(value);
}

bool isThemed() { return OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed(); }

namespace {
// A screen device context with `hwnd`'s font selected, given back on every path.
class FontDC {
public:
    explicit FontDC(HWND hwnd) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {
        auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
        if (hdc_ && font) old_ = SelectObject(hdc_, font);
    }
    ~FontDC() {
        if (!hdc_) return;
        if (old_) SelectObject(hdc_, old_);
        ReleaseDC(hwnd_, hdc_);
    }
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    HDC get() const { return hdc_; }

private:
    HWND hwnd_;
    HDC hdc_;
    HGDIOBJ old_ = nullptr;
};
}  // namespace

graphics::Point measureText(HWND hwnd, std::wstring_view text, UINT flags, int width) {
    FontDC dc(hwnd);
    if (!dc.get()) return {0, 0};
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
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    int got = GetWindowTextW(hwnd, buffer.data(), length + 1);
    return OS::fromWide(buffer.data(), got);
}

LONG_PTR windowStyle(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

bool updateWindowStyle(HWND hwnd, LONG_PTR bits) {
    if (windowStyle(hwnd) == bits) return false;
    SetWindowLongPtrW(hwnd, GWL_STYLE, bits);
    return true;
}

}  // namespace kit::widgets::controls
