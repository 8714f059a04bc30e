#include "PageView.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

namespace standin {

namespace {

constexpr wchar_t PopupClass[] = L"QuilloryIEStandInPage";
// Lines one wheel notch scrolls, as the system's default.
constexpr int kWheelLines = 3;
constexpr int kLinePx = 16;

std::wstring wide(std::string_view s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

COLORREF colorref(Rgb c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// GDI objects made for one paint and deleted after it.
struct Gdi {
    HGDIOBJ handle;
    explicit Gdi(HGDIOBJ h) : handle(h) {}
    ~Gdi() {
        if (handle) DeleteObject(handle);
    }
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;
};

struct MemoryDc {
    HDC dc;
    explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
    ~MemoryDc() {
        if (dc) DeleteDC(dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
};

// Only web and mail addresses leave for the default browser: a page's link
// must never start a program or open a local file.
bool openable(const std::string& address) {
    std::string scheme = address.substr(0, address.find(':'));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return address.find(':') != std::string::npos &&
           (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto");
}

// The link's address, resolved against the page's base address.
std::string resolve(const std::string& href, const std::string& base) {
    const size_t colon = href.find(':');
    const size_t firstSlash = href.find('/');
    if (colon != std::string::npos && (firstSlash == std::string::npos || colon < firstSlash)) return href;
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return href;
    if (href.starts_with("//")) return base.substr(0, schemeEnd + 1) + href;
    const size_t hostEnd = base.find('/', schemeEnd + 3);
    const std::string origin = base.substr(0, hostEnd);
    if (href.starts_with("/")) return origin + href;
    const size_t lastSlash = base.rfind('/');
    const std::string folder =
        hostEnd == std::string::npos || lastSlash < hostEnd ? origin + "/" : base.substr(0, lastSlash + 1);
    return folder + href;
}

LRESULT CALLBACK popupProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* view = reinterpret_cast<PageView*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!view) return DefWindowProcW(w, msg, wp, lp);
    try {
        return view->handle(w, msg, wp, lp);
    } catch (...) {
        return DefWindowProcW(w, msg, wp, lp);
    }
}

void registerClass() {
    static bool done = false;
    if (done) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = popupProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = PopupClass;
    done = RegisterClassW(&wc) != 0;
}

}  // namespace

// ---- Fonts -----------------------------------------------------------------------

GdiMetrics::GdiMetrics() : dc_(CreateCompatibleDC(nullptr)) {}

GdiMetrics::~GdiMetrics() {
    for (auto& f : fonts_) DeleteObject(f.handle);
    if (dc_) DeleteDC(dc_);
}

GdiMetrics::Made& GdiMetrics::made(const Font& font) {
    for (auto& f : fonts_)
        if (f.font == font) return f;
    LOGFONTW lf{};
    lf.lfHeight = -font.sizePx;  // the character's height, as CSS sizes mean
    lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic;
    lf.lfUnderline = font.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::wstring family = wide(font.family.empty() ? "Tahoma" : font.family);
    wcsncpy_s(lf.lfFaceName, family.c_str(), _TRUNCATE);
    HFONT h = CreateFontIndirectW(&lf);
    if (!h) h = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    Made m{font, h, {}};
    HGDIOBJ old = SelectObject(dc_, h);
    GetTextMetricsW(dc_, &m.metrics);
    SelectObject(dc_, old);
    fonts_.push_back(m);
    return fonts_.back();
}

int GdiMetrics::width(const Font& font, std::string_view text) {
    const std::wstring w = wide(text);
    Made& m = made(font);
    HGDIOBJ old = SelectObject(dc_, m.handle);
    SIZE size{};
    GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &size);
    SelectObject(dc_, old);
    return size.cx;
}

std::vector<int> GdiMetrics::advances(const Font& font, const std::wstring& text) {
    std::vector<int> ends(text.size() + 1, 0);
    Made& m = made(font);
    HGDIOBJ old = SelectObject(dc_, m.handle);
    SIZE size{};
    GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), 0, nullptr, ends.data(), &size);
    SelectObject(dc_, old);
    std::vector<int> steps(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i) steps[i] = ends[i] - (i ? ends[i - 1] : 0);
    return steps;
}

int GdiMetrics::height(const Font& font) { return made(font).metrics.tmHeight; }
int GdiMetrics::ascent(const Font& font) { return made(font).metrics.tmAscent; }
HFONT GdiMetrics::handle(const Font& font) { return made(font).handle; }

// ---- The pop-up ----------------------------------------------------------------------

PageView::PageView(HWND anchor) : anchor_(anchor) {
    registerClass();
    page_ = readPage("");
}

PageView::~PageView() { destroyPopup(); }

void PageView::setPage(const std::string& html, const std::string& base) {
    page_ = readPage(html);
    base_ = base;
    stale_ = true;
    scroll_ = 0;
    if (popup_) {
        relayout();
        InvalidateRect(popup_, nullptr, FALSE);
    }
}

void PageView::destroyPopup() {
    if (popup_) {
        SetWindowLongPtrW(popup_, GWLP_USERDATA, 0);
        DestroyWindow(popup_);
    }
    popup_ = nullptr;
    owner_ = nullptr;
    placed_ = {};
}

void PageView::hide() {
    if (popup_ && IsWindowVisible(popup_)) ShowWindow(popup_, SW_HIDE);
}

// The part of the anchor that can be seen: inside every window it sits in.
// False when it is not placed in another process's window, or that window
// is hidden or minimised.
bool PageView::visibleRect(RECT& out, HWND& root) const {
    if (!IsWindow(anchor_)) return false;
    HWND parent = GetAncestor(anchor_, GA_PARENT);
    HWND desktop = GetDesktopWindow();
    if (!parent || parent == desktop) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(parent, &pid);
    if (pid == GetCurrentProcessId()) return false;
    root = GetAncestor(anchor_, GA_ROOT);
    if (!root || !IsWindowVisible(anchor_) || IsIconic(root)) return false;
    GetWindowRect(anchor_, &out);
    for (HWND p = parent; p && p != desktop; p = GetAncestor(p, GA_PARENT)) {
        RECT client;
        GetClientRect(p, &client);
        MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&client), 2);
        if (!IntersectRect(&out, &out, &client)) return false;
    }
    return true;
}

