// A control's properties, its window's life, its place in the tree, the dock
// and anchor layout, and the base handling of its messages.
#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kit/kithelper/Scopes.h"
#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/control/Control.h"
#include "forms/control/DragDrop.h"
#include "forms/form/Form.h"
#include "forms/internal/win.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/utils.h"

namespace forms::control {

using application::Application;

namespace {

// Mouse buttons of the library's mouse events.

uint32_t mouseButtons(WPARAM keys) {
    uint32_t b = 0;
    if (keys & MK_LBUTTON) b |= MouseButtons::Left;
    if (keys & MK_RBUTTON) b |= MouseButtons::Right;
    if (keys & MK_MBUTTON) b |= MouseButtons::Middle;
    return b;
}

// Move or size only, never activate or reorder.
constexpr UINT PlainPos = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
constexpr UINT ShowChild = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;
constexpr UINT ShowTop = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;
constexpr UINT HideChild = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW;
constexpr UINT FrameChanged = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;

Size clientOf(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// The direct child windows of w, topmost first.
std::vector<HWND> childWindows(HWND w) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

}  // namespace

Control::Control() : dropRegistration_(std::make_unique<DropRegistration>()) {}

void Control::setAllowDrop(bool allow) { dropRegistration_->setAllowDrop(allow, *this, hwnd_); }
bool Control::allowDrop() const { return dropRegistration_->allowDrop(); }
DropTarget* Control::dropTarget() const { return dropRegistration_->target(); }

Control::~Control() { deleteBackgroundBrush(); }

void Control::spareStop() { kit::kithelper::utils::exitNotImplemented(); }

bool Control::opEquals(const kit::Object* other) const {
    auto* c = dynamic_cast<const Control*>(other);
    return c && equalsControl(*c);
}

int Control::opCmp(const kit::Object* other) const {
    auto* c = dynamic_cast<const Control*>(other);
    return c ? compareControl(*c) : -1;
}

bool Control::equalsControl(const Control& other) const {
    if (hwnd_) return hwnd_ == other.hwnd_;
    return this == &other;
}

int Control::compareControl(const Control& other) const {
    if (hwnd_ && hwnd_ == other.hwnd_) return 0;
    return DObject::opCmp(&other);
}

HWND Control::getHandle() {
    if (!hwnd_) createHandle();
    return hwnd_;
}

void Control::setBit(CBits b, bool on) {
    if (on)
        cbits_ |= static_cast<uint32_t>(b);
    else
        cbits_ &= ~static_cast<uint32_t>(b);
}

void Control::setStyleBit(ControlStyles bits, bool on) {
    if (on)
        ctrlStyle_ |= static_cast<uint32_t>(bits);
    else
        ctrlStyle_ &= ~static_cast<uint32_t>(bits);
}

void Control::setStyle(uint32_t s) {
    if (hwnd_) SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(s));
    style_ = s;
}

void Control::setExStyle(uint32_t s) {
    if (hwnd_) SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(s));
    exStyle_ = s;
}

void Control::markRecreating() {
    setBit(CBits::Recreating, true);
    for (auto& c : controls_.items()) c->markRecreating();
}

// ----- properties -----

void Control::setBoundsCore(int x, int y, int width, int height, BoundsSpecified specified) {
    if (specified == BoundsSpecified::None) return;
    if (!hwnd_) {
        if (any(specified, BoundsSpecified::X)) bounds_.x = x;
        if (any(specified, BoundsSpecified::Y)) bounds_.y = y;
        if (any(specified, BoundsSpecified::Width)) bounds_.width = clientSize_.width = std::max(width, 0);
        if (any(specified, BoundsSpecified::Height)) bounds_.height = clientSize_.height = std::max(height, 0);
        return;
    }
    UINT flags = PlainPos;
    if (any(specified, BoundsSpecified::Location)) {
        flags &= ~static_cast<UINT>(SWP_NOMOVE);
        if (!any(specified, BoundsSpecified::X)) x = bounds_.x;
        if (!any(specified, BoundsSpecified::Y)) y = bounds_.y;
    }
    if (any(specified, BoundsSpecified::Size)) {
        flags &= ~static_cast<UINT>(SWP_NOSIZE);
        if (!any(specified, BoundsSpecified::Width)) width = bounds_.width;
        if (!any(specified, BoundsSpecified::Height)) height = bounds_.height;
    }
    SetWindowPos(hwnd_, nullptr, x, y, width, height, flags);
}

void Control::setClientSizeCore(int width, int height) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
    setBoundsCore(0, 0, r.right - r.left, r.bottom - r.top, BoundsSpecified::Size);
}

void Control::setText(const std::string& value) {
    if (hwnd_) {
        if (getStyleBit(ControlStyles::CacheText)) cachedText_ = value;
        internal::utf::setWindowText(hwnd_, value);  // WM_SETTEXT raises textChanged
    } else {
        cachedText_ = value;
    }
}

std::string Control::text() const {
    if (hwnd_ && !getStyleBit(ControlStyles::CacheText)) return internal::utf::getWindowText(hwnd_);
    return cachedText_;
}

void Control::setVisibleCore(bool b) {
    if (hwnd_) {
        if (visible() == b) return;
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, b ? (parent() ? ShowChild : ShowTop) : HideChild);
        return;
    }
    setBit(CBits::Visible, b);
    style_ = b ? (style_ | WS_VISIBLE) : (style_ & ~static_cast<uint32_t>(WS_VISIBLE));
    if (b) {
        createHandle();
        createChildHandles();
    }
}

void Control::setEnabled(bool b) {
    if (enabled() == b) return;
    if (hwnd_) {
        EnableWindow(hwnd_, b);  // WM_ENABLE updates the style and raises enabledChanged
        return;
    }
    style_ = b ? (style_ & ~static_cast<uint32_t>(WS_DISABLED)) : (style_ | WS_DISABLED);
    onEnabledChanged(event::EventArgs::empty());
}

Color Control::backColor() const {
    if (ownBackColor_) return *ownBackColor_;
    if (Control* p = parent()) return p->backColor();
    return drawing::SystemColors::buttonFace();
}

Color Control::foreColor() const {
    if (ownForeColor_) return *ownForeColor_;
    if (Control* p = parent()) return p->foreColor();
    return drawing::SystemColors::buttonText();
}

drawing::Font* Control::font() const {
    if (ownFont_) return ownFont_.get();
    if (Control* p = parent()) return p->font();
    return defaultFont();
}

drawing::Font* Control::defaultFont(ControlFont which) {
    // The stock GUI font, shared and never deleted.
    static const kit::Ref<drawing::Font> stock =
        kit::make<drawing::Font>(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), drawing::Ownership::Borrowed);
    if (which != ControlFont::Message) return stock.get();
    // Made once from the system's settings; the stock font when they cannot be read.
    static const kit::Ref<drawing::Font> message = [] {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return stock;
        return kit::make<drawing::Font>(metrics.lfMessageFont);
    }();
    return message.get();
}

namespace {
// The empty colour stands for "no own colour".
std::optional<Color> ownColor(Color c) { return c.isEmpty() ? std::nullopt : std::optional<Color>(c); }
}  // namespace

