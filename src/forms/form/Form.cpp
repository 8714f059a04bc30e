#include "forms/form/Form.h"

#include <algorithm>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/internal/win.h"

namespace forms::form {

using application::Application;

namespace {

constexpr DWORD FormStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
constexpr DWORD FormExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
constexpr DWORD BorderExBits =
    WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
// Frame-only refresh: neither move, size, reorder nor activate.
constexpr UINT FrameChanged = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;

struct BorderBits {
    DWORD style;
    DWORD exStyle;
};

BorderBits borderBits(FormBorderStyle b) {
    switch (b) {
    case FormBorderStyle::None: return {0, 0};
    case FormBorderStyle::Fixed3D: return {WS_CAPTION, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME};
    case FormBorderStyle::FixedSingle: return {WS_CAPTION, WS_EX_DLGMODALFRAME};
    case FormBorderStyle::FixedDialog: return {WS_CAPTION, WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME};
    case FormBorderStyle::Sizable: return {WS_CAPTION | WS_THICKFRAME, WS_EX_WINDOWEDGE};
    case FormBorderStyle::FixedToolWindow:
        return {WS_CAPTION, WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME};
    case FormBorderStyle::SizableToolWindow:
        return {WS_CAPTION | WS_THICKFRAME, WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW};
    }
    throw base::FormsException("Invalid form border style");
}

RECT workArea() {
    RECT r{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
        r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return r;
}

// Moves a rectangle of the given size at (x, y) inside `area`: the left and
// top edges win when it does not fit.
POINT keepInside(POINT p, int width, int height, const RECT& area) {
    if (p.x + width > area.right) p.x = area.right - width;
    if (p.x < area.left) p.x = area.left;
    if (p.y + height > area.bottom) p.y = area.bottom - height;
    if (p.y < area.top) p.y = area.top;
    return p;
}

POINT workAreaCentre(int width, int height) {
    RECT a = workArea();
    return {a.left + (a.right - a.left - width) / 2, a.top + (a.bottom - a.top - height) / 2};
}

}  // namespace

Form::Form() : style_(FormStyle), exStyle_(FormExStyle) {
    setName("forms.form.Form");
    recomputeClientSize();
}

void Form::recomputeClientSize() {
    RECT r{0, 0, bounds_.width, bounds_.height};
    AdjustWindowRectEx(&r, style_, hasMenu() && !(style_ & WS_CHILD), exStyle_);
    clientSize_ = {bounds_.width - ((r.right - r.left) - bounds_.width),
                   bounds_.height - ((r.bottom - r.top) - bounds_.height)};
}

std::string Form::text() const { return handle() ? internal::utf::getWindowText(handle()) : cachedText_; }

void Form::setText(const std::string& value) {
    cachedText_ = value;
    if (handle()) internal::utf::setWindowText(handle(), value);
}

Bounds Form::bounds() const {
    if (!handle()) return bounds_;
    RECT r{};
    GetWindowRect(handle(), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Form::setBounds(int x, int y, int width, int height) {
    bounds_ = {x, y, std::max(width, 0), std::max(height, 0)};
    if (handle()) SetWindowPos(handle(), nullptr, x, y, bounds_.width, bounds_.height, SWP_NOZORDER | SWP_NOACTIVATE);
    else recomputeClientSize();
}

void Form::setClientSize(int width, int height) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style_, hasMenu() && !(style_ & WS_CHILD), exStyle_);
    Bounds b = bounds();
    setBounds(b.x, b.y, r.right - r.left, r.bottom - r.top);
}

POINT Form::centerLocation() const {
    Bounds self = bounds();
    if (owner_ && owner_->handle() && IsWindowVisible(owner_->handle())) {
        Bounds o = owner_->bounds();
        return {o.x + (o.width - self.width) / 2, o.y + (o.height - self.height) / 2};
    }
    return workAreaCentre(self.width, self.height);
}

void Form::createHandle() {
    if (handle()) return;
    if (owner_) owner_->createHandle();
    HINSTANCE instance = Application::registerBaseClasses();

    int x = bounds_.x, y = bounds_.y, width = bounds_.width, height = bounds_.height;
    switch (startPosition_) {
    case FormStartPosition::CenterParent: {
        POINT p = centerLocation();
        if (owner_ && owner_->handle() && IsWindowVisible(owner_->handle())) p = keepInside(p, width, height, workArea());
        x = p.x; y = p.y;
        break;
    }
    case FormStartPosition::CenterScreen: {
        POINT p = workAreaCentre(width, height);
        x = p.x; y = p.y;
        break;
    }
    case FormStartPosition::Manual:
        break;
    case FormStartPosition::DefaultBounds:
        width = height = CW_USEDEFAULT;
        [[fallthrough]];
    case FormStartPosition::DefaultLocation:
        x = CW_USEDEFAULT;
        y = 0;  // the system reads y only when x is not CW_USEDEFAULT
        break;
    }

    HWND parent = owner_ ? owner_->handle() : nullptr;
    Application::setCreatingControl(this);
    HWND h = internal::utf::createWindowEx(exStyle_, "FORMS_Form", cachedText_, style_ & ~WS_VISIBLE, x, y, width,
                                           height, parent, nullptr, instance, nullptr);
    Application::setCreatingControl(nullptr);
    if (!h) {
        std::string message = "Form creation failure";
        if (!name().empty()) message += " (" + name() + ")";
        throw base::FormsException(message);
    }
    updateSystemMenu();
}

void Form::show() {
    createHandle();
    ShowWindow(handle(), (style_ & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    style_ |= WS_VISIBLE;
}

FormBorderStyle Form::formBorderStyle() const {
    if (exStyle_ & WS_EX_TOOLWINDOW)
        return (style_ & WS_THICKFRAME) ? FormBorderStyle::SizableToolWindow : FormBorderStyle::FixedToolWindow;
    if (style_ & WS_THICKFRAME) return FormBorderStyle::Sizable;
    if (exStyle_ & WS_EX_CLIENTEDGE) return FormBorderStyle::Fixed3D;
    if (exStyle_ & WS_EX_WINDOWEDGE) return FormBorderStyle::FixedDialog;
    if (style_ & WS_BORDER) return FormBorderStyle::FixedSingle;
    return FormBorderStyle::None;
}

void Form::applyStyles() {
    if (!handle()) return;
    SetWindowLongPtrW(handle(), GWL_STYLE, static_cast<LONG_PTR>(style_ & ~WS_VISIBLE) |
                                               (IsWindowVisible(handle()) ? WS_VISIBLE : 0));
    SetWindowLongPtrW(handle(), GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle_));
    SetWindowPos(handle(), nullptr, 0, 0, 0, 0, FrameChanged);
    GetSystemMenu(handle(), TRUE);  // back to the full system menu before trimming it again
    updateSystemMenu();
}

void Form::setFormBorderStyle(FormBorderStyle value) {
    BorderBits bits = borderBits(value);  // refuses values outside the enumeration before anything changes
    if (value == formBorderStyle()) return;
    style_ &= ~static_cast<DWORD>(WS_CAPTION | WS_THICKFRAME);
    exStyle_ &= ~BorderExBits;
    style_ |= bits.style;
    exStyle_ |= bits.exStyle;
    applyStyles();
    if (!handle()) recomputeClientSize();
}

void Form::setMinimizeBox(bool on) {
    if (((style_ & WS_MINIMIZEBOX) != 0) == on) return;
    style_ = on ? (style_ | WS_MINIMIZEBOX) : (style_ & ~static_cast<DWORD>(WS_MINIMIZEBOX));
    applyStyles();
}

void Form::setMaximizeBox(bool on) {
    if (((style_ & WS_MAXIMIZEBOX) != 0) == on) return;
    style_ = on ? (style_ | WS_MAXIMIZEBOX) : (style_ & ~static_cast<DWORD>(WS_MAXIMIZEBOX));
    applyStyles();
}

FormWindowState Form::windowState() const {
    DWORD s = handle() ? static_cast<DWORD>(GetWindowLongPtrW(handle(), GWL_STYLE)) : style_;
    if (s & WS_MAXIMIZE) return FormWindowState::Maximized;
    if (s & WS_MINIMIZE) return FormWindowState::Minimized;
    return FormWindowState::Normal;
}

void Form::updateSystemMenu() {
    HMENU menu = handle() ? GetSystemMenu(handle(), FALSE) : nullptr;
    if (!menu) return;
    FormBorderStyle b = formBorderStyle();
    if (b != FormBorderStyle::Sizable && b != FormBorderStyle::SizableToolWindow) {
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
    }
    if (!(style_ & WS_MAXIMIZEBOX)) DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    if (!(style_ & WS_MINIMIZEBOX)) DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
}

void Form::close() {
    if (!handle()) return;
    event::CancelEventArgs e;
    raiseClosing(e);
    if (!e.cancel && handle()) DestroyWindow(handle());  // WM_DESTROY raises closed
}

void Form::wndProc(base::Message& m) {
    switch (m.msg) {
    case WM_COMMAND: {
        WORD id = LOWORD(m.wParam);
        base::IButtonControl* button = id == IDOK ? acceptButton_ : id == IDCANCEL ? cancelButton_ : nullptr;
        if (button) {
            // Only a plain command presses the button; a notification with that id is swallowed.
            if (HIWORD(m.wParam) == 0) button->performClick();
            return;
        }
        break;
    }
    case WM_CLOSE:
        close();
        return;
    case WM_GETMINMAXINFO: {
        Control::wndProc(m);
        auto* info = reinterpret_cast<MINMAXINFO*>(m.lParam);
        if (minimumSize_.cx && minimumSize_.cy) {
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, minimumSize_.cx);
            info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, minimumSize_.cy);
        }
        if (maximumSize_.cx && maximumSize_.cy) {
            info->ptMaxTrackSize.x = std::min<LONG>(info->ptMaxTrackSize.x, maximumSize_.cx);
            info->ptMaxTrackSize.y = std::min<LONG>(info->ptMaxTrackSize.y, maximumSize_.cy);
        }
        return;
    }
    default:
        break;
    }
    Control::wndProc(m);
    switch (m.msg) {
    case WM_ACTIVATE:
        if (LOWORD(m.wParam) == WA_INACTIVE) raiseDeactivated(event::EventArgs::empty());
        else raiseActivated(event::EventArgs::empty());
        break;
    case WM_DESTROY: {
        RECT r{};
        GetWindowRect(m.hWnd, &r);
        bounds_ = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        cachedText_ = internal::utf::getWindowText(m.hWnd);
        raiseClosed(event::EventArgs::empty());
        break;
    }
    default:
        break;
    }
}

void Form::defWndProc(base::Message& m) {
    switch (m.msg) {
    case WM_SETFOCUS:
    case WM_ACTIVATE:
        return;  // the form places the focus itself, not the dialog manager
    default:
        m.result = DefDlgProcW(m.hWnd, m.msg, m.wParam, m.lParam);
    }
}

}  // namespace forms::form