void PageView::track() {
    RECT r{};
    HWND root = nullptr;
    if (!visibleRect(r, root)) {
        // The program's window is gone: so is the pop-up it owned.
        if (popup_ && (!IsWindow(owner_) || !IsWindow(anchor_))) destroyPopup();
        hide();
        return;
    }
    if (popup_ && (owner_ != root || GetWindow(popup_, GW_OWNER) != root)) destroyPopup();
    if (!popup_) {
        popup_ =
            CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, PopupClass, L"", WS_POPUP | WS_VSCROLL, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, root, nullptr, GetModuleHandleW(nullptr), this);
        if (!popup_) return;
        owner_ = root;
        placed_ = r;
        stale_ = true;
        relayout();
        ShowWindow(popup_, SW_SHOWNOACTIVATE);
        // Painted before anything else runs: a shown pop-up is never seen
        // empty.
        UpdateWindow(popup_);
        keepAboveOwner();
        return;
    }
    if (!EqualRect(&r, &placed_)) {
        const bool resized =
            r.right - r.left != placed_.right - placed_.left || r.bottom - r.top != placed_.bottom - placed_.top;
        SetWindowPos(popup_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        placed_ = r;
        if (resized) {
            stale_ = true;
            relayout();
        }
    }
    if (!IsWindowVisible(popup_)) {
        ShowWindow(popup_, SW_SHOWNOACTIVATE);
        UpdateWindow(popup_);
    }
    keepAboveOwner();
}