void Control::setBackColor(Color c) {
    if (ownColor(c) == ownBackColor_) return;
    deleteBackgroundBrush();
    ownBackColor_ = ownColor(c);
    onBackColorChanged(event::EventArgs::empty());
    handDown<&Control::backColor, &Control::hasOwnBackColor, &Control::onBackColorChanged>();
    if (hwnd_) redraw(true);
}

void Control::setForeColor(Color c) {
    if (ownColor(c) == ownForeColor_) return;
    ownForeColor_ = ownColor(c);
    onForeColorChanged(event::EventArgs::empty());
    handDown<&Control::foreColor, &Control::hasOwnForeColor, &Control::onForeColorChanged>();
    if (hwnd_) redraw(true);
}

void Control::setFont(kit::Ref<drawing::Font> f) {
    if (ownFont_.get() == f.get()) return;
    ownFont_ = std::move(f);
    // Without an own font the window gets the effective one, never a null handle.
    if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()->handle()), TRUE);
    onFontChanged(event::EventArgs::empty());
    handDown<&Control::font, &Control::hasOwnFont, &Control::onFontChanged>();
}

void Control::onBackColorChanged(event::EventArgs& e) {
    deleteBackgroundBrush();
    backColorChanged.raise(this, e);
}

void Control::onForeColorChanged(event::EventArgs& e) { foreColorChanged.raise(this, e); }

void Control::onFontChanged(event::EventArgs& e) {
    if (hwnd_ && !ownFont_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()->handle()), TRUE);
    fontChanged.raise(this, e);
}

// A child whose getter answers something else (a text box's own window
// colour) does not show the value, and neither do its descendants.
template <auto Get, auto HasOwn, auto Raise>
void Control::handDown() {
    const auto value = (this->*Get)();
    for (auto& c : controls_.items()) {
        Control& k = *c;
        if ((k.*HasOwn)() || !((k.*Get)() == value)) continue;
        (k.*Raise)(event::EventArgs::empty());
        k.handDown<Get, HasOwn, Raise>();
    }
}

RightToLeft Control::rightToLeft() const {
    if (hasOwnRightToLeft()) return ownRightToLeft_;
    if (Control* p = parent()) return p->rightToLeft();
    return RightToLeft::No;
}

void Control::setRightToLeft(RightToLeft v) {
    if (v == ownRightToLeft_) return;
    ownRightToLeft_ = v;
    onRightToLeftChanged(event::EventArgs::empty());
    handDownRightToLeft();
}

void Control::handDownRightToLeft() {
    applyReadingOrder();
    for (auto& c : controls_.items()) {
        if (c->hasOwnRightToLeft()) continue;  // it and its descendants keep their order
        c->onRightToLeftChanged(event::EventArgs::empty());
        c->handDownRightToLeft();
    }
}

// The control's own window follows its own setting too, not only the
// inherited one: a control set right to left reads right to left.
void Control::applyReadingOrder() {
    constexpr auto Rtl = static_cast<uint32_t>(WS_EX_RTLREADING);
    uint32_t ex = rightToLeft() == RightToLeft::Yes ? (exStyle_ | Rtl) : (exStyle_ & ~Rtl);
    if (ex == exStyle_) return;
    setExStyle(ex);
    redraw(false);
}

void Control::raiseAmbientChanges(const Ambient& before) {
    const Control* p = parent();
    const Ambient now = p ? p->ambient() : ambient();
    event::EventArgs& none = event::EventArgs::empty();
    if (!hasOwnRightToLeft() && now.rightToLeft != before.rightToLeft) {
        onRightToLeftChanged(none);
        handDownRightToLeft();
    }
    if (!hasOwnBackColor() && !(now.back == before.back)) {
        onBackColorChanged(none);
        handDown<&Control::backColor, &Control::hasOwnBackColor, &Control::onBackColorChanged>();
    }
    if (!hasOwnForeColor() && !(now.fore == before.fore)) {
        onForeColorChanged(none);
        handDown<&Control::foreColor, &Control::hasOwnForeColor, &Control::onForeColorChanged>();
    }
    if (!hasOwnFont() && now.font != before.font) {
        onFontChanged(none);
        handDown<&Control::font, &Control::hasOwnFont, &Control::onFontChanged>();
    }
    if (!hasOwnCursor() && now.cursor != before.cursor) {
        onCursorChanged(none);
        handDown<&Control::cursor, &Control::hasOwnCursor, &Control::onCursorChanged>();
    }
}

void Control::setRegion(kit::Ref<drawing::Region> r) {
    if (region_.get() == r.get()) return;
    region_ = std::move(r);
    if (hwnd_) applyRegion();
}

void Control::applyRegion() {
    if (!region_) {
        SetWindowRgn(hwnd_, nullptr, TRUE);
        return;
    }
    // The system takes the region it is given; the control keeps its own.
    kit::internal::win32::UniqueRegion copy(CreateRectRgn(0, 0, 1, 1));
    if (!copy.get() || CombineRgn(copy.get(), region_->handle(), nullptr, RGN_COPY) == ERROR) return;
    if (SetWindowRgn(hwnd_, copy.get(), TRUE)) (void)copy.release();
}

HBRUSH Control::backgroundBrush() {
    QL_INVARIANT(brushStateHolds());
    if (backBrush_) return backBrush_;
    Control* p = parent();
    if (!ownBackColor_ && p && p->backColor() == backColor()) {
        // The parent's brush is the parent's to delete: asked for each time,
        // never kept, or the control would paint with it after moving to
        // another parent of its colour or outliving this one.
        return p->backgroundBrush();
    }
    Color c = backColor();
    backBrush_ = c.createBrush();
    const bool owned = !c.isSystem();  // system colour brushes are shared and never deleted
    ownBrush_.reset(owned ? backBrush_ : nullptr);
    setBit(CBits::OwnBrush, owned);
    QL_INVARIANT(brushStateHolds());
    return backBrush_;
}

bool Control::brushStateHolds() const {
    return has(CBits::OwnBrush) == (ownBrush_.get() != nullptr) && (!ownBrush_ || ownBrush_.get() == backBrush_);
}

void Control::deleteBackgroundBrush() {
    ownBrush_.reset();
    setBit(CBits::OwnBrush, false);
    backBrush_ = nullptr;
    QL_INVARIANT(brushStateHolds());
}

void Control::applyBorderStyle(BorderStyle value) {
    constexpr auto Edge = static_cast<uint32_t>(WS_EX_CLIENTEDGE);
    constexpr auto Line = static_cast<uint32_t>(WS_BORDER);
    switch (value) {
    case BorderStyle::None:
        setStyle(style_ & ~Line);
        setExStyle(exStyle_ & ~Edge);
        break;
    case BorderStyle::Fixed3D:
        setStyle(style_ & ~Line);
        setExStyle(exStyle_ | Edge);
        break;
    case BorderStyle::FixedSingle:
        setExStyle(exStyle_ & ~Edge);
        setStyle(style_ | Line);
        break;
    }
    updateFrame();
}

