/*
 * Implements a container control whose children are the native child windows of its handle. It
 * runs its layout on request, on resize and through the deferral counter, and passes background,
 * font, redraw and shell changes on to its children. While a layout or resize runs, children's new
 * bounds can be collected and then applied in one batched window-positioning call. State bits
 * shared across these paths (layout requested, child layout requested, sizes changed, held
 * move/resize) decide when layouts run and when events fire. It also picks which child takes the
 * focus, and it keeps an optional explicit tab order as weak references.
 */
#include "kit/widgets/Composite.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/GC.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Ancestors.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Layout.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using kit::internal::win32::OS;

Ref<Composite> Composite::create(Composite* parent, int style) {
    Ref<Composite> composite(new Composite(parent, style));
    // The native window is created right after construction, so callers always get a composite
    // that has a handle.
    composite->createWidget();
    return composite;
}

// ---- Window creation --------------------------------------------------------------

void Composite::createHandle() {
    Scrollable::createHandle();
    // Marks the composite as painted by the toolkit; later code uses this bit to decide buffering,
    // focus, transparency and embedding.
    state |= TOOLKIT_DRAWN;
    // Scroll bars rule out drawing the theme background.
    if (!(style & (KIT::H_SCROLL | KIT::V_SCROLL))) state |= SHOWS_THEME_BACKGROUND;
    if (style & KIT::TRANSPARENT) {
        LONG_PTR bits = GetWindowLongPtrW(handle, GWL_EXSTYLE);
        SetWindowLongPtrW(handle, GWL_EXSTYLE, bits | WS_EX_TRANSPARENT);
    }
}

// Keeps the composite's own painting out of its children's areas.
int Composite::widgetStyle() { return Scrollable::widgetStyle() | WS_CLIPCHILDREN; }

void Composite::checkBuffered() {
    // Composites that the toolkit draws skip the base class buffering.
    if (!(state & TOOLKIT_DRAWN)) Scrollable::checkBuffered();
}

void Composite::checkComposited() {
    // A transparent composite makes its parent composited. releaseParent takes the style off
    // again.
    if ((state & TOOLKIT_DRAWN) && (style & KIT::TRANSPARENT) && parent) {
        HWND hwndParent = parent->handle;
        LONG_PTR bits = GetWindowLongPtrW(hwndParent, GWL_EXSTYLE);
        SetWindowLongPtrW(hwndParent, GWL_EXSTYLE, bits | WS_EX_COMPOSITED);
    }
}

// ---- Children ------------------------------------------------------------------------

