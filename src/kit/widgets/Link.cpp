#include "kit/widgets/Link.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using internal::win32::OS;
using namespace controls;

namespace {
bool isLinkKey(WPARAM key) { return key == VK_SPACE || key == VK_RETURN || key == VK_TAB; }
}  // namespace

Link::Link(Composite* owner, int bits) : Control(owner, bits) {}

Ref<Link> Link::create(Composite* owner, int bits) {
    Ref<Link> link(new Link(owner, bits));
    link->createWidget();
    return link;
}

WNDPROC Link::windowClassProc() {
    static const WNDPROC proc = systemClassProc(WC_LINK, ICC_LINK_CLASS);
    return proc;
}

LRESULT Link::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    // A paint into a given context is a print of the client area.
    if (msg == WM_PAINT && wParam != 0) {
        SendMessageW(hwnd, WM_PRINTCLIENT, wParam, 0);
        return 0;
    }
    return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
}

int Link::widgetStyle() { return Control::widgetStyle() | WS_TABSTOP; }

void Link::createHandle() {
    Control::createHandle();
    state |= SHOWS_THEME_BACKGROUND;
}

void Link::releaseWidget() {
    Control::releaseWidget();
    parsed = LinkMarkup{};
    markup.clear();
}

void Link::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void Link::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

std::string Link::getText() {
    checkWidget();
    return markup;
}

void Link::setText(std::string_view value) {
    checkWidget();
    if (value == markup) return;
    markup = std::string(value);
    const bool enabled = IsWindowEnabled(handle) != FALSE;
    // The native control keeps its old text when given an empty one.
    SetWindowTextW(handle, OS::toWidez(markup.empty() ? std::string(" ") : markup).c_str());
    parsed = LinkMarkup::parse(markup);
    enableLinks(enabled);
    rethrowPending();
}

void Link::enableLinks(bool enabled) {
    for (int index = 0;; ++index) {
        LITEM item{};
        item.mask = LIF_ITEMINDEX | LIF_STATE;
        item.iLink = index;
        item.stateMask = LIS_ENABLED;
        item.state = enabled ? LIS_ENABLED : 0;
        if (!SendMessageW(handle, LM_SETITEM, 0, reinterpret_cast<LPARAM>(&item))) break;
    }
}

void Link::enableWidget(bool enabled) {
    enableLinks(enabled);
    Control::enableWidget(enabled);
}

Point Link::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    if (wHint != KIT::DEFAULT && wHint < 0) wHint = 0;
    if (hHint != KIT::DEFAULT && hHint < 0) hHint = 0;
    int width = 0, height = 0;
    if (!markup.empty()) {
        UINT flags = DT_NOPREFIX;
        if (wHint != KIT::DEFAULT) flags |= DT_WORDBREAK;
        Point extent = measureText(handle, OS::toWide(parsed.text), flags, wHint != KIT::DEFAULT ? wHint : 0);
        width = extent.x;
        height = extent.y;
    } else {
        height = fontMetrics(handle).tmHeight;
    }
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    const int border = getBorderWidth();
    return Point(width + 2 * border, height + 2 * border);
}

// ---- Messages -------------------------------------------------------------------------------------------

Result Link::onChar(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onChar(wParam, lParam);
    if (r || isDisposed()) return r;
    // The native control acts on these keys as key presses.
    if (wParam == ' ' || wParam == '\r' || wParam == '\t')
        return resultOf(callWindowProc(handle, WM_KEYDOWN, wParam, lParam));
    return nullptr;
}

Result Link::onKeyDown(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onKeyDown(wParam, lParam);
    if (r) return r;
    return isLinkKey(wParam) ? OS::ZERO : nullptr;  // handled on WM_CHAR
}

Result Link::onGetDlgCode(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onGetDlgCode(wParam, lParam);
    if (r) return r;
    int count = 0, focused = 0;
    for (;; ++count) {
        LITEM item{};
        item.mask = LIF_ITEMINDEX | LIF_STATE;
        item.iLink = count;
        item.stateMask = LIS_FOCUSED;
        if (!SendMessageW(handle, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item))) break;
        if (item.state & LIS_FOCUSED) focused = count;
    }
    LRESULT code = callWindowProc(handle, WM_GETDLGCODE, wParam, lParam);
    if (count == 0) return resultOf(code | DLGC_STATIC);
    // Tab moves between the links before it leaves the control.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if ((!shift && focused < count - 1) || (shift && focused > 0)) return resultOf(code | DLGC_WANTTAB);
    return nullptr;
}

Result Link::onSetFont(WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) InvalidateRect(handle, nullptr, TRUE);
    fontHandle = reinterpret_cast<HFONT>(wParam);
    return Control::onSetFont(wParam, lParam);
}

Result Link::onGetFont(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onGetFont(wParam, lParam);
    if (r) return r;
    LRESULT given = callWindowProc(handle, WM_GETFONT, wParam, lParam);
    if (given != 0) return resultOf(given);
    if (!fontHandle) fontHandle = defaultFont();
    return resultOf(reinterpret_cast<LRESULT>(fontHandle));
}

Result Link::onNcHitTest(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onNcHitTest(wParam, lParam);
    return r ? r : resultOf(HTCLIENT);
}

Result Link::wmColorChild(WPARAM wParam, LPARAM lParam) {
    Result r = Control::wmColorChild(wParam, lParam);
    if (IsWindowEnabled(handle)) return r;
    auto hdc = reinterpret_cast<HDC>(wParam);
    SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    if (r) return r;
    SetBkColor(hdc, static_cast<COLORREF>(getBackgroundPixel()));
    return resultOf(reinterpret_cast<LRESULT>(findBrush(getBackgroundPixel(), BS_SOLID)));
}

Result Link::wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    if (hdr->code == NM_CLICK || hdr->code == NM_RETURN) {
        const LITEM& item = reinterpret_cast<NMLINK*>(hdr)->item;
        const std::string url = OS::fromWide(item.szUrl);
        const std::vector<std::string>& ids = parsed.ids;
        // The link's own address names it best: some systems count the plain
        // text between links in iLink. Otherwise iLink, only when our reader
        // sees that many links.
        const bool known = !url.empty() && std::find(ids.begin(), ids.end(), url) != ids.end();
        const int index = item.iLink;
        const bool inRange = index >= 0 && static_cast<size_t>(index) < ids.size();
        if (known || inRange) {
            auto event = make<Event>();
            event->text = known ? url : ids[static_cast<size_t>(index)];
            sendEventRecord(KIT::Selection, event);
            if (isDisposed()) return nullptr;
        }
    }
    return Control::wmNotifyChild(hdr, wParam, lParam);
}

}  // namespace kit::widgets