// The pop-up's place in the window order is directly above the program's
// window, and on the display it must be seen exactly when that place is the
// top. Two things undo it: the program's process raises its window on the
// display alone (Wine does so on every change of focus inside it, and when it
// is shown again), and the order the system keeps and the display's can then
// differ. So every tick the pop-up asks for the bottom of the order: an owned
// window never goes below its owner, so the system places it directly above
// the owner, computed from the order of that moment (where it stands already,
// nothing moves), and the display raises it only when nothing is above it
// then. Never raising it any other way matters: a raise decided from an
// earlier look at the order puts the pop-up above a window that came to the
// front in between, and the display never lowers it again.
void PageView::keepAboveOwner() {
    SetWindowPos(popup_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Lays the page out at the pop-up's width, less the scroll bar when the page
// is taller than the pop-up.
void PageView::relayout() {
    if (!popup_) return;
    const int width = placed_.right - placed_.left, height = placed_.bottom - placed_.top;
    if (!stale_ && width == laidWidth_) return;
    layout_ = layOut(page_, width, metrics_);
    if (layout_.height > height) layout_ = layOut(page_, std::max(1, width - GetSystemMetrics(SM_CXVSCROLL)), metrics_);
    laidWidth_ = width;
    stale_ = false;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = std::max(0, layout_.height - 1);
    si.nPage = static_cast<UINT>(std::max(0, height));
    SetScrollInfo(popup_, SB_VERT, &si, TRUE);
    scrollTo(scroll_);
    InvalidateRect(popup_, nullptr, FALSE);
}

void PageView::scrollTo(int y) {
    RECT client{};
    GetClientRect(popup_, &client);
    const int limit = layout_.scrollLimit(client.bottom);
    y = std::clamp(y, 0, limit);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = y;
    SetScrollInfo(popup_, SB_VERT, &si, TRUE);
    if (y != scroll_) {
        scroll_ = y;
        InvalidateRect(popup_, nullptr, FALSE);
    }
}

void PageView::paint(HDC target) {
    RECT client{};
    GetClientRect(popup_, &client);
    MemoryDc mem(target);
    Gdi bitmap(CreateCompatibleBitmap(target, std::max(1L, client.right), std::max(1L, client.bottom)));
    HGDIOBJ oldBitmap = SelectObject(mem.dc, bitmap.handle);
    {
        Gdi back(CreateSolidBrush(colorref(layout_.background)));
        FillRect(mem.dc, &client, static_cast<HBRUSH>(back.handle));
    }
    SetBkMode(mem.dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(mem.dc, GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ oldPen = SelectObject(mem.dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(mem.dc, GetStockObject(NULL_BRUSH));
    for (const Drawn& d : layout_.items) {
        const int y = d.y - scroll_;
        if (y + d.h < 0 || y > client.bottom) continue;
        RECT box{d.x, y, d.x + d.w, y + d.h};
        switch (d.kind) {
        case Drawn::Kind::Text: {
            const std::wstring text = wide(d.text);
            SelectObject(mem.dc, metrics_.handle(d.font));
            SetTextColor(mem.dc, colorref(d.color));
            // Each character where the layout measured it: Wine draws some
            // fonts (synthetic bold, smoothed) with other advances than it
            // reports, which would open gaps between runs.
            const std::vector<int> steps = metrics_.advances(d.font, text);
            ExtTextOutW(mem.dc, d.x, y, d.rightToLeft ? ETO_RTLREADING : 0, nullptr, text.c_str(),
                        static_cast<UINT>(text.size()), steps.data());
            break;
        }
        case Drawn::Kind::Fill: {
            Gdi brush(CreateSolidBrush(colorref(d.color)));
            FillRect(mem.dc, &box, static_cast<HBRUSH>(brush.handle));
            break;
        }
        case Drawn::Kind::Frame: {
            Gdi brush(CreateSolidBrush(colorref(d.color)));
            FrameRect(mem.dc, &box, static_cast<HBRUSH>(brush.handle));
            break;
        }
        case Drawn::Kind::Disc:
        case Drawn::Kind::Circle: {
            Gdi pen(CreatePen(PS_SOLID, 1, colorref(d.color)));
            Gdi brush(d.kind == Drawn::Kind::Disc ? CreateSolidBrush(colorref(d.color)) : nullptr);
            SelectObject(mem.dc, pen.handle);
            SelectObject(mem.dc, brush.handle ? brush.handle : GetStockObject(NULL_BRUSH));
            Ellipse(mem.dc, box.left, box.top, box.right + 1, box.bottom + 1);
            SelectObject(mem.dc, GetStockObject(NULL_PEN));
            SelectObject(mem.dc, GetStockObject(NULL_BRUSH));
            break;
        }
        }
    }
    BitBlt(target, 0, 0, client.right, client.bottom, mem.dc, 0, 0, SRCCOPY);
    SelectObject(mem.dc, oldBrush);
    SelectObject(mem.dc, oldPen);
    SelectObject(mem.dc, oldFont);
    SelectObject(mem.dc, oldBitmap);
}

void PageView::openLink(int index) {
    if (index < 0 || static_cast<size_t>(index) >= layout_.links.size()) return;
    const std::string address = resolve(layout_.links[static_cast<size_t>(index)], base_);
    if (!openable(address)) return;
    ShellExecuteW(nullptr, L"open", wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The page takes input as a child of the program's window would: not while
// that window is disabled (a modal dialog is open). Asked at each message, so
// no input slips through between two ticks.
bool PageView::ownerTakesInput() const { return owner_ && IsWindowEnabled(owner_); }

LRESULT PageView::input(HWND from, UINT msg, WPARAM wp, LPARAM lp) {
    if (!popup_ || !IsWindowVisible(popup_)) {
        pressed_ = false;
        return msg == WM_MOUSEACTIVATE || msg == WM_SETCURSOR ? DefWindowProcW(from, msg, wp, lp) : 0;
    }
    // Client coordinates: the pop-up's at the same point of the screen.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL) {
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        MapWindowPoints(from, popup_, &at, 1);
        lp = MAKELPARAM(at.x, at.y);
    }
    return handle(popup_, msg, wp, lp);
}

LRESULT PageView::handle(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const bool mouse =
        (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK);
    if (mouse && msg != WM_MOUSEMOVE && msg != WM_NCMOUSEMOVE && !ownerTakesInput()) {
        pressed_ = false;
        return 0;
    }
    switch (msg) {
    case WM_MOUSEACTIVATE:
        if (!ownerTakesInput()) return MA_NOACTIVATEANDEAT;
        // A click on the page activates the program's window, as a click on a
        // child window does, and then acts on the page; the pop-up itself never
        // takes the activation or the focus.
        if (GetForegroundWindow() != owner_) SetForegroundWindow(owner_);
        return MA_NOACTIVATE;
    case WM_ACTIVATE:
        // The system activates the pop-up itself when a window in front of
        // the program closes (it is the next window in the order): the
        // activation goes on to the program's window, whose keyboard focus
        // comes back with it.
        if (LOWORD(wp) != WA_INACTIVE && owner_ && IsWindowEnabled(owner_)) SetForegroundWindow(owner_);
        return 0;
    case WM_VSCROLL:
    case WM_CONTEXTMENU:
        if (!ownerTakesInput()) return 0;
        break;
    case WM_SETCURSOR:
        if (!ownerTakesInput()) {
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    default: break;
    }
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (dc) paint(dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        scrollTo(scroll_ - notches * kWheelLines * kLinePx);
        return 0;
    }
    case WM_VSCROLL: {
        RECT client{};
        GetClientRect(w, &client);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(w, SB_VERT, &si);
        switch (LOWORD(wp)) {
        case SB_LINEUP: scrollTo(scroll_ - kLinePx); break;
        case SB_LINEDOWN: scrollTo(scroll_ + kLinePx); break;
        case SB_PAGEUP: scrollTo(scroll_ - client.bottom); break;
        case SB_PAGEDOWN: scrollTo(scroll_ + client.bottom); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: scrollTo(si.nTrackPos); break;
        case SB_TOP: scrollTo(0); break;
        case SB_BOTTOM: scrollTo(layout_.height); break;
        default: break;
        }
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(w, &p);
            SetCursor(LoadCursorW(nullptr, layout_.linkAt(p.x, p.y + scroll_) >= 0 ? IDC_HAND : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN: pressed_ = true; return 0;
    case WM_LBUTTONUP:
        // Only a click that began on the page while it took input opens a link.
        if (std::exchange(pressed_, false))
            openLink(layout_.linkAt(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)) + scroll_));
        return 0;
    case WM_CONTEXTMENU:
        // The browser's window asks the page's listeners, as for a click on it.
        return SendMessageW(anchor_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(anchor_), lp);
    default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace standin