BorderStyle Control::borderStyleFromBits() const {
    if (exStyle_ & WS_EX_CLIENTEDGE) return BorderStyle::Fixed3D;
    if (style_ & WS_BORDER) return BorderStyle::FixedSingle;
    return BorderStyle::None;
}

base::Cursor* Control::cursor() const {
    if (ownCursor_) return ownCursor_.get();
    if (Control* p = parent()) return p->cursor();
    return defaultCursor();
}

base::Cursor* Control::defaultCursor() {
    // The shared arrow; a shared cursor is never destroyed.
    static const kit::Ref<base::Cursor> arrow = kit::make<base::Cursor>(LoadCursorW(nullptr, IDC_ARROW), false);
    return arrow.get();
}

void Control::setCursor(kit::Ref<base::Cursor> c) {
    if (ownCursor_.get() == c.get()) return;
    ownCursor_ = std::move(c);
    onCursorChanged(event::EventArgs::empty());
    handDown<&Control::cursor, &Control::hasOwnCursor, &Control::onCursorChanged>();
}

void Control::onCursorChanged(event::EventArgs& e) {
    // Under the pointer the new cursor shows at once, not at the next move.
    POINT p{};
    if (hwnd_ && visible() && enabled() && GetCursorPos(&p) && WindowFromPoint(p) == hwnd_) {
        LRESULT hit = SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(LOWORD(hit), WM_MOUSEMOVE));
    }
    cursorChanged.raise(this, e);
}

void Control::onSetCursor(base::Message& m) {
    if (reinterpret_cast<HWND>(m.wParam) != m.hWnd) {
        defWndProc(m);
        return;
    }
    base::Cursor* c = cursor();
    auto wanted = reinterpret_cast<LONG_PTR>(c ? c->handle : nullptr);
    if (static_cast<LONG_PTR>(GetClassLongPtrW(m.hWnd, GCLP_HCURSOR)) != wanted)
        SetClassLongPtrW(m.hWnd, GCLP_HCURSOR, wanted);
    m.result = DefWindowProcW(m.hWnd, m.msg, m.wParam, m.lParam);  // the base processing, never a system class's
}

void Control::setContextMenu(kit::Ref<menu::ContextMenu> m) {
    if (contextMenu_.get() == m.get()) return;
    contextMenu_ = std::move(m);
    if (hwnd_) onContextMenuChanged(event::EventArgs::empty());
}

void Control::setDock(DockStyle v) {
    if (v == dock_) return;
    DockStyle old = dock_;
    dock_ = v;
    if (v == DockStyle::None) {
        if (old != DockStyle::None) setBit(CBits::Docked, false);
        return;
    }
    if (old == DockStyle::None && has(CBits::Docked)) throw base::FormsException("Control already has a layout");
    setBit(CBits::Docked, true);
    if (hwnd_) onDockChanged(event::EventArgs::empty());
}

void Control::onDockChanged(event::EventArgs& e) {
    if (Control* p = parent()) p->performLayout(this, true);
    dockChanged.raise(this, e);
}

void Control::setAnchor(Anchor a) {
    anchor_ = a;
    anchorDistances_.taken = false;
    rememberAnchorDistances();
}

namespace {
// Sums of coordinates and sizes, which a caller may set to any int, are
// worked out wide and kept to what a coordinate holds.
int clampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
int64_t farEdge(int at, int size) { return int64_t{at} + size; }
}  // namespace

void Control::rememberAnchorDistances() {
    Control* p = parent();
    if (!p) return;
    Bounds area = p->displayRectangle();
    anchorDistances_ = {clampToInt(int64_t{bounds_.x} - area.x), clampToInt(int64_t{bounds_.y} - area.y),
                        clampToInt(farEdge(area.x, area.width) - farEdge(bounds_.x, bounds_.width)),
                        clampToInt(farEdge(area.y, area.height) - farEdge(bounds_.y, bounds_.height)), true};
}

// ----- the tree -----

size_t Control::ControlCollection::length() const { return items().size(); }

Control* Control::ControlCollection::at(size_t i) const {
    auto all = items();
    return i < all.size() ? all[i].get() : nullptr;
}

std::vector<kit::Ref<Control>> Control::ControlCollection::items() const {
    if (!owner_.hwnd_) return array_;
    std::vector<kit::Ref<Control>> out;
    for (HWND w : childWindows(owner_.hwnd_))
        if (Control* c = Application::lookupControl(w)) out.emplace_back(c);
    return out;
}

void Control::ControlCollection::add(Control* c) {
    if (c) c->setParent(&owner_);
}

