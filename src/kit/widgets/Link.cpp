/*
 * Shows text with embedded links in one of two modes, fixed at construction by the common-controls
 * version. In the native mode, the system link class draws the control and reports clicks through
 * wmNotifyChild. In the self-drawn mode, a TextLayout on the display's window class draws the
 * text, and the mouse, key and focus handlers are implemented here. Both modes keep the raw markup
 * and parse it with LinkMarkup into display text, link ranges, ids and mnemonic offsets. Selection
 * events carry a link's id. focusedLink and pressedLink hold range indexes, with -1 meaning none.
 * LinkAnswers gives accessibility clients the self-drawn link.
 */
#include "kit/widgets/Link.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/accessibility/ACC.h"
#include "kit/accessibility/Accessible.h"
#include "kit/accessibility/AccessibleControlListener.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/events/SelectionListener.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/TextStyle.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using internal::win32::OS;
using namespace controls;

namespace {
// These are the keys the native control acts on. onKeyDown swallows their WM_KEYDOWN so that
// onChar handles them once, on WM_CHAR.
bool isLinkKey(WPARAM key) { return key == VK_SPACE || key == VK_RETURN || key == VK_TAB; }
// GetKeyState sets the high bit while a key is down, which makes the value negative.
bool shiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// The display's pointing hand, shown over a link.
constexpr int HAND_CURSOR = 21;
// Link colour where the system has no hot-light colour (before Windows 4.10).
constexpr int DEFAULT_LINK_RED = 0, DEFAULT_LINK_GREEN = 51, DEFAULT_LINK_BLUE = 153;

// What an accessibility client learns of a self-drawn link: a focusable link
// named by its display text, without children.
class LinkAnswers final : public Object,
                          public accessibility::AccessibleAdapter,
                          public accessibility::AccessibleControlAdapter {
public:
    // text points at parsed.text. setText assigns a new value to parsed but leaves its address
    // unchanged, so the name follows the current text.
    LinkAnswers(Link* link, std::string* text) : link_(link), text_(text) {}

    void getName(accessibility::AccessibleEvent* e) override {
        // The name is given only while the weak reference still yields the link.
        if (link_.lock()) e->result = *text_;
    }
    void getChildAtPoint(accessibility::AccessibleControlEvent* e) override {
        // Any point answers the link itself, since it has no children.
        e->childID = accessibility::ACC::ChildIdSelf;
    }
    void getLocation(accessibility::AccessibleControlEvent* e) override {
        Ref<Link> link = link_.lock();
        if (!link) return;
        Rectangle bounds = link->getBounds();
        // The bounds are relative to the parent, so the parent converts their origin to display
        // coordinates.
        Point origin = link->getParent()->toDisplay(bounds.x, bounds.y);
        e->x = origin.x;
        e->y = origin.y;
        e->width = bounds.width;
        e->height = bounds.height;
    }
    void getChildCount(accessibility::AccessibleControlEvent* e) override { e->detail = 0; }
    void getDefaultAction(accessibility::AccessibleControlEvent* e) override { e->result = std::string(); }
    void getFocus(accessibility::AccessibleControlEvent* e) override {
        // Focus and selection both name the link itself whenever it holds the keyboard focus.
        if (focused()) e->childID = accessibility::ACC::ChildIdSelf;
    }
    void getSelection(accessibility::AccessibleControlEvent* e) override {
        if (focused()) e->childID = accessibility::ACC::ChildIdSelf;
    }
    void getRole(accessibility::AccessibleControlEvent* e) override { e->detail = accessibility::ACC::RoleLink; }
    void getState(accessibility::AccessibleControlEvent* e) override {
        e->detail = accessibility::ACC::StateFocusable;
        if (focused()) e->detail |= accessibility::ACC::StateFocused;
    }

private:
    bool focused() {
        Ref<Link> link = link_.lock();
        return link && link->isFocusControl();
    }

    WeakRef<Link> link_;
    std::string* text_;  // the link's display text; lives as long as the link
};
}  // namespace

// The mode is fixed here, for the widget's whole life: the link is self-drawn when the
// common-controls major version is below 6.
Link::Link(Composite* owner, int bits) : Control(owner, bits), selfDrawn(OS::COMCTL32_MAJOR < 6) {}