std::vector<Control*> Composite::getChildrenInternal() {
    std::vector<Control*> children;
    if (!handle) return children;
    // Walks the native children in z-order and skips windows that map to no control. The returned
    // pointers are not held.
    for (HWND hwnd = GetWindow(handle, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        Control* control = display->getControl(hwnd);
        if (control && control != this) children.push_back(control);
    }
    return children;
}

std::vector<Ref<Control>> Composite::heldChildren() {
    std::vector<Ref<Control>> children;
    // Held references keep each child alive while callbacks run over the list.
    for (Control* c : getChildrenInternal()) children.emplace_back(c);
    return children;
}

std::vector<Ref<Control>> Composite::getChildren() {
    checkWidget();
    return heldChildren();
}

int Composite::getChildrenCount() {
    int count = 0;
    // Counts every native child window, including those without a control; setResizeChildren uses
    // this count to size its collection.
    for (HWND hwnd = GetWindow(handle, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) ++count;
    return count;
}

Ref<Layout> Composite::getLayout() {
    checkWidget();
    return layout_;
}

void Composite::setLayout(Ref<Layout> layout) {
    checkWidget();
    layout_ = std::move(layout);
}

std::vector<Control*> Composite::getTabListInternal() {
    std::vector<Control*> list;
    // Without an explicit list, the default order is built by getTabList instead.
    if (!tabList) return list;
    std::vector<WeakRef<Control>> kept;
    for (auto& weak : *tabList) {
        Ref<Control> c = weak.lock();
        if (c && !c->isDisposed()) {
            list.push_back(c.get());
            kept.push_back(weak);
        }
    }
    *tabList = std::move(kept);
    return list;
}

std::vector<Ref<Control>> Composite::getTabList() {
    checkWidget();
    std::vector<Ref<Control>> list;
    if (tabList) {
        for (Control* c : getTabListInternal()) list.emplace_back(c);
        return list;
    }
    // The default tab order is the tab-group children in window order.
    for (Control* c : getChildrenInternal())
        if (c->isTabGroup()) list.emplace_back(c);
    return list;
}

void Composite::setTabList(const std::vector<Control*>* list) {
    checkWidget();
    if (!list) {
        // Null drops the explicit order and goes back to the default.
        tabList = nullptr;
        return;
    }
    // Every entry is checked before anything is stored, so a bad entry leaves the previous list in
    // place.
    for (Control* c : *list) {
        if (!c || c->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (c->parent.get() != this) error(KIT::ERROR_WRONG_PARENT);
    }
    auto copy = std::make_unique<std::vector<WeakRef<Control>>>();
    for (Control* c : *list) copy->emplace_back(c);
    tabList = std::move(copy);
}

void Composite::fixTabList(Control* control) {
    if (!tabList) return;
    auto& list = *tabList;
    size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [control](const WeakRef<Control>& w) { return w.lock().get() == control; }),
               list.end());
    // Falls back to the default order only when this removal emptied the list; an empty list the
    // caller set stays as it is.
    if (list.size() != before && list.empty()) tabList = nullptr;
}

void Composite::removeControl(Control* control) {
    fixTabList(control);
    // Applies any child positions still collected on this composite.
    resizeChildren();
}

int Composite::getBackgroundMode() {
    checkWidget();
    return backgroundMode;
}

void Composite::setBackgroundMode(int mode) {
    checkWidget();
    backgroundMode = mode;
    // Children recompute their state against the new mode.
    for (Control* c : getChildrenInternal()) c->updateBackgroundMode();
}

// ---- Passed on to the children -------------------------------------------------------------

void Composite::updateBackgroundColor() {
    Control::updateBackgroundColor();
    // Only children that inherit the background follow the change.
    for (const Ref<Control>& child : heldChildren())
        if (child->state & INHERITS_BACKGROUND) child->updateBackgroundColor();
}

void Composite::updateBackgroundImage() {
    Control::updateBackgroundImage();
    for (const Ref<Control>& child : heldChildren())
        if (child->state & INHERITS_BACKGROUND) child->updateBackgroundImage();
}

void Composite::updateBackgroundMode() {
    Control::updateBackgroundMode();
    for (const Ref<Control>& child : heldChildren()) child->updateBackgroundMode();
}

void Composite::updateFont(graphics::Font* oldFont, graphics::Font* newFont) {
    Control::updateFont(oldFont, newFont);
    // Disposed children are skipped; a child's update could dispose a sibling.
    for (const Ref<Control>& child : heldChildren())
        if (!child->isDisposed()) child->updateFont(oldFont, newFont);
}

bool Composite::redrawChildren() {
    // When the control's own redraw declines, the children are not redrawn either.
    if (!Control::redrawChildren()) return false;
    for (const Ref<Control>& child : heldChildren()) child->redrawChildren();
    return true;
}

void Composite::fixChildren(Shell* newShell, Shell* oldShell, Decorations* newDecorations, Decorations* oldDecorations,
                            const std::vector<Menu*>& menus) {
    Control::fixChildren(newShell, oldShell, newDecorations, oldDecorations, menus);
    for (const Ref<Control>& child : heldChildren())
        child->fixChildren(newShell, oldShell, newDecorations, oldDecorations, menus);
}

void Composite::drawBackground(graphics::GC* gc, int x, int y, int width, int height) {
    checkWidget();
    // A null or disposed GC is rejected before its handle is read.
    if (!gc) error(KIT::ERROR_ARGUMENT_NULL);
    if (gc->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    HDC hdc = gc->handle;
    {
        // SavedDC restores the clip, window origin and brush origin at the end of the scope.
        const internal::win32::SavedDC saved(hdc);
        IntersectClipRect(hdc, 0, 0, width, height);
        POINT origin{0, 0};
        MapWindowPoints(handle, GetParent(handle), &origin, 1);
        RECT rect{};
        GetWindowRect(handle, &rect);
        // The sum is computed in 64 bits and clamped, so large offsets cannot overflow int.
        const int dx = kithelper::clampToInt(int64_t{x} + origin.x - rect.left),
                  dy = kithelper::clampToInt(int64_t{y} + origin.y - rect.top);
        SetWindowOrgEx(hdc, dx, dy, nullptr);
        SetBrushOrgEx(hdc, dx, dy, nullptr);
        // A hidden window draws nothing unless its drawing is switched on.
        const bool hidden = (GetWindowLongPtrW(handle, GWL_STYLE) & WS_VISIBLE) == 0;
        if (hidden) DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        // Paints pending updates of the whole subtree first, then prints the window into the GC's
        // DC.
        RedrawWindow(handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (OS::PrintWindow) OS::PrintWindow(handle, hdc, 0);
        if (hidden) DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
    }
    rethrowPending();
}

bool Composite::hooksKeys() const { return hooks(KIT::KeyDown) || hooks(KIT::KeyUp); }

// ---- Layout ----------------------------------------------------------------------------

bool Composite::getLayoutDeferred() {
    checkWidget();
    // Counts only this composite's own deferral; isLayoutDeferred also looks at ancestors.
    return layoutCount > 0;
}

bool Composite::isLayoutDeferred() {
    checkWidget();
    return findDeferredControl() != nullptr;
}

Composite* Composite::findDeferredControl() {
    if (layoutCount > 0) return this;
    // Returns the nearest of this composite or its ancestors with a positive deferral count, or
    // null when none defers.
    return parent ? parent->findDeferredControl() : nullptr;
}

void Composite::setLayoutDeferred(bool defer) {
    // Deferrals nest. Example: true, true, false leaves the count at 1 and runs nothing; the next
    // false brings it to 0.
    if (defer) {
        ++layoutCount;
        return;
    }
    // Only the last release runs a layout, and only if one was requested meanwhile. It then lays
    // out the whole subtree.
    if (--layoutCount == 0 && (state & (LAYOUT_REQUESTED | CHILD_LAYOUT_REQUESTED)))
        updateLayout(/*resize=*/true, /*all=*/true);
}

void Composite::layoutChanged(bool changed) {
    checkWidget();
    if (!layout_) return;
    // Only this composite is laid out; children are neither marked nor updated.
    layoutAll(changed, false);
}

void Composite::layoutAll(bool changed, bool all) {
    checkWidget();
    // With `all`, children are still marked and updated even when this composite has no layout.
    if (!layout_ && !all) return;
    markLayout(changed, all);
    updateLayout(true, all);
}

void Composite::markLayout(bool changed, bool all) {
    if (layout_) {
        // A request is recorded only where a layout exists to serve it.
        state |= LAYOUT_REQUESTED;
        if (changed) state |= SIZES_CHANGED;
    }
    if (all)
        for (Control* c : getChildrenInternal()) c->markLayout(changed, all);
}

void Composite::updateLayout(bool resize, bool all) {
    const auto alive = keepAlive(this);  // layouts and Resize listeners may dispose the composite
    if (Composite* deferred = findDeferredControl()) {
        // A deferring ancestor only notes that a child wants layout; setLayoutDeferred runs it
        // when its count drops to 0.
        deferred->state |= CHILD_LAYOUT_REQUESTED;
        return;
    }
    if (state & LAYOUT_REQUESTED) {
        bool sizesChanged = (state & SIZES_CHANGED) != 0;
        // The bits are cleared before the layout runs, so a request made during the layout is kept
        // for a later pass.
        state &= ~(LAYOUT_REQUESTED | SIZES_CHANGED);
        // Child moves made by the layout are collected and then applied together when resizing is
        // switched back on.
        if (resize) setResizeChildren(false);
        // A held copy of the layout survives the layout being replaced or the composite being
        // released while it runs.
        if (Ref<Layout> layout = layout_) layout->layout(this, sizesChanged);
        if (resize) setResizeChildren(true);
    }
    if (all) {
        state &= ~CHILD_LAYOUT_REQUESTED;
        // Held: a layout may dispose a sibling.
        for (auto& c : heldChildren()) c->updateLayout(resize, all);
    }
}

namespace {
// Checks a list of descendants before anything is marked, so a bad entry
// leaves every composite untouched.
void checkDescendants(Composite* self, const std::vector<Control*>* controls) {
    if (!controls) self->error(KIT::ERROR_ARGUMENT_NOT_VALID);
    for (Control* c : *controls) {
        if (!c || c->isDisposed()) self->error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (!hasAncestor(c, self)) self->error(KIT::ERROR_WRONG_PARENT);
    }
}
}  // namespace

void Composite::changed(const std::vector<Control*>* controls) {
    checkWidget();
    checkDescendants(this, controls);
    for (Control* c : *controls) {
        Control* child = c;
        // Walks from the control up to this composite. Each ancestor flushes its cached data for
        // the child on the path; for a control C inside A inside this, A flushes C and this
        // flushes A.
        for (Composite* composite : ancestors(c)) {
            // Where there is no layout, or the cache could not be flushed, the ancestor is marked
            // for new sizes instead.
            if (!composite->layout_ || !composite->layout_->flushCache(child)) composite->state |= SIZES_CHANGED;
            if (composite == this) break;
            child = composite;
        }
    }
}

void Composite::layoutControls(const std::vector<Control*>* controls) {
    checkWidget();
    checkDescendants(this, controls);
    std::vector<Ref<Composite>> work;
    work.reserve(16);
    for (Control* c : *controls) {
        Control* child = c;
        for (Composite* composite : ancestors(c)) {
            if (composite->layout_) {
                composite->state |= LAYOUT_REQUESTED;
                if (!composite->layout_->flushCache(child)) composite->state |= SIZES_CHANGED;
            }
            // Composites are queued innermost first for each control, including those without a
            // layout.
            work.emplace_back(composite);
            if (composite == this) break;
            child = composite;
        }
    }
    // Outer composites first along each path; a composite met twice runs once
    // because its first run clears its request bit.
    for (auto it = work.rbegin(); it != work.rend(); ++it) (*it)->updateLayout(/*resize=*/true, /*all=*/false);
}

Point Composite::computeSize(int wHint, int hHint, bool changed) {
    checkWidget();
    Point size(0, 0);
    if (layout_) {
        // With both hints given the layout is not asked, and the pending sizes-changed bit stays
        // set.
        if (wHint == KIT::DEFAULT || hHint == KIT::DEFAULT) {
            changed |= (state & SIZES_CHANGED) != 0;
            state &= ~SIZES_CHANGED;
            size = layout_->computeSize(this, wHint, hHint, changed);
        } else {
            size = Point(wHint, hHint);
        }
    } else {
        size = minimumSize(wHint, hHint, changed);
    }
    // An empty result falls back to 64 per axis. Example: children reaching 0 by 30 with width
    // hint 100 give 100 by 30 before the trim is added.
    if (size.x == 0) size.x = 64;
    if (size.y == 0) size.y = 64;
    if (wHint != KIT::DEFAULT) size.x = wHint;
    if (hHint != KIT::DEFAULT) size.y = hHint;
    // The trim grows the client size by the scroll bars and borders.
    Rectangle trim = computeTrim(0, 0, size.x, size.y);
    return Point(trim.width, trim.height);
}

// The hints are ignored: the size is the farthest right and bottom edge among the children,
// computed with saturating adds.
Point Composite::minimumSize(int, int, bool) {
    int width = 0, height = 0;
    for (Control* c : getChildrenInternal()) {
        Rectangle r = c->getBounds();
        width = std::max(width, kithelper::saturatingAdd(r.x, r.width));
        height = std::max(height, kithelper::saturatingAdd(r.y, r.height));
    }
    return Point(width, height);
}

// ---- Deferred child positioning ----------------------------------------------------------

void Composite::setResizeChildren(bool resize) {
    if (resize) {
        resizeChildren();
        return;
    }
    // Collection is skipped beyond four nested window-position calls, when a collection already
    // exists, or with fewer than two children; children are then placed at once.
    if (windowPosNesting() > 4) return;
    if (deferredPositions) return;
    int count = getChildrenCount();
    if (count < 2) return;
    // One zeroed entry per child window. Entries left with a null window are skipped when applied.
    deferredPositions = std::make_unique<std::vector<WINDOWPOS>>(static_cast<size_t>(count), WINDOWPOS{});
}

void Composite::resizeChildren() {
    // A move may start a new collection on this composite; apply it as well.
    while (deferredPositions) {
        // Ownership moves out first, so a collection started during the moves is seen by the loop.
        std::unique_ptr<std::vector<WINDOWPOS>> positions = std::move(deferredPositions);
        // If the batch fails, the same entries are applied one window at a time.
        if (!resizeChildrenDeferred(true, positions.get())) resizeChildrenDeferred(false, positions.get());
    }
}

bool Composite::resizeChildrenDeferred(bool defer, std::vector<WINDOWPOS>* positions) {
    // Null means nothing was collected, which counts as success.
    if (!positions) return true;
    HDWP hdwp = nullptr;
    if (defer) {
        hdwp = BeginDeferWindowPos(static_cast<int>(positions->size()));
        // Returning false here makes resizeChildren fall back to immediate positioning.
        if (!hdwp) return false;
    }
    for (const WINDOWPOS& pos : *positions) {
        if (!pos.hwnd) continue;
        if (defer) {
            // A failed DeferWindowPos has already freed the batch.
            hdwp = deferWindowPos(hdwp, pos.hwnd, nullptr, pos.x, pos.y, pos.cx, pos.cy, pos.flags);
            if (!hdwp) return false;
        } else {
            setWindowPos(pos.hwnd, nullptr, pos.x, pos.y, pos.cx, pos.cy, pos.flags);
        }
    }
    if (!defer) return true;
    // The result is taken before rethrowPending, which may throw.
    bool ok = EndDeferWindowPos(hdwp) != 0;
    rethrowPending();
    return ok;
}

void Composite::resizeEmbeddedHandle(HWND embedded, int width, int height) {
    if (!embedded) return;
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(embedded, &process);
    // A window on this thread is not sized here.
    if (thread == GetCurrentThreadId()) return;
    if (process == GetCurrentProcessId() && !display->msgHook) {
        // The embedded window's keys reach this display through a message
        // hook on its thread; a null message wakes that thread so the hook
        // takes effect.
        display->hookEmbedded(thread);
        PostThreadMessageW(thread, WM_NULL, 0, 0);
    }
    // Windows of other threads are only sized asynchronously, so this thread
    // never waits on theirs.
    SetWindowPos(embedded, nullptr, 0, 0, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_ASYNCWINDOWPOS);
}

void Composite::setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) {
    // Beyond four nested window-position calls, the bounds are applied immediately.
    if (windowPosNesting() > 4) defer = false;
    bool drawn = (state & TOOLKIT_DRAWN) != 0;
    if (!defer && drawn) {
        // Stale pending bits are cleared, and Move and Resize are held while the base class
        // applies the bounds.
        state &= ~(RESIZE_PENDING | MOVE_PENDING);
        state |= HOLD_RESIZE | HOLD_MOVE;
    }
    const auto alive = keepAlive(this);  // Move and Resize listeners may dispose the composite
    Scrollable::setBoundsDefer(x, y, width, height, flags, defer);
    if (!defer && drawn) {
        // Whatever the held bounds change left pending is sent once, after the holds are lifted,
        // unless a listener disposed the composite.
        bool moved = (state & MOVE_PENDING) != 0;
        bool resized = (state & RESIZE_PENDING) != 0;
        state &= ~(HOLD_RESIZE | HOLD_MOVE);
        if (moved && !isDisposed()) sendMoveEvent();
        if (resized && !isDisposed()) sendResizeEvent();
    }
}

void Composite::sendResizeEvent() {
    const auto alive = keepAlive(this);  // Resize listeners may dispose the composite
    // Child moves made by Resize listeners and by the layout are collected, then applied in one
    // batch.
    setResizeChildren(false);
    Scrollable::sendResizeEvent();
    if (isDisposed()) return;
    if (layout_) {
        markLayout(/*changed=*/false, /*all=*/false);
        updateLayout(/*resize=*/false, /*all=*/false);
    }
    setResizeChildren(true);
}

Result Composite::onSize(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // Resize listeners may dispose the composite
    Result r;
    // While a resize is held, the layout is skipped here. It runs when setBoundsDefer sends the
    // held resize through sendResizeEvent.
    if (state & HOLD_RESIZE) {
        r = Scrollable::onSize(wParam, lParam);
    } else {
        setResizeChildren(false);
        r = Scrollable::onSize(wParam, lParam);
        if (isDisposed()) return r;
        if (layout_) {
            markLayout(/*changed=*/false, /*all=*/false);
            updateLayout(/*resize=*/false, /*all=*/false);
        }
        setResizeChildren(true);
    }
    if (isDisposed()) return r;
    // Paint listeners get the whole window repainted after a size change, unless NO_REDRAW_RESIZE
    // is set.
    if (IsWindowVisible(handle) && (state & TOOLKIT_DRAWN) && !(style & KIT::NO_REDRAW_RESIZE) && hooks(KIT::Paint))
        InvalidateRect(handle, nullptr, TRUE);
    // A themed background shifts with the window: children show it again.
    if (IsWindowVisible(handle) && OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed() &&
        findThemeControl())
        redrawChildren();
    if ((state & TOOLKIT_DRAWN) && (style & KIT::EMBEDDED))
        resizeEmbeddedHandle(GetWindow(handle, GW_CHILD), OS::getLowWord(lParam), OS::getHighWord(lParam));
    return r;
}

// ---- Focus ---------------------------------------------------------------------------------

bool Composite::childTakesFocus(bool (Control::*take)()) {
    const std::vector<Ref<Control>> children = heldChildren();
    // A radio child gets the first chance; then each remaining child is tried through `take`, in
    // window order.
    for (const Ref<Control>& c : children)
        if (!c->isDisposed() && c->setRadioFocus()) return true;
    for (const Ref<Control>& c : children)
        if (!c->isDisposed() && (c.get()->*take)()) return true;
    return false;
}

// A child's focus events may dispose the composite too.

bool Composite::setFocus() {
    checkWidget();
    const auto alive = keepAlive(this);
    // Children are tried before the composite itself.
    if (childTakesFocus(&Control::setFocus)) return true;
    return !isDisposed() && Scrollable::setFocus();
}

bool Composite::trySetFocus() {
    const auto alive = keepAlive(this);
    if (childTakesFocus(&Control::trySetFocus)) return true;
    return !isDisposed() && Scrollable::trySetFocus();
}

bool Composite::setTabGroupFocus() {
    if (isTabItem()) return setTabItemFocus();
    const auto alive = keepAlive(this);
    bool takeFocus = !(style & KIT::NO_FOCUS);
    // A toolkit-drawn composite takes the focus only when it listens for keys or is embedded;
    // NO_FOCUS is not consulted then.
    if (state & TOOLKIT_DRAWN) takeFocus = hooksKeys() || (style & KIT::EMBEDDED);
    if (takeFocus && setTabItemFocus()) return true;
    if (isDisposed()) return false;
    const std::vector<Ref<Control>> children = heldChildren();
    for (const Ref<Control>& c : children)
        if (!c->isDisposed() && c->isTabItem() && c->setRadioFocus()) return true;
    for (const Ref<Control>& c : children)
        if (!c->isDisposed() && c->isTabItem() && !c->isTabGroup() && c->setTabItemFocus()) return true;
    return false;
}

void Composite::updateUIState() {
    HWND hwndShell = getShell()->handle;
    LRESULT uiState = SendMessageW(hwndShell, WM_QUERYUISTATE, 0, 0);
    // Clears the hide-focus flag on the shell so focus indicators show.
    if (uiState & UISF_HIDEFOCUS)
        SendMessageW(hwndShell, WM_CHANGEUISTATE, OS::makeWParam(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

// ---- Release -------------------------------------------------------------------------------

void Composite::releaseChildren(bool destroy) {
    // Held first: releasing one child drops the table's hold on it.
    releaseEvery([this] { return heldChildren(); });
    // Runs after every child has been released.
    Scrollable::releaseChildren(destroy);
}

void Composite::releaseParent() {
    Scrollable::releaseParent();
    // parent is still set here: releaseHandle clears it later.
    if ((state & TOOLKIT_DRAWN) && (style & KIT::TRANSPARENT) && parent) {
        HWND hwndParent = parent->handle;
        bool stillTransparent = false;
        for (HWND hwnd = GetWindow(hwndParent, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
            // Another transparent sibling still needs the parent composited.
            if (hwnd != handle && (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) {
                stillTransparent = true;
                break;
            }
        }
        if (!stillTransparent) {
            LONG_PTR bits = GetWindowLongPtrW(hwndParent, GWL_EXSTYLE);
            SetWindowLongPtrW(hwndParent, GWL_EXSTYLE, bits & ~static_cast<LONG_PTR>(WS_EX_COMPOSITED));
        }
    }
}

void Composite::releaseWidget() {
    Scrollable::releaseWidget();
    if ((state & TOOLKIT_DRAWN) && (style & KIT::EMBEDDED) && handle) {
        HWND child = GetWindow(handle, GW_CHILD);
        if (child && GetWindowThreadProcessId(child, nullptr) != GetCurrentThreadId()) {
            // The embedded window belongs to another thread: let it outlive us.
            ShowWindow(child, SW_HIDE);
            SetParent(child, nullptr);
        }
    }
    // The layout, the tab list and any collected positions are dropped with the widget.
    layout_ = nullptr;
    tabList = nullptr;
    deferredPositions = nullptr;
}

}  // namespace kit::widgets

namespace kit::widgets {

std::vector<Menu*> Composite::findMenus(Control* control) {
    // Asking about this composite itself yields no menus.
    if (control == this) return {};
    std::vector<Menu*> result = Control::findMenus(control);
    // Collects the control's own result, then each child's in window order.
    for (Control* child : getChildrenInternal()) {
        auto menus = child->findMenus(control);
        result.insert(result.end(), menus.begin(), menus.end());
    }
    return result;
}

}  // namespace kit::widgets