int Control::ControlCollection::indexOf(const Control* c) const {
    if (!c) return -1;
    if (!owner_.hwnd_) {
        for (size_t i = 0; i < array_.size(); ++i)
            if (array_[i]->equalsControl(*c)) return static_cast<int>(i);
        return -1;
    }
    if (!c->hwnd_) return -1;
    auto all = childWindows(owner_.hwnd_);
    auto it = std::find(all.begin(), all.end(), c->hwnd_);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

bool Control::ControlCollection::takeFromArray(const Control* c) {
    for (auto it = array_.begin(); it != array_.end(); ++it) {
        if ((*it)->equalsControl(*c)) {
            array_.erase(it);  // the others keep their order
            return true;
        }
    }
    return false;
}

void Control::ControlCollection::remove(Control* c) {
    // A child whose window is not made yet (its parent's window is making
    // the children's) is in neither the array nor the child windows; it is
    // still a child to remove.
    const bool pending = c && owner_.hwnd_ && !c->hwnd_ && c->parent() == &owner_;
    if (indexOf(c) < 0 && !pending) return;
    kit::Ref<Control> keep(c);
    if (!owner_.hwnd_) {
        (void)takeFromArray(c);
        c->parent_ = nullptr;
    } else {
        // The control survives its window and can be added again as it was.
        c->destroyWindowKeepingState();
        c->parent_ = nullptr;
        owner_.performLayout(c, true);  // the space it took is free
    }
    ControlEventArgs e(c);
    owner_.onControlRemoved(e);
}

void Control::ControlCollection::removeAt(size_t i) {
    if (!owner_.hwnd_) {
        if (i < array_.size()) remove(array_[i].get());
        return;
    }
    auto all = childWindows(owner_.hwnd_);
    if (i >= all.size()) return;
    if (Control* c = Application::lookupControl(all[i]))
        remove(c);
    else
        DestroyWindow(all[i]);
}

// A control that moves keeps its window, and with it its text, children,
// state and focus: the window changes parent. Events follow in this order:
// parentChanged, the old parent's controlRemoved, the new parent's
// controlAdded, then the changes of the inherited values.
void Control::setParent(Control* p) {
    Control* old = parent();
    if (p == old) return;
    if (!(style_ & WS_CHILD) || (exStyle_ & WS_EX_MDICHILD))
        throw base::FormsException("Cannot add a top level control to a control");
    refuseCycleThrough(p);
    const auto alive = kit::kithelper::keepAlive(this);  // leaving the old parent drops its reference
    const auto oldAlive = kit::kithelper::keepAlive(old);  // still told of the removal below
    // The values the control inherited from the old parent, compared below
    // with the new parent's.
    const Ambient before = old ? old->ambient() : ambient();
    if (old && !old->hwnd_) (void)old->controls_.takeFromArray(this);
    parent_ = p;
    if (p && p->hwnd_) {
        setBit(CBits::AddedWithoutParentWindow, false);
        if (hwnd_) {
            reparentWindow(p->hwnd_);
        } else {
            createHandle();
            createChildHandles();
        }
    } else {
        if (p) p->controls_.array_.emplace_back(this);
        if (hwnd_) park();
    }
    if (p) rememberAnchorDistances();
    ControlEventArgs e(this);
    onParentChanged(event::EventArgs::empty());
    if (old) {
        old->performLayout(this, true);
        old->onControlRemoved(e);
    }
    if (p) p->onControlAdded(e);
    raiseAmbientChanges(before);
    if (!p) return;
    if (p->hwnd_)
        initLayout();
    else
        setBit(CBits::AddedWithoutParentWindow, true);  // laid out when its window is made
}

void Control::windowPrerequisites(std::vector<const Control*>& out) const {
    if (const Control* p = parent()) out.push_back(p);
}

// A control inside itself, or a form owned round a ring, would ask itself
// for every inherited value and make its window after its own, for ever.
// The relations form no ring before the change, so the walk ends; `seen`
// keeps it from walking a shared ancestor twice.
void Control::refuseCycleThrough(const Control* link) const {
    std::vector<const Control*> pending{link}, seen;
    while (!pending.empty()) {
        const Control* c = pending.back();
        pending.pop_back();
        if (!c || std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
        if (c == this) throw base::FormsException("Circular control reference");
        seen.push_back(c);
        c->windowPrerequisites(pending);
    }
}

// Out of sight under the parking window, which is never shown, until the new
// parent has a window to take it (createChildHandles); a control without a
// parent waits there too rather than showing on the desktop.
void Control::park() { reparentWindow(Application::parkingWindow()); }

// The system hides the window while it changes parent and hands its focus to
// the old parent: neither is the control's own doing, so the hide and show
// are not its visibility (they pass as during a re-creation) and the focus
// comes back. The window goes last among its new siblings, as add appends.
void Control::reparentWindow(HWND newParent) {
    HWND focus = GetFocus();
    bool hadFocus = focus && (focus == hwnd_ || IsChild(hwnd_, focus));
    kit::kithelper::OnExit passing([this, before = isRecreating()] { setBit(CBits::Recreating, before); });
    setBit(CBits::Recreating, true);
    SetParent(hwnd_, newParent);
    SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (hadFocus && GetFocus() != focus && IsWindowVisible(focus)) SetFocus(focus);
}

int Control::childIndex() const {
    Control* p = parent();
    if (!p) return 0;
    if (!p->hwnd_) return p->controls_.indexOf(this);
    int n = 0;
    for (HWND w : childWindows(p->hwnd_)) {
        if (w == hwnd_) return n;
        Control* c = Application::lookupControl(w);
        if (c && c->parent() == p) ++n;
    }
    return -1;
}

Control* Control::topLevelControl() {
    if (hwnd_) {
        HWND w = hwnd_;
        while (HWND up = GetParent(w)) {
            if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) break;  // an owner, not a parent
            w = up;
        }
        return Application::lookupControl(w);
    }
    Control* c = this;
    while (Control* p = c->parent()) c = p;
    return c;
}

form::Form* Control::findForm() {
    for (Control* c = this; c; c = c->parent())
        if (auto* f = dynamic_cast<form::Form*>(c)) return f;
    return nullptr;
}

bool Control::hasChildren() const { return hwnd_ ? GetWindow(hwnd_, GW_CHILD) != nullptr : !controls_.array_.empty(); }

void Control::createChildHandles() {
    std::vector<kit::Ref<Control>> taken = std::move(controls_.array_);
    controls_.array_.clear();
    for (auto& c : taken) {
        // A handler of an earlier child's new window may have disposed or
        // removed this one: it gets no window here.
        if (c->parent() != this || c->isDisposed()) continue;
        if (c->hwnd_ && !c->isRecreating()) {  // a window kept across a move
            c->reparentWindow(hwnd_);
            continue;
        }
        c->createHandle();
        c->createChildHandles();
    }
}

// ----- window life -----

void Control::createParams(CreateParams& cp) {
    cp.className = "FORMS_Control";
    cp.caption = cachedText_;
    cp.parent = parent() ? parent()->getHandle() : nullptr;
    cp.instance = Application::registerBaseClasses();
    cp.x = bounds_.x;
    cp.y = bounds_.y;
    cp.width = bounds_.width;
    cp.height = bounds_.height;
    cp.classStyle = classStyle_;
    cp.exStyle = exStyle_;
    style_ |= WS_VISIBLE;
    if (!visible()) style_ &= ~static_cast<uint32_t>(WS_VISIBLE);
    cp.style = style_;
}

void Control::takeCreateParams(CreateParams& cp) {
    createParams(cp);
    cachedText_ = cp.caption;
    classStyle_ = cp.classStyle;
    exStyle_ = cp.exStyle;
    style_ = cp.style;
}

void Control::createHandle() {
    if (hwnd_) return;
    auto failure = [this] {
        std::string message = "Control creation failure";
        if (!name_.empty()) message += " (" + name_ + ")";
        return base::FormsException(message);
    };
    if (isDisposed()) throw failure();
    if (Control* p = parent()) {
        p->createHandle();
        if (hwnd_) return;
    }
    CreateParams cp;
    takeCreateParams(cp);
    uint32_t ex = exStyle_;
    if (getStyleBit(ControlStyles::ContainerControl) && (style_ & WS_CHILD)) ex |= WS_EX_CONTROLPARENT;
    bool show = (style_ & WS_VISIBLE) != 0;
    const auto alive =
        kit::kithelper::keepAlive(this);  // handlers of the messages creation sends may dispose the control
    Application::setCreatingControl(this);
    HWND h = internal::utf::createWindowEx(ex, cp.className, cp.caption, style_ & ~static_cast<uint32_t>(WS_VISIBLE),
                                           cp.x, cp.y, cp.width, cp.height, cp.parent, cp.menu, cp.instance, cp.param);
    Application::setCreatingControl(nullptr);
    if (!h) throw failure();
    if (show) SetWindowPos(h, nullptr, 0, 0, 0, 0, parent() ? ShowChild : ShowTop);
}

void Control::destroyHandle() {
    if (hwnd_ && !windowEnding()) DestroyWindow(hwnd_);
}

std::vector<kit::Ref<Control>> Control::subtree() {
    std::vector<kit::Ref<Control>> tree;
    auto collect = [&tree](auto& self, Control& c) -> void {
        tree.emplace_back(&c);
        for (auto& k : c.controls_.items()) self(self, *k);
    };
    collect(collect, *this);
    return tree;
}

// The destruction passes for a re-creation in the whole subtree: every window
// leaves its text in its control and its children in the child list's array
// (WM_DESTROY), and the hides it brings are not the controls' own. The next
// createHandle then makes the windows again as they were.
void Control::destroyWindowKeepingState() {
    if (!hwnd_ || windowEnding()) return;
    struct Marked {
        kit::Ref<Control> control;
        bool wasRecreating;
    };
    std::vector<Marked> tree;
    for (auto& c : subtree()) tree.push_back({c, c->isRecreating()});
    kit::kithelper::OnExit restore([&tree] {
        for (auto& m : tree) m.control->setBit(CBits::Recreating, m.wasRecreating);
    });
    for (auto& m : tree) m.control->setBit(CBits::Recreating, true);
    DestroyWindow(hwnd_);
}

void Control::recreateHandle() {
    if (!hwnd_ || isRecreating() || windowEnding()) return;
    bool hadFocus = focused();
    HWND above = GetWindow(hwnd_, GW_HWNDPREV);
    const std::vector<kit::Ref<Control>> tree = subtree();
    // The re-creation ends when the new windows stand, however this call
    // ends: a show, a hide or a second change that needs a new window, made
    // later in the same handler, is the control's own again. (Left set until
    // the loop ran, the show's visibility was never recorded and the second
    // change was dropped.)
    kit::kithelper::OnExit ended([&tree] {
        for (auto& c : tree) c->setBit(CBits::Recreating, false);
    });
    markRecreating();
    destroyHandle();
    if (isDisposed()) return;  // a handler of the old window's end disposed it: nothing to make again
    createHandle();
    // With no window above it the new window goes to the top of its order,
    // as an ordinary window: HWND_TOPMOST would lift a top-level window
    // above every other program's for good.
    SetWindowPos(hwnd_, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    if (hadFocus) select(/*directed=*/false, /*forward=*/false);
}

void Control::recreateIfIdle() {
    if (!isRecreating()) recreateHandle();
}

void Control::disposeCore(bool disposing) {
    // A handler of the window's end may dispose the control again while
    // this disposal destroys the window: the disposal is told once, here.
    const bool first = !isDisposed();
    if (disposing) {
        setBit(CBits::Disposed, true);
        name_.clear();
        ownFont_ = {};
        contextMenu_ = {};
        ownCursor_ = {};
        region_ = {};
        reservedRef_ = {};
        cachedText_.clear();
        deleteBackgroundBrush();
        std::vector<kit::Ref<Control>> children = std::move(controls_.array_);
        controls_.array_.clear();  // no cycle is left behind
        for (auto& c : children) {
            c->parent_ = nullptr;
            // A window parked for this control's window would wait for ever;
            // its control is left as a removed one.
            c->destroyWindowKeepingState();
        }
    }
    if (hwnd_) {
        destroyHandle();
        if (first) onDisposed(event::EventArgs::empty());
    }
    if (disposing) parent_ = nullptr;
}

void Control::redraw(bool withChildren) {
    if (hwnd_)
        RedrawWindow(hwnd_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | (withChildren ? RDW_ALLCHILDREN : RDW_NOCHILDREN));
}

void Control::redrawSelf() {
    if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

void Control::updateFrame() {
    if (hwnd_) SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, FrameChanged);
}

void Control::onHandleCreated(event::EventArgs&) {
    if (!has(CBits::VisualStyles)) {
        if (HMODULE theme = GetModuleHandleA("uxtheme.dll")) {
            using SetTheme = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
            if (auto fn = reinterpret_cast<SetTheme>(reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme"))))
                fn(hwnd_, L" ", L" ");  // a blank theme name switches the theme off
        }
    }
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()->handle()), FALSE);
    if (region_) applyRegion();
    dropRegistration_->handleCreated(hwnd_);
}

// ----- layout -----

void Control::resumeLayout(bool performNow) {
    if (layoutSuspendCount_ > 0) --layoutSuspendCount_;
    if (performNow && layoutSuspendCount_ == 0) performLayout(nullptr, true);
}

void Control::performLayout(Control* affected, bool onlyWhenVisible) {
    if (onlyWhenVisible && !visible()) return;
    if (has(CBits::InLayout) || layoutSuspendCount_ != 0) return;
    LayoutEventArgs e(affected);
    onLayout(e);
}

void Control::initLayout() {
    if (Control* p = parent(); p && visible() && hasWindow()) p->performLayout(this, true);
}

void Control::onLayout(LayoutEventArgs& e) {
    setBit(CBits::InLayout, true);
    kit::kithelper::OnExit clear([this] { setBit(CBits::InLayout, false); });
    Bounds area = displayRectangle();
    for (auto& c : controls_.items()) {
        if (!c->visible() || !c->hasWindow() || (c->controlKind() & 0x6)) continue;  // MDI children lay out themselves
        if (c->dock_ != DockStyle::None)
            layoutDocked(*c, area);
        else
            layoutAnchored(*c);
    }
    layout.raise(this, e);
}

// The children listed first take the outermost strips.
void Control::layoutDocked(Control& c, Bounds& area) {
    constexpr auto XYW = BoundsSpecified::X | BoundsSpecified::Y | BoundsSpecified::Width;
    constexpr auto XYH = BoundsSpecified::X | BoundsSpecified::Y | BoundsSpecified::Height;
    switch (c.dock_) {
    case DockStyle::None: break;
    case DockStyle::Top:
        c.setBoundsCore(area.x, area.y, area.width, 0, XYW);
        area.y += c.bounds_.height;
        area.height -= c.bounds_.height;
        break;
    case DockStyle::Bottom:
        c.setBoundsCore(area.x, area.y + area.height - c.bounds_.height, area.width, 0, XYW);
        area.height -= c.bounds_.height;
        break;
    case DockStyle::Left:
        c.setBoundsCore(area.x, area.y, 0, area.height, XYH);
        area.x += c.bounds_.width;
        area.width -= c.bounds_.width;
        break;
    case DockStyle::Right:
        c.setBoundsCore(area.x + area.width - c.bounds_.width, area.y, 0, area.height, XYH);
        area.width -= c.bounds_.width;
        break;
    case DockStyle::Fill: c.setBoundsCore(area.x, area.y, area.width, area.height, BoundsSpecified::All); break;
    }
}

// A child anchored to two opposite edges stretches; to one of them it moves
// with that edge; to neither it keeps its place.
void Control::layoutAnchored(Control& c) {
    if (c.anchor_ == Anchor::TopLeft) return;
    if (!c.anchorDistances_.taken) return;
    Bounds area = displayRectangle();
    const AnchorDistances& d = c.anchorDistances_;
    Bounds b = c.bounds_;
    bool left = any(c.anchor_, Anchor::Left), right = any(c.anchor_, Anchor::Right);
    bool top = any(c.anchor_, Anchor::Top), bottom = any(c.anchor_, Anchor::Bottom);
    if (right) {
        const int64_t r = farEdge(area.x, area.width) - d.right;
        if (left)
            b.width = clampToInt(std::max<int64_t>(0, r - b.x));
        else
            b.x = clampToInt(r - b.width);
    }
    if (bottom) {
        const int64_t btm = farEdge(area.y, area.height) - d.bottom;
        if (top)
            b.height = clampToInt(std::max<int64_t>(0, btm - b.y));
        else
            b.y = clampToInt(btm - b.height);
    }
    if (!(b == c.bounds_)) c.setBoundsCore(b.x, b.y, b.width, b.height, BoundsSpecified::All);
}

void Control::onVisibleChanged(event::EventArgs& e) {
    if (Control* p = parent()) {
        suspendLayout();
        p->performLayout(this, true);
        resumeLayout(false);
    }
    if (visible()) performLayout(this, true);
    visibleChanged.raise(this, e);
    if (visible() && hwnd_) {
        HWND f = GetFocus();
        if (!f || (f == hwnd_ && !getStyleBit(ControlStyles::Selectable)) || !IsWindowVisible(f))
            selectNextControl(nullptr, /*forward=*/true, /*tabStopOnly=*/true, /*nested=*/true, /*wrap=*/false);
    }
}

// ----- messages -----

bool Control::lacksRecord(const base::Message& m) {
    if (m.lParam != 0) return false;
    switch (m.msg) {
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HELP:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_GETMINMAXINFO:
    case WM_STYLECHANGED: return true;
    default: return false;
    }
}

void Control::trackWindowState(base::Message& m) {
    if (has(CBits::ReadClientSize)) {
        setBit(CBits::ReadClientSize, false);
        clientSize_ = clientOf(m.hWnd);
    }
    if (lacksRecord(m)) return;
    switch (m.msg) {
    case WM_NCCALCSIZE: setBit(CBits::ReadClientSize, true); break;
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(m.lParam);
        if (!isRecreating() && (wp->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) {
            bool shown = !(wp->flags & SWP_HIDEWINDOW);
            setBit(CBits::Visible, shown);
            style_ = shown ? (style_ | WS_VISIBLE) : (style_ & ~static_cast<uint32_t>(WS_VISIBLE));
        }
        bool noChange = (wp->flags & SWP_NOSIZE) && (wp->flags & SWP_NOMOVE) && !(wp->flags & SWP_FRAMECHANGED);
        if (!noChange) {
            bounds_ = {wp->x, wp->y, wp->cx, wp->cy};
            clientSize_ = clientOf(m.hWnd);
        }
        if ((wp->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || !(wp->flags & SWP_NOSIZE)) {
            constexpr uint32_t MinMax = WS_MINIMIZE | WS_MAXIMIZE;
            style_ = (style_ & ~MinMax) | (static_cast<uint32_t>(GetWindowLongPtrW(m.hWnd, GWL_STYLE)) & MinMax);
        }
        break;
    }
    case WM_STYLECHANGED: {
        const auto* ss = reinterpret_cast<const STYLESTRUCT*>(m.lParam);
        if (static_cast<int>(m.wParam) == GWL_STYLE)
            style_ = ss->styleNew;
        else if (static_cast<int>(m.wParam) == GWL_EXSTYLE)
            exStyle_ = ss->styleNew;
        break;
    }
    case WM_ENABLE: style_ = static_cast<uint32_t>(GetWindowLongPtrW(m.hWnd, GWL_STYLE)); break;
    case WM_NCCREATE: {
        RECT r{};
        GetWindowRect(m.hWnd, &r);
        HWND p = GetParent(m.hWnd);
        if (p && (style_ & WS_CHILD)) MapWindowPoints(nullptr, p, reinterpret_cast<POINT*>(&r), 2);
        bounds_ = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        clientSize_ = clientOf(m.hWnd);
        break;
    }
    case WM_CREATE:
        try {
            setBit(CBits::HasWindow, true);
            if (GetClassLongPtrW(m.hWnd, GCL_STYLE) != classStyle_) SetClassLongPtrW(m.hWnd, GCL_STYLE, classStyle_);
            clientSize_ = clientOf(m.hWnd);
            if (!getStyleBit(ControlStyles::CacheText)) cachedText_.clear();
            createChildHandles();
        } catch (...) {
            Application::handleThreadException(kit::kithelper::captureException(std::current_exception()));
        }
        break;
    case WM_DESTROY:
        setBit(CBits::HasWindow, false);
        if (allowDrop()) RevokeDragDrop(m.hWnd);  // the system holds the target only while the window lives
        if (!isRecreating()) setBit(CBits::Loaded, false);
        onWindowDestroyed();
        if (isRecreating()) {
            if (!getStyleBit(ControlStyles::CacheText)) cachedText_ = internal::utf::getWindowText(m.hWnd);
            for (HWND w : childWindows(m.hWnd))
                if (Control* c = Application::lookupControl(w)) controls_.array_.emplace_back(c);
        }
        break;
    default: break;
    }
}

// The control's message handling, one group of messages a step. Each step
// answers NotMine for a message outside its group, so exactly one step acts.
void Control::wndProc(base::Message& m) {
    if (lacksRecord(m)) {
        m.result = 0;  // nor default processing: it would read the record too
        return;
    }
    if (m.msg == controlNameMessage() && m.msg != 0) {
        onGetControlName(m);
        return;
    }
    for (auto step : {&Control::dispatchLifecycle, &Control::dispatchPainting, &Control::dispatchReflected,
                      &Control::dispatchInput, &Control::dispatchMouse}) {
        switch ((this->*step)(m)) {
        case Dispatch::Handled: return;
        case Dispatch::Default: defWndProc(m); return;
        case Dispatch::NotMine: break;
        }
    }
    defWndProc(m);
}

// Creation, destruction, activation, focus, enabling, text and placement.
Control::Dispatch Control::dispatchLifecycle(base::Message& m) {
    switch (m.msg) {
    case WM_CREATE:
        if (has(CBits::AddedWithoutParentWindow) && visible()) {
            if (Control* p = parent()) {
                suspendLayout();
                p->performLayout(this, true);
                resumeLayout(false);
            }
            performLayout(nullptr, true);
        }
        defWndProc(m);
        onHandleCreated(event::EventArgs::empty());
        handleCreated.raise(this, event::EventArgs::empty());
        return Dispatch::Handled;
    case WM_DESTROY: onHandleDestroyed(event::EventArgs::empty()); return Dispatch::Default;
    case WM_ACTIVATE:
        if (LOWORD(m.wParam) == WA_INACTIVE) setBit(CBits::LeftButtonDown, false);
        return Dispatch::Default;
    case WM_SETFOCUS: onGotFocus(event::EventArgs::empty()); return Dispatch::Default;
    case WM_KILLFOCUS:
        setBit(CBits::LeftButtonDown, false);
        onLostFocus(event::EventArgs::empty());
        return Dispatch::Default;
    case WM_ENABLE: onEnabledChanged(event::EventArgs::empty()); return Dispatch::Default;
    case WM_SETTEXT:
        defWndProc(m);
        if (getStyleBit(ControlStyles::CacheText)) cachedText_ = internal::utf::getWindowText(m.hWnd);
        onTextChanged(event::EventArgs::empty());
        return Dispatch::Handled;
    case WM_CLOSE:
    case WM_SETFONT: m.result = 0; return Dispatch::Handled;
    case WM_WINDOWPOSCHANGED: onWindowPosChanged(m); return Dispatch::Handled;
    default: return Dispatch::NotMine;
    }
}

// Painting, erasing, printing and colour or setting changes.
Control::Dispatch Control::dispatchPainting(base::Message& m) {
    switch (m.msg) {
    case WM_PAINT: onPaintMessage(m); return Dispatch::Handled;
    case WM_ERASEBKGND: onEraseBackground(m); return Dispatch::Handled;
    case WM_PRINTCLIENT: {
        auto dc = reinterpret_cast<HDC>(m.wParam);
        SetBkColor(dc, backColor().toRgb());
        SetTextColor(dc, foreColor().toRgb());
        PaintEventArgs e(kit::make<drawing::Graphics>(dc, drawing::Ownership::Borrowed),
                         Bounds{0, 0, clientSize_.width, clientSize_.height});
        onPaint(e);
        return Dispatch::Handled;
    }
    case WM_SYSCOLORCHANGE:
        onSystemColorsChanged(event::EventArgs::empty());
        sendToChildren(m);
        return Dispatch::Default;
    case WM_SETTINGCHANGE:
    case WM_PALETTECHANGED: sendToChildren(m); return Dispatch::Default;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (controlOfWindowOrAncestor(reinterpret_cast<HWND>(m.lParam))) {
            reflectTo(reinterpret_cast<HWND>(m.lParam), m);
            return Dispatch::Handled;
        }
        return Dispatch::Default;
    default: return Dispatch::NotMine;
    }
}

// Notifications and commands handed back to the child or menu they came from.
Control::Dispatch Control::dispatchReflected(base::Message& m) {
    switch (m.msg) {
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
        if (di->CtlType != ODT_MENU) {
            reflectTo(di->hwndItem, m);
            return Dispatch::Handled;
        }
        return Dispatch::Default;
    }
    case WM_MEASUREITEM: {
        // The request names its control only by an identifier, which the
        // library reads as the control's window.
        const auto* mi = reinterpret_cast<const MEASUREITEMSTRUCT*>(m.lParam);
        if (mi->CtlType != ODT_MENU) {
            reflectTo(reinterpret_cast<HWND>(static_cast<UINT_PTR>(mi->CtlID)), m);
            return Dispatch::Handled;
        }
        return Dispatch::Default;
    }
    case WM_NOTIFY: reflectTo(reinterpret_cast<const NMHDR*>(m.lParam)->hwndFrom, m); return Dispatch::Handled;
    case WM_COMMAND:
        if (m.lParam && controlOfWindowOrAncestor(reinterpret_cast<HWND>(m.lParam))) {
            reflectTo(reinterpret_cast<HWND>(m.lParam), m);
            return Dispatch::Handled;
        }
        menu::reflectMenuMessage(m);
        return Dispatch::Default;
    case WM_INITMENU: menu::reflectMenuMessage(m); return Dispatch::Default;
    case WM_INITMENUPOPUP:
        if (!HIWORD(m.lParam)) menu::reflectMenuMessage(m);  // not the system menu
        return Dispatch::Default;
    case WM_MENUSELECT:
        if (!(HIWORD(m.wParam) & MF_SYSMENU)) menu::reflectMenuMessage(m);
        return Dispatch::Default;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(m.wParam) == m.hWnd && contextMenu_) {
            onContextMenuMessage(m);
            return Dispatch::Handled;
        }
        return Dispatch::Default;
    default: return Dispatch::NotMine;
    }
}

// Dialog codes, keys, the cursor and help requests.
Control::Dispatch Control::dispatchInput(base::Message& m) {
    switch (m.msg) {
    case WM_GETDLGCODE: onGetDialogCode(m); return Dispatch::Handled;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: m.result = processKeyEventArgs(m) ? 0 : 1; return Dispatch::Handled;
    case WM_SETCURSOR: onSetCursor(m); return Dispatch::Handled;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(m.lParam);
        HelpEventArgs e({info->MousePos.x, info->MousePos.y});
        onHelpRequested(e);
        if (e.handled) {
            m.result = 1;
            return Dispatch::Handled;
        }
        return Dispatch::Default;
    }
    default: return Dispatch::NotMine;
    }
}