Ref<Link> Link::create(Composite* owner, int bits) {
    Ref<Link> link(new Link(owner, bits));
    link->windowClassProc();  // registers our copy of the class before the first window
    link->createWidget();
    return link;
}

// A self-drawn link uses the display's own window class, and a native link uses the system link
// class.
std::wstring Link::windowClass() { return selfDrawn ? display->windowClass : std::wstring(WC_LINK); }

WNDPROC Link::windowClassProc() {
    // A self-drawn window is run by the display's window procedure, so no class copy is made.
    if (selfDrawn) return Display::getWindowProc();
    // A copy of the class in our module, with double clicks, is found before
    // the global one when our windows are made.
    static const WNDPROC proc = moduleClassProc(WC_LINK, ICC_LINK_CLASS);
    return proc;
}

LRESULT Link::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    // In the self-drawn mode, every message this class does not handle goes to DefWindowProcW.
    if (selfDrawn) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // A paint into a given context is a print of the client area.
    if (msg == WM_PAINT && wParam != 0) {
        // The context-carrying paint returns 0 after the print, without reaching the class
        // procedure.
        SendMessageW(hwnd, WM_PRINTCLIENT, wParam, 0);
        return 0;
    }
    return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
}

// Every link starts as a tab stop. A self-drawn link drops this in setText when its text has no
// links.
int Link::widgetStyle() { return Control::widgetStyle() | WS_TABSTOP; }

void Link::createHandle() {
    Control::createHandle();
    state |= SHOWS_THEME_BACKGROUND;
    if (!selfDrawn) return;
    // The self-drawn resources are made only after the native window exists. setText, paint and
    // onSize use them from then on.
    textLayout = graphics::TextLayout::create(display);
    if (OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
        linkColor = graphics::Color::createFromHandle(display, static_cast<int>(GetSysColor(COLOR_HOTLIGHT)));
    } else {
        linkColor = graphics::Color::create(display, DEFAULT_LINK_RED, DEFAULT_LINK_GREEN, DEFAULT_LINK_BLUE);
    }
    disabledTextColor = graphics::Color::createFromHandle(display, static_cast<int>(GetSysColor(COLOR_GRAYTEXT)));
    // The parse result and both indexes are reset, so a new handle starts with no links and
    // nothing focused or pressed.
    parsed = LinkMarkup{};
    focusedLink = pressedLink = -1;
}

void Link::createWidget() {
    Control::createWidget();
    // The markup starts empty. A first setText("") is then an unchanged text and returns early.
    markup.clear();
    if (!selfDrawn) return;
    if (style & KIT::MIRRORED) textLayout->setOrientation(KIT::RIGHT_TO_LEFT);
    // Accessibility answers are registered only for the self-drawn mode.
    initAccessible();
}

void Link::initAccessible() {
    auto answers = make<LinkAnswers>(this, &parsed.text);
    Ref<accessibility::Accessible> accessible = getAccessible();
    accessible->addAccessibleListener(answers.get());
    accessible->addAccessibleControlListener(answers.get());
}

void Link::releaseWidget() {
    // Wine's link control deletes the font it was last given when its window
    // goes: it is given none first, so the font (the system's or the
    // program's, never its own) outlives the window.
    if (!selfDrawn && handle) CallWindowProcW(windowClassProc(), handle, WM_SETFONT, 0, FALSE);
    Control::releaseWidget();
    // Control's release runs first. Then the layout and the link colour are disposed, and the grey
    // colour is only dropped.
    if (textLayout) textLayout->dispose();
    textLayout = nullptr;
    if (linkColor) linkColor->dispose();
    linkColor = nullptr;
    disabledTextColor = nullptr;
    parsed = LinkMarkup{};
    markup.clear();
}

void Link::addSelectionListener(events::SelectionListener* listener) {
    // One listener receives both Selection and DefaultSelection events.
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void Link::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

std::string Link::getText() {
    checkWidget();
    // This returns the markup exactly as given, not the parsed display text.
    return markup;
}

void Link::setText(std::string_view value) {
    checkWidget();
    if (value == markup) return;
    markup = std::string(value);
    if (selfDrawn) {
        parsed = LinkMarkup::parse(markup);
        textLayout->setText(parsed.text);
        // A new text focuses its first link, or -1 when it has no links.
        focusedLink = parsed.ranges.empty() ? -1 : 0;
        // Only a text with links is a tab stop.
        LONG_PTR bits = windowStyle(handle);
        bits = parsed.ranges.empty() ? bits & ~static_cast<LONG_PTR>(WS_TABSTOP) : bits | WS_TABSTOP;
        updateWindowStyle(handle, bits);
        // The link colours follow the window's current enabled state.
        styleLinks(IsWindowEnabled(handle) != FALSE);
        auto underline = make<graphics::TextStyle>();
        underline->underline = true;
        // Each mnemonic offset other than -1 is underlined as the one-character range from that
        // offset to itself.
        for (int offset : parsed.mnemonics)
            if (offset != -1) textLayout->setStyle(underline.get(), offset, offset);
        redraw();
        return;
    }
    const bool enabled = IsWindowEnabled(handle) != FALSE;
    // The native control keeps its old text when given an empty one.
    SetWindowTextW(handle, OS::toWidez(markup.empty() ? std::string(" ") : markup).c_str());
    // The native mode also keeps the parse, because wmNotifyChild needs the ids and computeSize
    // needs the display text.
    parsed = LinkMarkup::parse(markup);
    // The enabled state read before the text change is applied again to every link in the new
    // text.
    enableLinks(enabled);
    rethrowPending();
}

void Link::styleLinks(bool enabled) {
    auto linkStyle = make<graphics::TextStyle>(nullptr, enabled ? linkColor : disabledTextColor, nullptr);
    linkStyle->underline = true;
    for (const Point& range : parsed.ranges) textLayout->setStyle(linkStyle.get(), range.x, range.y);
}

void Link::enableLinks(bool enabled) {
    // The loop has no count: LM_SETITEM fails past the last link, and that failure ends it.
    for (int index = 0;; ++index) {
        LITEM item{};
        item.mask = LIF_ITEMINDEX | LIF_STATE;
        item.iLink = index;
        item.stateMask = LIS_ENABLED;
        item.state = enabled ? LIS_ENABLED : 0;
        if (!SendMessageW(handle, LM_SETITEM, 0, reinterpret_cast<LPARAM>(&item))) break;
    }
}

// The mode-specific work runs before Control::enableWidget, so the recolouring or link states
// reflect the new value.
void Link::enableWidget(bool enabled) {
    if (selfDrawn) {
        styleLinks(enabled);
        redraw();
    } else {
        enableLinks(enabled);
    }
    Control::enableWidget(enabled);
}

Point Link::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    // Negative hints are treated as 0, while KIT::DEFAULT passes through unchanged.
    if (wHint != KIT::DEFAULT && wHint < 0) wHint = 0;
    if (hHint != KIT::DEFAULT && hHint < 0) hHint = 0;
    int width = 0, height = 0;
    if (selfDrawn) {
        // The painting width that onSize set is saved here and restored after measuring, so
        // measuring never moves the drawn text.
        const int layoutWidth = textLayout->getWidth();
        if (wHint == 0) {
            // The layout takes no zero width: one pixel lays the words out one per line.
            textLayout->setWidth(1);
            // The width stays 0, and only the height of the narrow layout is used.
            height = textLayout->getBounds().height;
        } else {
            textLayout->setWidth(wHint);
            Rectangle bounds = textLayout->getBounds();
            width = bounds.width;
            height = bounds.height;
        }
        textLayout->setWidth(layoutWidth);
    } else if (!markup.empty()) {
        UINT flags = DT_NOPREFIX;
        // Wrapping applies only with a width hint. DT_NOPREFIX keeps '&' in the display text
        // literal.
        if (wHint != KIT::DEFAULT) flags |= DT_WORDBREAK;
        Point extent = measureText(handle, OS::toWide(parsed.text), flags, wHint != KIT::DEFAULT ? wHint : 0);
        width = extent.x;
        height = extent.y;
    } else {
        // Empty markup still measures one line of the font's height.
        height = fontMetrics(handle).tmHeight;
    }
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    return withBorder(width, height, getBorderWidth());
}

// ---- The self-drawn link ----------------------------------------------------------------------------