// Mouse buttons, moves, the wheel, hovering and leaving.
Control::Dispatch Control::dispatchMouse(base::Message& m) {
    switch (m.msg) {
    case WM_MOUSEMOVE: onMouseMoveMessage(m); return Dispatch::Handled;
    case WM_LBUTTONDOWN: {
        setBit(CBits::LeftButtonDown, true);
        event::MouseEventArgs e(MouseButtons::Left, 1, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam), 0);
        onMouseDown(e);
        return Dispatch::Default;
    }
    case WM_LBUTTONUP: onLeftButtonUp(m); return Dispatch::Handled;
    case WM_LBUTTONDBLCLK: {
        // The second press of a double click went down here too: its release is a click.
        setBit(CBits::LeftButtonDown, true);
        event::MouseEventArgs e(MouseButtons::Left, 2, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam), 0);
        onMouseDown(e);
        if (getStyleBit(ControlStyles::StandardClick) && getStyleBit(ControlStyles::StandardDoubleClick))
            onDoubleClick(event::EventArgs::empty());
        return Dispatch::Default;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        bool right = m.msg == WM_RBUTTONDOWN || m.msg == WM_RBUTTONDBLCLK;
        bool dbl = m.msg == WM_RBUTTONDBLCLK || m.msg == WM_MBUTTONDBLCLK;
        event::MouseEventArgs e(right ? MouseButtons::Right : MouseButtons::Middle, dbl ? 2 : 1, GET_X_LPARAM(m.lParam),
                                GET_Y_LPARAM(m.lParam), 0);
        onMouseDown(e);
        return Dispatch::Default;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        event::MouseEventArgs e(m.msg == WM_RBUTTONUP ? MouseButtons::Right : MouseButtons::Middle, 1,
                                GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam), 0);
        onMouseUp(e);
        return Dispatch::Default;
    }
    case WM_MOUSEWHEEL: {
        event::MouseEventArgs e(mouseButtons(LOWORD(m.wParam)), 0, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam),
                                GET_WHEEL_DELTA_WPARAM(m.wParam));
        onMouseWheel(e);
        return Dispatch::Default;
    }
    case WM_MOUSEHOVER: {
        event::MouseEventArgs e(mouseButtons(m.wParam), 0, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam), 0);
        onMouseHover(e);
        return Dispatch::Default;
    }
    case WM_MOUSELEAVE: {
        setBit(CBits::Tracking, false);
        POINT p{};
        GetCursorPos(&p);
        MapWindowPoints(nullptr, m.hWnd, &p, 1);
        event::MouseEventArgs e(mouseButtons(m.wParam), 0, p.x, p.y, 0);
        onMouseLeave(e);
        return Dispatch::Default;
    }
    default: return Dispatch::NotMine;
    }
}

void Control::onContextMenuMessage(base::Message& m) {
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    if (m.lParam == -1 || static_cast<uint32_t>(m.lParam) == 0xFFFFFFFFu) {  // from the keyboard: at the client origin
        p = {0, 0};
        ClientToScreen(m.hWnd, &p);
    }
    kit::Ref<menu::ContextMenu> keep = contextMenu_;
    SetFocus(m.hWnd);
    SetForegroundWindow(m.hWnd);
    TrackPopupMenu(keep->handle, TPM_RIGHTBUTTON, p.x, p.y, 0, m.hWnd, nullptr);
    m.result = 0;
}

void Control::sendToChildren(const base::Message& m) {
    // A handler of an earlier child may have disposed or removed a later
    // one: it is no longer a child to tell, nor one to make a window for.
    for (auto& c : controls_.items())
        if (c->parent() == this && !c->isDisposed()) SendMessageW(c->getHandle(), m.msg, m.wParam, m.lParam);
}

void Control::reflectTo(HWND child, base::Message& m) {
    if (Control* c = controlOfWindowOrAncestor(child)) {
        kit::Ref<Control> keep(c);
        c->onReflectedMessage(m);
    } else {
        defWndProc(m);
    }
}

void Control::onReflectedMessage(base::Message& m) {
    switch (m.msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        auto dc = reinterpret_cast<HDC>(m.wParam);
        SetBkColor(dc, backColor().toRgb());
        SetTextColor(dc, foreColor().toRgb());
        m.result = reinterpret_cast<LRESULT>(backgroundBrush());
        break;
    }
    default: m.result = 0; break;
    }
}