std::vector<Rectangle> Link::getLinkRectangles(int index) {
    checkWidget();
    std::vector<Rectangle> rectangles;
    // The native mode, or an index outside the parsed ranges, gives an empty list.
    if (!selfDrawn || index < 0 || static_cast<size_t>(index) >= parsed.ranges.size()) return rectangles;
    const Point range = parsed.ranges[static_cast<size_t>(index)];
    // The line starts, followed by the end of the text.
    const std::vector<int> offsets = textLayout->getLineOffsets();
    // lineAfter gives the first line start that is at or after the offset, limited to the range 1
    // to the last index. With offsets [0, 10, 20, 25], offset 12 yields 2.
    auto lineAfter = [&](int offset) {
        size_t line = 1;
        while (line < offsets.size() - 1 && offsets[line] < offset) ++line;
        return line;
    };
    // Fewer than two offsets means there is no line to measure.
    if (offsets.size() < 2) return rectangles;
    const size_t startLine = lineAfter(range.x), endLine = lineAfter(range.y);
    if (startLine == endLine) {
        rectangles.push_back(textLayout->getBoundsOfRange(range.x, range.y));
        return rectangles;
    }
    rectangles.push_back(textLayout->getBoundsOfRange(range.x, offsets[startLine] - 1));
    rectangles.push_back(textLayout->getBoundsOfRange(offsets[endLine - 1], range.y));
    for (size_t line = startLine; line + 1 < endLine; ++line)
        rectangles.push_back(textLayout->getLineBounds(static_cast<int>(line)));
    return rectangles;
}

int Link::linkAt(int x, int y) {
    // The first link with a rectangle containing the point wins, or -1 when none does.
    for (size_t i = 0; i < parsed.ranges.size(); ++i) {
        for (const Rectangle& rect : getLinkRectangles(static_cast<int>(i)))
            if (rect.contains(x, y)) return static_cast<int>(i);
    }
    return -1;
}

void Link::sendSelection(int index) {
    auto event = make<Event>();
    // The event carries the link's id, so index must be a valid range index.
    event->text = parsed.ids[static_cast<size_t>(index)];
    sendEventRecord(KIT::Selection, event);
}

void Link::drawLinks(graphics::GC* gc, const RECT& rect) {
    drawBackgroundRect(gc->handle, rect);
    // A disabled window draws its text in the grey colour. The layout is drawn at the client
    // origin.
    if (!IsWindowEnabled(handle)) gc->setForeground(disabledTextColor.get());
    textLayout->draw(gc, 0, 0);
    // Focus rectangles are drawn only while the control has focus and a link is focused, one for
    // each piece of that link.
    if (hasFocus() && focusedLink != -1) {
        for (const Rectangle& bounds : getLinkRectangles(focusedLink))
            gc->drawFocus(bounds.x, bounds.y, bounds.width, bounds.height);
    }
    if (hooks(KIT::Paint) || filters(KIT::Paint)) {
        auto event = make<Event>();
        // Paint listeners draw with the same GC. It is cleared after the send so the event does
        // not keep it past gc->dispose.
        event->gc = gc;
        event->x = rect.left;
        event->y = rect.top;
        event->width = rect.right - rect.left;
        event->height = rect.bottom - rect.top;
        sendEventRecord(KIT::Paint, event);
        event->gc = nullptr;
    }
}

Result Link::onPaint(WPARAM wParam, LPARAM lParam) {
    if (!selfDrawn) return Control::onPaint(wParam, lParam);
    const auto alive = keepAlive(this);  // Paint listeners may dispose the link
    PAINTSTRUCT ps{};
    auto data = make<graphics::GCData>();
    data->paintStruct = &ps;
    data->windowHandle = handle;
    Ref<graphics::GC> gc = graphics::GC::createForDrawable(this, data);
    // ps is read only after the GC has been made with a pointer to it.
    const RECT rect = ps.rcPaint;
    // An empty paint area skips drawing, but the GC is still disposed.
    if (rect.right > rect.left && rect.bottom > rect.top) drawLinks(gc.get(), rect);
    gc->dispose();
    return OS::ZERO;
}

Result Link::onPrintClient(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onPrintClient(wParam, lParam);
    if (!selfDrawn || isDisposed()) return r;
    auto data = make<graphics::GCData>();
    data->device = display;
    // The control's foreground pixel is given to the GC so that a print matches the on-screen
    // text.
    data->foreground = graphics::OptionalPixel(getForegroundPixel());
    Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(reinterpret_cast<HDC>(wParam), data);
    RECT client{};
    GetClientRect(handle, &client);
    drawLinks(gc.get(), client);
    gc->dispose();
    return r;
}