void Control::onPaintMessage(base::Message& m) {
    kit::internal::win32::PaintDC paint(m.hWnd);
    HDC dc = paint.get();
    const PAINTSTRUCT& ps = paint.paint();
    PaintEventArgs e(kit::make<drawing::Graphics>(dc, drawing::Ownership::Borrowed), Bounds::fromRECT(ps.rcPaint));
    if (ps.fErase) {
        SetBkColor(dc, backColor().toRgb());
        SetTextColor(dc, foreColor().toRgb());
        onPaintBackground(e);
    }
    SetBkColor(dc, backColor().toRgb());
    SetTextColor(dc, foreColor().toRgb());
    onPaint(e);
}

void Control::onEraseBackground(base::Message& m) {
    if (getStyleBit(ControlStyles::Opaque)) {
        m.result = 1;
        return;
    }
    if (getStyleBit(ControlStyles::AllPaintingInPaint)) {
        m.result = 0;
        return;
    }
    auto dc = reinterpret_cast<HDC>(m.wParam);
    SetBkColor(dc, backColor().toRgb());
    SetTextColor(dc, foreColor().toRgb());
    PaintEventArgs e(kit::make<drawing::Graphics>(dc, drawing::Ownership::Borrowed),
                     Bounds{0, 0, clientSize_.width, clientSize_.height});
    onPaintBackground(e);
    m.result = 1;
}