Result Link::onSize(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onSize(wParam, lParam);
    if (!selfDrawn || isDisposed()) return r;
    RECT client{};
    GetClientRect(handle, &client);
    // The layout wraps at the client width. A client width of 0 passes -1 to the layout instead.
    textLayout->setWidth(client.right > 0 ? static_cast<int>(client.right) : -1);
    redraw();
    return r;
}

Result Link::onSetFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onSetFocus(wParam, lParam);
    if (selfDrawn && !isDisposed()) redraw();  // the focus rectangle
    return r;
}

Result Link::onKillFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onKillFocus(wParam, lParam);
    if (selfDrawn && !isDisposed()) redraw();
    return r;
}

// The shared handlers consume a press only when a control's own drag
// detection takes it, which a link has none of (MouseDown and MouseUp are
// posted and cannot refuse them): only a link disposed by a listener stops here.
Result Link::onLButtonDown(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onLButtonDown(wParam, lParam);
    if (!selfDrawn || isDisposed()) return r;
    // A press takes focus only when the text has links. setFocus may dispose the link, so disposal
    // is checked again.
    if (focusedLink != -1) setFocus();
    if (isDisposed()) return r;
    // Signed words keep coordinates to the left of or above the control negative.
    const int index = linkAt(OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam));
    if (index != -1) {
        // The pressed link also becomes the focused one. A redraw is needed only if the focus
        // moved.
        if (index != focusedLink) redraw();
        focusedLink = pressedLink = index;
    }
    return r;
}

Result Link::onLButtonUp(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onLButtonUp(wParam, lParam);
    if (!selfDrawn || isDisposed()) {
        pressedLink = -1;
        return r;
    }
    // pressedLink is cleared on every release. A selection is sent only when the release lands on
    // the link that was pressed; pressing link 0 and releasing over link 1 sends nothing.
    const int pressed = std::exchange(pressedLink, -1);
    if (pressed != -1 && linkAt(OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam)) == pressed)
        sendSelection(pressed);
    return r;
}

Result Link::onMouseMove(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onMouseMove(wParam, lParam);
    // The cursor is left alone while the left button is held down.
    if (!selfDrawn || isDisposed() || (wParam & MK_LBUTTON)) return r;
    if (linkAt(OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam)) != -1)
        setCursor(display->getSystemCursor(HAND_CURSOR).get());
    else
        setCursor(nullptr);
    return r;
}

// ---- Messages -------------------------------------------------------------------------------------------

Result Link::onChar(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onChar(wParam, lParam);
    // A character the base handler consumed, or one that disposed the link, is not handled again.
    if (r || isDisposed()) return r;
    if (!selfDrawn) {
        // The native control acts on these keys as key presses.
        if (wParam == ' ' || wParam == '\r' || wParam == '\t')
            return resultOf(callWindowProc(handle, WM_KEYDOWN, wParam, lParam));
        return std::nullopt;
    }
    // A text without links ignores these keys.
    if (focusedLink == -1) return std::nullopt;
    switch (wParam) {
    case ' ':
    case '\r': sendSelection(focusedLink); break;
    case '\t': {
        const int last = static_cast<int>(parsed.ranges.size()) - 1;
        // Tab moves one link, clamped at both ends. With 3 links and link 2 focused, Tab gives
        // clamp(3, 0, 2) = 2, so nothing changes, and onGetDlgCode no longer asks for Tab.
        const int next = std::clamp(focusedLink + (shiftDown() ? -1 : 1), 0, last);
        if (next != focusedLink) {
            focusedLink = next;
            redraw();
        }
        break;
    }
    default: break;
    }
    return std::nullopt;
}

Result Link::onKeyDown(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onKeyDown(wParam, lParam);
    if (r || selfDrawn) return r;
    return isLinkKey(wParam) ? OS::ZERO : std::nullopt;  // handled on WM_CHAR
}

Result Link::onGetDlgCode(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onGetDlgCode(wParam, lParam);
    if (r) return r;
    // In the native mode, links are counted by asking LM_GETITEM for each index until it fails,
    // and the focused one is recorded along the way.
    int count = 0, focused = 0;
    LRESULT code = 0;
    if (selfDrawn) {
        count = static_cast<int>(parsed.ranges.size());
        focused = focusedLink;
    } else {
        for (;; ++count) {
            LITEM item{};
            item.mask = LIF_ITEMINDEX | LIF_STATE;
            item.iLink = count;
            item.stateMask = LIS_FOCUSED;
            if (!SendMessageW(handle, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item))) break;
            if (item.state & LIS_FOCUSED) focused = count;
        }
        code = callWindowProc(handle, WM_GETDLGCODE, wParam, lParam);
    }
    // A text without links is reported as static and never wants Tab.
    if (count == 0) return resultOf(code | DLGC_STATIC);
    // Tab moves between the links before it leaves the control.
    const bool shift = shiftDown();
    // With 3 links and link 1 focused, an unshifted Tab stays in the control. With link 2 focused,
    // the base dialog handling applies.
    if ((!shift && focused < count - 1) || (shift && focused > 0)) return resultOf(code | DLGC_WANTTAB);
    return std::nullopt;
}

Result Link::onSetFont(WPARAM wParam, LPARAM lParam) {
    auto font = reinterpret_cast<HFONT>(wParam);
    // A self-drawn link gives its layout a Font made from the handle. A null handle resets the
    // layout's font.
    if (selfDrawn) textLayout->setFont(font ? graphics::Font::createFromHandle(display, font).get() : nullptr);
    // A non-zero lParam is the redraw request that comes with WM_SETFONT.
    if (lParam != 0) InvalidateRect(handle, nullptr, TRUE);
    // The handle is remembered so that onGetFont can answer when the class procedure returns none.
    fontHandle = font;
    return Control::onSetFont(wParam, lParam);
}

Result Link::onGetFont(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onGetFont(wParam, lParam);
    if (r) return r;
    // The class procedure's font is used first, then the remembered one, and finally defaultFont,
    // which is stored for later calls.
    LRESULT given = callWindowProc(handle, WM_GETFONT, wParam, lParam);
    if (given != 0) return resultOf(given);
    if (!fontHandle) fontHandle = defaultFont();
    return resultOf(reinterpret_cast<LRESULT>(fontHandle));
}

Result Link::onNcHitTest(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onNcHitTest(wParam, lParam);
    if (r || selfDrawn) return r;
    // In the native mode, the whole window hit-tests as client area.
    return resultOf(HTCLIENT);
}

Result Link::wmColorChild(WPARAM wParam, LPARAM lParam) {
    Result r = Control::wmColorChild(wParam, lParam);
    // Only a disabled native link is recoloured here.
    if (selfDrawn || IsWindowEnabled(handle)) return r;
    auto hdc = reinterpret_cast<HDC>(wParam);
    // The grey text colour is set even when the base result is returned.
    SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    if (r) return r;
    // Otherwise the background colour and a solid brush of that colour are returned.
    SetBkColor(hdc, static_cast<COLORREF>(getBackgroundPixel()));
    return resultOf(reinterpret_cast<LRESULT>(findBrush(getBackgroundPixel(), BS_SOLID)));
}

Result Link::wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    if (!hdr) return std::nullopt;
    if (hdr->code == NM_CLICK || hdr->code == NM_RETURN) {
        const LITEM& item = reinterpret_cast<NMLINK*>(hdr)->item;
        const std::string url = OS::fromWide(item.szUrl);
        const std::vector<std::string>& ids = parsed.ids;
        // The link's own address names it best: some systems count the plain
        // text between links in iLink. Otherwise iLink, only when our reader
        // sees that many links.
        const bool known = !url.empty() && std::find(ids.begin(), ids.end(), url) != ids.end();
        // With ids {"a", "b"}, a URL of "b" selects "b". An empty URL with iLink 1 selects ids[1].
        // Neither case sends an event.
        const int index = item.iLink;
        const bool inRange = index >= 0 && static_cast<size_t>(index) < ids.size();
        if (known || inRange) {
            auto event = make<Event>();
            event->text = known ? url : ids[static_cast<size_t>(index)];
            sendEventRecord(KIT::Selection, event);
            // A listener that disposed the link stops the base handler from running.
            if (isDisposed()) return std::nullopt;
        }
    }
    return Control::wmNotifyChild(hdr, wParam, lParam);
}

}  // namespace kit::widgets