void Control::onPaintBackground(PaintEventArgs& e) {
    const Bounds& c = e.clipRectangle;
    RECT r{c.x, c.y, c.right(), c.bottom()};
    FillRect(e.graphics->handle(), &r, backgroundBrush());
}

void Control::onWindowPosChanged(base::Message& m) {
    UINT f = reinterpret_cast<const WINDOWPOS*>(m.lParam)->flags;
    bool needLayout = false, raisedVisible = false;
    if (f & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) {
        needLayout = true;
        if (!isRecreating()) {
            if (f & SWP_HIDEWINDOW) setBit(CBits::LeftButtonDown, false);
            onVisibleChanged(event::EventArgs::empty());
            raisedVisible = true;
        }
    }
    if (!(f & SWP_NOMOVE)) onMove(event::EventArgs::empty());
    if (!(f & SWP_NOSIZE)) {
        if (has(CBits::RedrawOnResize)) redraw(true);
        onResize(event::EventArgs::empty());
        needLayout = true;
    }
    if (f & SWP_FRAMECHANGED) {
        if (has(CBits::RedrawOnResize)) redraw(true);
        needLayout = true;
    }
    if (raisedVisible) {
        defWndProc(m);
        return;
    }
    if (!((f & SWP_NOSIZE) && (f & SWP_NOZORDER))) {
        suspendLayout();
        if (Control* p = parent()) p->performLayout(this, true);
        resumeLayout(false);
        needLayout = true;
    }
    if (needLayout) performLayout(nullptr, true);
    defWndProc(m);
}

void Control::onMouseMoveMessage(base::Message& m) {
    if (has(CBits::LeftButtonDown) && !(m.wParam & MK_LBUTTON)) setBit(CBits::LeftButtonDown, false);
    if (!has(CBits::Tracking)) {
        setBit(CBits::Tracking, true);
        POINT p{};
        GetCursorPos(&p);
        MapWindowPoints(nullptr, m.hWnd, &p, 1);
        event::MouseEventArgs enter(mouseButtons(m.wParam), 0, p.x, p.y, 0);
        onMouseEnter(enter);
        TRACKMOUSEEVENT t{};
        t.cbSize = sizeof t;
        t.dwFlags = TME_HOVER | TME_LEAVE;
        t.hwndTrack = m.hWnd;
        t.dwHoverTime = HOVER_DEFAULT;
        TrackMouseEvent(&t);
    }
    event::MouseEventArgs e(mouseButtons(m.wParam), 0, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam), 0);
    onMouseMove(e);
    defWndProc(m);
}

void Control::onLeftButtonUp(base::Message& m) {
    if (m.lParam == static_cast<LPARAM>(static_cast<int32_t>(-1)) || static_cast<uint32_t>(m.lParam) == 0xFFFFFFFFu) {
        defWndProc(m);
        return;
    }
    bool wasDown = has(CBits::LeftButtonDown);
    setBit(CBits::LeftButtonDown, false);
    event::MouseEventArgs e(MouseButtons::Left, 1, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam), 0);
    onMouseUp(e);
    // The far edges count as inside.
    bool inside = e.x >= 0 && e.y >= 0 && e.x <= clientSize_.width && e.y <= clientSize_.height;
    if (wasDown && getStyleBit(ControlStyles::StandardClick) && inside && childHandleAt(e.x, e.y) == hwnd_)
        onClick(event::EventArgs::empty());
    defWndProc(m);
}

HWND Control::childHandleAt(int x, int y) const {
    if (x < 0 || y < 0 || x > clientSize_.width || y > clientSize_.height) return nullptr;
    for (auto& c : controls_.items()) {
        if (!c->visible() || !c->hwnd_) continue;
        const Bounds& b = c->bounds_;
        if (x >= b.x && y >= b.y && x <= b.x + b.width && y <= b.y + b.height) return c->hwnd_;
    }
    return hwnd_;
}

bool Control::processKeyEventArgs(base::Message& m) {
    switch (m.msg) {
    case WM_KEYDOWN: {
        event::KeyEventArgs e(static_cast<uint32_t>(m.wParam) | modifierKeys());
        for (unsigned n = LOWORD(m.lParam); n > 0; --n) onKeyDown(e);  // once per repeat
        if (e.handled) return true;
        break;
    }
    case WM_KEYUP: {
        event::KeyEventArgs e(static_cast<uint32_t>(m.wParam) | modifierKeys());
        onKeyUp(e);
        if (e.handled) return true;
        break;
    }
    case WM_CHAR: {
        event::KeyPressEventArgs e(static_cast<char32_t>(m.wParam), modifierKeys());
        onKeyPress(e);
        if (e.handled) return true;
        break;
    }
    default: break;
    }
    defWndProc(m);
    return m.result == 0;
}

}  // namespace forms::control
