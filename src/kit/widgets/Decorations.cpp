/*
 * Gives a canvas a window frame: style bits become frame styles, and the window gets a title,
 * icons picked from images, minimized and maximized state, bounds, focus kept across activation, a
 * menu bar and menus, accelerators and a default button. While hidden, the min/max state lives in
 * showCommand and is applied by setVisible. moved and resized, with oldX, oldY, oldWidth and
 * oldHeight, let onMove and onSize skip unchanged reports. The accelerator table is rebuilt lazily
 * whenever it holds STALE_ACCELERATORS. Listeners may dispose the window, so methods that send
 * events keep it alive and check isDisposed after each.
 */
#include "kit/widgets/Decorations.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Messages.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using kit::internal::win32::OS;

namespace {
// The trim bits that NO_TRIM clears.
constexpr int FULL_TRIM = KIT::CLOSE | KIT::TITLE | KIT::MIN | KIT::MAX | KIT::RESIZE | KIT::BORDER;

// length has to be filled before GetWindowPlacement; rcNormalPosition holds the restored bounds
// even while the window is minimized.
WINDOWPLACEMENT placementOf(HWND hwnd) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(hwnd, &placement);
    return placement;
}

}  // namespace

Decorations::Decorations() = default;
// Disposes the icons made from bitmaps, which this object owns.
Decorations::~Decorations() { destroyIcons(); }

// Example: MIN alone becomes MIN|CLOSE|TITLE; NO_TRIM|MIN loses MIN first, so nothing is added.
int Decorations::checkStyle(int style) {
    if (style & KIT::NO_TRIM) style &= ~FULL_TRIM;
    if (style & (KIT::MIN | KIT::MAX | KIT::CLOSE)) style |= KIT::TITLE;
    if (style & (KIT::MIN | KIT::MAX)) style |= KIT::CLOSE;
    return style;
}

void Decorations::createWidget() {
    Canvas::createWidget();
    // Unless changed before the first show, the window appears without being activated.
    showCommand = SW_SHOWNOACTIVATE;
}

void Decorations::createHandle() {
    Canvas::createHandle();
    // The system menu is trimmed only for a window with a parent or TOOL style.
    if (parent || (style & KIT::TOOL)) {
        setParentWindow();
        setSystemMenu();
    }
}

int Decorations::widgetStyle() {
    // Visibility, border and tab stop from the base styles are dropped; the frame bits below
    // replace them.
    int bits = Canvas::widgetStyle() & ~(WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    if (style & KIT::NO_TRIM) return bits;
    if (style & KIT::TITLE) bits |= WS_CAPTION;
    if (style & KIT::MIN) bits |= WS_MINIMIZEBOX;
    if (style & KIT::MAX) bits |= WS_MAXIMIZEBOX;
    // RESIZE gives a sizing frame. Without RESIZE and BORDER a thin border is used; BORDER without
    // RESIZE gets the dialog frame in widgetExtStyle.
    if (style & KIT::RESIZE) {
        bits |= WS_THICKFRAME;
    } else if (!(style & KIT::BORDER)) {
        bits |= WS_BORDER;
    }
    if (style & KIT::CLOSE) bits |= WS_SYSMENU;
    return bits;
}

int Decorations::widgetExtStyle() {
    // Every frame window gets the MDI child extended style and loses the client edge.
    int bits = (Canvas::widgetExtStyle() | WS_EX_MDICHILD) & ~WS_EX_CLIENTEDGE;
    if (!(style & (KIT::NO_TRIM | KIT::RESIZE)) && (style & KIT::BORDER)) bits |= WS_EX_DLGMODALFRAME;
    return bits;
}

// Its base waives the check; this class makes it again.
void Decorations::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

void Decorations::checkOpened() {
    // Before the first show, resized is cleared so setVisible records the client size then.
    if (!opened) resized = false;
}

LRESULT Decorations::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Once the handle is released, messages get no default processing.
    if (!handle) return 0;
    return DefMDIChildProcW(hwnd, msg, wParam, lParam);
}

// ---- Text and images ------------------------------------------------------------------

std::string Decorations::getText() {
    checkWidget();
    int length = GetWindowTextLengthW(handle);
    // An empty title returns early; otherwise the buffer has room for the terminator, and only the
    // characters actually copied are converted.
    if (length == 0) return {};
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(handle, buffer.data(), length + 1);
    return OS::fromWide(buffer.data(), copied);
}

void Decorations::setText(std::string_view text) {
    checkWidget();
    std::wstring wide = OS::toWidez(text);
    if (state & FOREIGN_WINDOW) {
        // The foreign window's own procedure may not expect our text; let the
        // default procedure store it.
        DefWindowProcW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    } else {
        SetWindowTextW(handle, wide.c_str());
    }
}

// A const wrapper over getText, which checks the widget and so is not const.
std::string Decorations::getNameText() const { return const_cast<Decorations*>(this)->getText(); }

Ref<graphics::Image> Decorations::getImage() {
    checkWidget();
    return image;
}

void Decorations::setImage(Ref<graphics::Image> newImage) {
    checkWidget();
    // Null is accepted and removes the single image.
    if (newImage && newImage->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    image = std::move(newImage);
    // The single image is used for both icon sizes.
    setImagesInternal(image.get(), nullptr);
}

std::vector<Ref<graphics::Image>> Decorations::getImages() {
    checkWidget();
    return images;
}

void Decorations::setImages(const std::vector<Ref<graphics::Image>>* newImages) {
    checkWidget();
    if (!newImages) error(KIT::ERROR_ARGUMENT_NULL);
    for (const auto& i : *newImages)
        if (!i || i->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    images = *newImages;
    setImagesInternal(nullptr, &images);
}

void Decorations::destroyIcons() {
    // Only icons made from bitmaps are held here; an ICON image is used directly and never
    // disposed here.
    for (Ref<graphics::Image>* icon : {&smallIcon, &largeIcon}) {
        if (*icon && !(*icon)->isDisposed()) (*icon)->dispose();
        *icon = nullptr;
    }
}

void Decorations::setImagesInternal(graphics::Image* single, const std::vector<Ref<graphics::Image>>* list) {
    // The old icons go first, so they are gone even if no new icon can be made.
    destroyIcons();
    graphics::Image* smallImage = single;
    graphics::Image* largeImage = single;
    std::vector<Ref<graphics::Image>> sorted;
    // A list of one image serves both sizes.
    if (!single && list && list->size() == 1) {
        smallImage = largeImage = (*list)[0].get();
    } else if (!single && list && list->size() > 1) {
        int depth = display->getIconDepth();
        // The sort runs on a copy, so getImages keeps the caller's order.
        sorted = *list;
        std::vector<Ref<graphics::ImageData>> datas;
        for (auto& i : sorted) datas.push_back(i->getImageData());
        // Sorted once for the small icon metrics and then again for the large ones; each time
        // index 0 is taken as the best fit.
        sortImages(sorted, datas, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), depth);
        smallImage = sorted[0].get();
        sortImages(sorted, datas, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), depth);
        largeImage = sorted[0].get();
    }
    // A bitmap becomes an icon that keeps its transparency; an icon serves as it is.
    auto iconOf = [&](graphics::Image* i, Ref<graphics::Image>& owned) -> HICON {
        if (!i) return nullptr;
        if (i->type == KIT::ICON) return static_cast<HICON>(i->handle);
        if (i->type != KIT::BITMAP) return nullptr;
        // The made icon is stored in the owned slot, so destroyIcons releases it later; images of
        // other types give no icon.
        owned = Display::createIcon(i);
        return owned ? static_cast<HICON>(owned->handle) : nullptr;
    };
    HICON hSmall = iconOf(smallImage, smallIcon);
    HICON hLarge = iconOf(largeImage, largeIcon);
    // A null handle removes that icon from the window.
    SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmall));
    SendMessageW(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hLarge));
    // With no icon left on a bordered window the frame is invalidated and redrawn.
    if (!hSmall && !hLarge && (style & KIT::BORDER)) RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// Negative means data1 fits better. Width closeness decides first, then depth when transparency
// matches, then transparency kind. The height is not used. Example: for width 16, widths 16 and 32
// give distances 0 and 16, so -1.
int Decorations::compareImages(const graphics::ImageData* data1, const graphics::ImageData* data2, int width, int,
                               int depth) {
    if (!data1 || !data2) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Distances in 64 bits: a width from the caller may be any int.
    const int64_t value1 = std::llabs(int64_t{data1->width} - width);
    const int64_t value2 = std::llabs(int64_t{data2->width} - width);
    if (value1 != value2) return value1 < value2 ? -1 : 1;
    int transparent1 = data1->getTransparencyType(), transparent2 = data2->getTransparencyType();
    if (transparent1 == transparent2) {
        if (data1->depth == data2->depth) return 0;
        // Example: depths 32 and 8 with display depth 24: 32 exceeds 24, so 1 is returned and the
        // 8-bit image ranks first.
        return data1->depth > data2->depth && data1->depth <= depth ? -1 : 1;
    }
    // Alpha transparency is preferred only from OS version 5.1; before that, a mask comes first.
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 1)) {
        if (transparent1 == KIT::TRANSPARENCY_ALPHA) return -1;
        if (transparent2 == KIT::TRANSPARENCY_ALPHA) return 1;
    }
    if (transparent1 == KIT::TRANSPARENCY_MASK) return -1;
    if (transparent2 == KIT::TRANSPARENCY_MASK) return 1;
    if (transparent1 == KIT::TRANSPARENCY_PIXEL) return -1;
    if (transparent2 == KIT::TRANSPARENCY_PIXEL) return 1;
    return 0;
}

void Decorations::sortImages(std::vector<Ref<graphics::Image>>& images, std::vector<Ref<graphics::ImageData>>& datas,
                             int width, int height, int depth) {
    // The gap halves each round. Pairs gap apart are compared and swapped whenever the first does
    // not rank better; images and datas are swapped together so indices stay matched.
    int length = static_cast<int>(datas.size());
    // A shell sort over both arrays in step, without an early exit.
    for (int gap = length / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < length; ++i) {
            for (int j = i - gap; j >= 0; j -= gap) {
                auto a = static_cast<size_t>(j), b = static_cast<size_t>(j + gap);
                if (compareImages(datas[a].get(), datas[b].get(), width, height, depth) >= 0) {
                    std::swap(images[a], images[b]);
                    std::swap(datas[a], datas[b]);
                }
            }
        }
    }
}

// ---- Minimized and maximized -----------------------------------------------------------

bool Decorations::getMaximized() {
    checkWidget();
    // While hidden, the pending showCommand answers, since the window itself is not zoomed yet.
    if (IsWindowVisible(handle)) return IsZoomed(handle) != 0;
    return showCommand == SW_SHOWMAXIMIZED;
}

void Decorations::setMaximized(bool maximized) {
    checkWidget();
    // Forgetting the startup show command keeps it from overriding this explicit state when
    // setVisible first shows the window.
    Display::forgetStartupInfo();
    setMaximizedInternal(maximized);
}

void Decorations::setMaximizedInternal(bool maximized) {
    // Recorded even while hidden; setVisible applies it on the next show.
    showCommand = maximized ? SW_SHOWMAXIMIZED : SW_RESTORE;
    if (!IsWindowVisible(handle)) return;
    // A window already in the requested state is left alone.
    if (maximized == (IsZoomed(handle) != 0)) return;
    ShowWindow(handle, showCommand);
    UpdateWindow(handle);
    rethrowPending();
}

bool Decorations::getMinimized() {
    checkWidget();
    if (IsWindowVisible(handle)) return IsIconic(handle) != 0;
    return showCommand == SW_SHOWMINNOACTIVE;
}

void Decorations::setMinimized(bool minimized) {
    checkWidget();
    Display::forgetStartupInfo();
    setMinimizedInternal(minimized);
}

void Decorations::setMinimizedInternal(bool minimized) {
    showCommand = minimized ? SW_SHOWMINNOACTIVE : SW_RESTORE;
    if (!IsWindowVisible(handle)) return;
    if (minimized == (IsIconic(handle) != 0)) return;
    int command = showCommand;
    // Minimizing the active window uses SW_MINIMIZE, which also activates the next window;
    // SW_SHOWMINNOACTIVE would leave this one active.
    if (minimized && handle == GetActiveWindow()) command = SW_MINIMIZE;
    ShowWindow(handle, command);
    UpdateWindow(handle);
    rethrowPending();
}

void Decorations::bringToTop() {
    BringWindowToTop(handle);
    rethrowPending();
}

void Decorations::closeWidget() {
    // Held so the object outlives a listener that disposes it.
    const auto alive = keepAlive(this);  // Close listeners may dispose the decorations
    auto event = make<Event>();
    sendEventRecord(KIT::Close, event);
    // A listener can veto by clearing doit; a window a listener already disposed is not disposed
    // again.
    if (event->doit && !isDisposed()) dispose();
}

// ---- Focus -------------------------------------------------------------------------------

void Decorations::setSavedFocus(Control* control) { savedFocus = WeakRef<Control>(control); }

void Decorations::saveFocus() {
    checkWidget();
    Control* control = display->getFocusControlInternal();
    // Only a control of this window, other than the window itself, is remembered.
    if (control && control != this && control->menuShell() == this) setSavedFocus(control);
}

bool Decorations::restoreFocus() {
    Ref<Control> focus = savedFocus.lock();
    // A disposed saved control is forgotten here, so later calls do not try it again.
    if (focus && focus->isDisposed()) {
        savedFocus = nullptr;
        focus = nullptr;
    }
    return focus && focus->restoreSavedFocus();
}

// Called when control moves to newDecorations: every reference this window holds to it is cleared.
void Decorations::fixDecorations(Decorations* newDecorations, Control* control, const std::vector<Menu*>& menus) {
    if (newDecorations == this) return;
    if (savedFocus.lock().get() == control) savedFocus = nullptr;
    if (defaultButton.lock().get() == control) defaultButton = nullptr;
    if (saveDefault.lock().get() == control) saveDefault = nullptr;
    if (menus.empty()) return;
    Menu* menu = control->menu.get();
    if (!menu) return;
    // If a menu of this window is the control's menu, the menu stays here and the control loses
    // it.
    if (std::find(menus.begin(), menus.end(), menu) != menus.end()) {
        // A control staying behind shares the menu: it stays here.
        control->menu = nullptr;
        return;
    }
    // Otherwise the menu moves with the control, and both windows' accelerator tables go stale
    // because the menu items changed owner.
    menu->fixMenus(newDecorations);
    destroyAccelerators();
    newDecorations->destroyAccelerators();
}

void Decorations::dispose() {
    if (isDisposed()) return;
    // The thread is checked before any release begins.
    if (!isValidThread()) error(KIT::ERROR_INVALID_THREAD_ACCESS);
    Canvas::dispose();
}

// ---- Bounds ---------------------------------------------------------------------------------

Rectangle Decorations::getBounds() {
    checkWidget();
    // A minimized window's own rectangle is the small minimized frame, so the restored placement
    // is reported instead.
    if (IsIconic(handle)) {
        RECT r = placementOf(handle).rcNormalPosition;
        return Rectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    return Canvas::getBounds();
}

Point Decorations::getLocation() {
    // Goes through getBounds so a minimized window reports its restored origin too.
    Rectangle r = getBounds();
    return Point(r.x, r.y);
}

Point Decorations::getSize() {
    checkWidget();
    if (IsIconic(handle)) {
        RECT r = placementOf(handle).rcNormalPosition;
        return Point(r.right - r.left, r.bottom - r.top);
    }
    return Canvas::getSize();
}

Rectangle Decorations::getClientArea() {
    checkWidget();
    if (IsIconic(handle)) {
        RECT r = placementOf(handle).rcNormalPosition;
        int width = r.right - r.left, height = r.bottom - r.top;
        // The minimized client area is the restored rectangle less scroll bars and the frame,
        // which AdjustWindowRectEx measures around an empty rectangle; both extents are clamped to
        // zero.
        if (horizontalBar) height -= GetSystemMetrics(SM_CYHSCROLL);
        if (verticalBar) width -= GetSystemMetrics(SM_CXVSCROLL);
        RECT frame{};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE)), GetMenu(handle) != nullptr,
                           static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE)));
        width = std::max(0, width - static_cast<int>(frame.right - frame.left));
        height = std::max(0, height - static_cast<int>(frame.bottom - frame.top));
        return Rectangle(0, 0, width, height);
    }
    return Canvas::getClientArea();
}

Rectangle Decorations::computeTrim(int x, int y, int width, int height) {
    checkWidget();
    // The frame is measured around an empty rectangle and added to the one
    // given, so an extent at the end of int stays there.
    RECT trim{0, 0, 0, 0};
    bool hasMenu = GetMenu(handle) != nullptr;
    // Left and top come back negative and right and bottom positive. Example: 8-pixel borders and
    // a 31-pixel caption give {-8, -31, 8, 8}, so computeTrim(0, 0, 100, 100) returns (-8, -31,
    // 116, 139).
    AdjustWindowRectEx(&trim, static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE)), hasMenu,
                       static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE)));
    if (horizontalBar) trim.bottom += GetSystemMetrics(SM_CYHSCROLL);
    if (verticalBar) trim.right += GetSystemMetrics(SM_CXVSCROLL);
    using kithelper::saturatingAdd;
    const int trimWidth = trim.right - trim.left;
    if (hasMenu && menuBar) {
        // A menu bar too wide for the window wraps into more lines: grow the
        // trim by a menu line until the client area has the height asked for.
        // A bar taller than the window leaves no client area at all, which
        // needs more lines too. It cannot wrap into more lines than it has
        // items.
        const int line = GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYBORDER);
        for (int lines = menuBar->getItemCount(); lines > 0; --lines) {
            // Each round asks WM_NCCALCSIZE what client rectangle a window of the trimmed size
            // would have, and stops once that height reaches the requested height.
            RECT test{0, 0, saturatingAdd(width, trimWidth), saturatingAdd(height, trim.bottom - trim.top)};
            SendMessageW(handle, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&test));
            if (test.bottom - test.top >= height) break;
            // One more menu line: trim.top moves up, which grows the trim height on the next
            // round.
            trim.top -= line;
        }
        rethrowPending();
    }
    return Rectangle(saturatingAdd(x, trim.left), saturatingAdd(y, trim.top), saturatingAdd(width, trimWidth),
                     saturatingAdd(height, trim.bottom - trim.top));
}

void Decorations::setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) {
    // A minimized window keeps its new bounds in the placement and is not moved now.
    if (IsIconic(handle)) {
        setPlacement(x, y, width, height, flags);
        return;
    }
    forceResize();
    RECT rect{};
    GetWindowRect(handle, &rect);
    bool sameOrigin = true;
    if (!(flags & SWP_NOMOVE)) {
        // Setting moved or resized makes onMove and onSize compare later reports with the recorded
        // values.
        sameOrigin = rect.left == x && rect.top == y;
        if (!sameOrigin) moved = true;
    }
    bool sameExtent = true;
    if (!(flags & SWP_NOSIZE)) {
        sameExtent = rect.right - rect.left == width && rect.bottom - rect.top == height;
        if (!sameExtent) resized = true;
    }
    // A maximized window that gets new bounds stores them as its restored placement and is then
    // restored to them.
    if (IsZoomed(handle)) {
        if (sameOrigin && sameExtent) return;
        setPlacement(x, y, width, height, flags);
        setMaximizedInternal(false);
        return;
    }
    Canvas::setBoundsDefer(x, y, width, height, flags, defer);
}

void Decorations::setPlacement(int x, int y, int width, int height, UINT flags) {
    WINDOWPLACEMENT placement = placementOf(handle);
    // The show command follows the current state, so SetWindowPlacement does not minimize,
    // maximize or restore the window.
    placement.showCmd = SW_SHOWNA;
    if (IsIconic(handle))
        placement.showCmd = SW_SHOWMINNOACTIVE;
    else if (IsZoomed(handle))
        placement.showCmd = SW_SHOWMAXIMIZED;
    // Corners are a position plus a size: at the end of int they stay there.
    using kithelper::saturatingAdd;
    RECT& r = placement.rcNormalPosition;
    bool sameOrigin = true;
    if (!(flags & SWP_NOMOVE)) {
        sameOrigin = r.left == x && r.top == y;
        // Width and height are taken in 64 bits and the new corner is clamped. Example: x =
        // INT_MAX - 5 with width 100 gives right = INT_MAX.
        const int64_t oldWidth = int64_t{r.right} - r.left, oldHeight = int64_t{r.bottom} - r.top;
        r.right = kithelper::clampToInt(x + oldWidth);
        r.bottom = kithelper::clampToInt(y + oldHeight);
        r.left = x;
        r.top = y;
    }
    bool sameExtent = true;
    if (!(flags & SWP_NOSIZE)) {
        sameExtent = int64_t{r.right} - r.left == width && int64_t{r.bottom} - r.top == height;
        r.right = saturatingAdd(r.left, width);
        r.bottom = saturatingAdd(r.top, height);
    }
    SetWindowPlacement(handle, &placement);
    rethrowPending();
    // Only a minimized window, whose visible frame does not change, gets Move and Resize sent from
    // here.
    if (!IsIconic(handle)) return;
    const auto alive = keepAlive(this);  // Move, Resize and Iconify listeners may dispose the decorations
    if (!sameOrigin) {
        moved = true;
        Point location = getLocation();
        oldX = location.x;
        oldY = location.y;
        sendEventType(KIT::Move);
        if (isDisposed()) return;
    }
    if (!sameExtent) {
        resized = true;
        Rectangle client = getClientArea();
        oldWidth = client.width;
        oldHeight = client.height;
        sendEventType(KIT::Resize);
        if (isDisposed()) return;
        // The layout runs after Resize listeners, with the new client area.
        if (layout_) {
            markLayout(/*changed=*/false, /*all=*/false);
            updateLayout(/*resize=*/true, /*all=*/false);
        }
    }
}

void Decorations::setSystemMenu() {
    HMENU menu = GetSystemMenu(handle, FALSE);
    if (!menu) return;
    int oldCount = GetMenuItemCount(menu);
    // Each item for a feature the style leaves out is deleted; Restore goes only when both MIN and
    // MAX are absent.
    if (!(style & KIT::RESIZE)) DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    if (!(style & KIT::MIN)) DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
    if (!(style & KIT::MAX)) DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    if (!(style & (KIT::MIN | KIT::MAX))) DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
    int newCount = GetMenuItemCount(menu);
    // Without CLOSE, or once any item was deleted, the task list item goes and Close is found by
    // id to tidy around it.
    if (!(style & KIT::CLOSE) || newCount != oldCount) {
        DeleteMenu(menu, SC_TASKLIST, MF_BYCOMMAND);
        MENUITEMINFOW info{};
        info.cbSize = static_cast<UINT>(OS::getMenuItemInfoSize());
        info.fMask = MIIM_ID;
        int index = 0;
        while (index < newCount) {
            // The search stops at the Close item; index equals newCount when there is none.
            if (GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &info) && info.wID == SC_CLOSE) break;
            ++index;
        }
        if (index != newCount) {
            // The separator just above Close.
            if (index > 0) DeleteMenu(menu, static_cast<UINT>(index - 1), MF_BYPOSITION);
            if (!(style & KIT::CLOSE)) DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
        }
    }
}

// ---- Visibility -----------------------------------------------------------------------------

void Decorations::setVisible(bool visible) {
    checkWidget();
    const auto alive = keepAlive(this);  // Show and Hide listeners may dispose the decorations
    // While drawing is suspended (drawCount set), visibility is tracked by the HIDDEN bit, not by
    // the window.
    bool current = drawCount != 0 ? !(state & HIDDEN) : IsWindowVisible(handle) != 0;
    if (current == visible) return;
    if (visible) {
        // Show is sent before the window appears; a listener that disposes the window stops it.
        sendEventType(KIT::Show);
        if (isDisposed()) return;
        if (drawCount != 0) {
            state &= ~HIDDEN;
        } else {
            if (menuBar) {
                // The menu bar is taken off the display's pending list and drawn before the window
                // shows.
                display->removeBar(menuBar.get());
                DrawMenuBar(handle);
            }
            const STARTUPINFOW* startup = Display::StartupInfo();
            // The show command the process was started with takes precedence until forgotten by
            // setMaximized or setMinimized.
            if (startup && (startup->dwFlags & STARTF_USESHOWWINDOW)) {
                ShowWindow(handle, startup->wShowWindow);
            } else {
                ShowWindow(handle, showCommand);
            }
            rethrowPending();
            if (isDisposed()) return;
            // A window being opened and activated while it was still hidden
            // gave the keyboard to itself (none of its controls could take
            // it then): its control takes it now, before the first paint (a
            // large window takes a while to paint).
            if (opening && handle == GetActiveWindow() && !restoreFocus() && !isDisposed()) traverseGroup(true);
            if (isDisposed()) return;
            opened = true;
            // The first show records position and client size, so the Move and Resize reports that
            // follow are compared with them.
            if (!moved) {
                moved = true;
                Point location = getLocation();
                oldX = location.x;
                oldY = location.y;
            }
            if (!resized) {
                resized = true;
                Rectangle client = getClientArea();
                oldWidth = client.width;
                oldHeight = client.height;
            }
            UpdateWindow(handle);
            rethrowPending();
        }
    } else {
        // Hiding records the current min/max state, so the next show brings it back.
        if (IsIconic(handle))
            showCommand = SW_SHOWMINNOACTIVE;
        else if (IsZoomed(handle))
            showCommand = SW_SHOWMAXIMIZED;
        else
            showCommand = SW_SHOWNOACTIVATE;
        if (drawCount != 0)
            state |= HIDDEN;
        else
            ShowWindow(handle, SW_HIDE);
        rethrowPending();
        if (isDisposed()) return;
        // Hide is sent only after the window is hidden and still alive.
        sendEventType(KIT::Hide);
    }
}

// ---- Release ----------------------------------------------------------------------------------

void Decorations::releaseChildren(bool destroy) {
    if (menuBar) {
        // The bar is moved out first, so menuBar is already empty while it releases.
        Ref<Menu> bar = std::move(menuBar);
        bar->release(false);
    }
    Canvas::releaseChildren(destroy);
    // A Dispose listener may make another menu here: rounds go on until
    // none is left.
    while (!menus.empty()) {
        std::vector<Ref<Menu>> owned;
        // Menus made by listeners in this round land in the fresh list and are disposed in the
        // next round.
        owned.swap(menus);
        for (auto& menu : owned) {
            if (menu && !menu->isDisposed()) menu->dispose();
        }
    }
}

void Decorations::releaseWidget() {
    Canvas::releaseWidget();
    if (accelTable && accelTable != STALE_ACCELERATORS) DestroyAcceleratorTable(accelTable);
    // After release the table reads as stale, and the count as zero.
    accelTable = STALE_ACCELERATORS;
    accelCount = 0;
    destroyIcons();
    image = nullptr;
    images.clear();
    savedFocus = nullptr;
    defaultButton = nullptr;
    saveDefault = nullptr;
}

// ---- Message handlers -------------------------------------------------------------------------

Result Decorations::onActivate(WPARAM wParam, LPARAM lParam) {
    Result r = Canvas::onActivate(wParam, lParam);
    if (r) return r;
    // A window of an embedded foreign toolkit inside this one takes part in
    // activation on its own terms: leave it alone.
    if (lParam != 0 && IsChild(handle, reinterpret_cast<HWND>(lParam))) {
        // The class name is read into a 32-character buffer, so a longer name is cut short and
        // does not match.
        wchar_t name[32] = {};
        GetClassNameW(reinterpret_cast<HWND>(lParam), name, 32);
        // That child is left to take activation itself: zero is returned without Activate events
        // or focus changes.
        if (std::wstring_view(name) == L"SunAwtWindow") return OS::ZERO;
    }
    const auto alive = keepAlive(this);  // Activate and Deactivate listeners may dispose the decorations
    Control* other = display->findControl(reinterpret_cast<HWND>(lParam));
    // Activate and Deactivate are sent only for a shell, and only when the other window is no
    // control or another shell.
    bool otherIsShellOrNone = !other || dynamic_cast<Shell*>(other);
    bool isShell = dynamic_cast<Shell*>(this) != nullptr;
    if (OS::getLowWord(static_cast<intptr_t>(wParam)) != 0) {
        // A high word that is not zero marks an activation while minimized, which sends no
        // Activate event and moves no focus.
        if (OS::getHighWord(static_cast<intptr_t>(wParam)) != 0) return r;
        if (otherIsShellOrNone && isShell) {
            sendEventType(KIT::Activate);
            if (isDisposed()) return OS::ZERO;
        }
        // Focus restored to a saved control needs nothing more from the default procedure.
        if (restoreFocus()) return OS::ZERO;
        // A window being opened has no keyboard to give back: it goes to the
        // first control now, never to the window first. (Hidden, no control
        // can take it: see setVisible.)
        if (opening && !isDisposed() && traverseGroup(true)) return OS::ZERO;
        return std::nullopt;
    }
    {
        // With focus following the mouse the deactivation must not reorder
        // or repaint the windows as inactive.
        Display* d = display;
        const bool lock = d->isXMouseActive();
        // lockActiveWindow is read by onNcActivate and onWindowPosChanging while the Deactivate
        // listeners run.
        if (lock) d->lockActiveWindow = true;
        // The flag is cleared on every way out of this block.
        kithelper::OnExit unlock([d, lock] {
            if (lock) d->lockActiveWindow = false;
        });
        if (otherIsShellOrNone && isShell) {
            sendEventType(KIT::Deactivate);
            // The shell's active control is cleared after its Deactivate listeners.
            if (!isDisposed()) static_cast<Shell*>(this)->setActiveControl(nullptr);
        }
    }
    if (isDisposed()) return OS::ZERO;
    // The focused control is recorded so the next activation can give it back.
    saveFocus();
    return std::nullopt;
}

Result Decorations::onClose(WPARAM wParam, LPARAM lParam) {
    Result r = Canvas::onClose(wParam, lParam);
    if (r) return r;
    // Only an enabled, active window runs the close sequence; returning zero keeps the default
    // procedure from destroying the window, which closeWidget disposes instead.
    if (isEnabled() && isActive()) closeWidget();
    return OS::ZERO;
}

Result Decorations::onKillFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Canvas::onKillFocus(wParam, lParam);
    // Losing focus records which control had it.
    saveFocus();
    return r;
}

Result Decorations::onSetFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Canvas::onSetFocus(wParam, lParam);
    if (isDisposed()) return r;
    // Skipped when the saved control is this window, so focus is not given back to itself.
    if (savedFocus.lock().get() != this) restoreFocus();
    return r;
}

Result Decorations::onMove(WPARAM wParam, LPARAM lParam) {
    // Once moved is set, a report at the recorded position is dropped, so no second Move goes out.
    if (moved) {
        Point location = getLocation();
        if (location.x == oldX && location.y == oldY) return std::nullopt;
        oldX = location.x;
        oldY = location.y;
    }
    return Canvas::onMove(wParam, lParam);
}

Result Decorations::onSize(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // Resize listeners may dispose the decorations
    // Until resized is set, every report counts as a change.
    bool changed = true;
    if (resized) {
        int width = 0, height = 0;
        switch (wParam) {
        case SIZE_RESTORED:
        case SIZE_MAXIMIZED:
            // For these kinds the low and high words hold the new client width and height.
            width = OS::getLowWord(lParam);
            height = OS::getHighWord(lParam);
            break;
        case SIZE_MINIMIZED: {
            // For a minimized window the client size of the restored placement is compared
            // instead.
            Rectangle client = getClientArea();
            width = client.width;
            height = client.height;
            break;
        }
        // Other kinds compare as size 0 by 0.
        default: break;
        }
        changed = width != oldWidth || height != oldHeight;
        if (changed) {
            oldWidth = width;
            oldHeight = height;
        }
    }
    Result r;
    if (changed) r = Canvas::onSize(wParam, lParam);
    // Iconify is sent on each minimize, even when the size did not change.
    if (wParam == SIZE_MINIMIZED && !isDisposed()) sendEventType(KIT::Iconify);
    return r;
}

Result Decorations::onQueryOpen(WPARAM wParam, LPARAM lParam) {
    Result r = Canvas::onQueryOpen(wParam, lParam);
    // Deiconify is sent when the minimized window is asked to open.
    sendEventType(KIT::Deiconify);
    return r;
}

Result Decorations::onNcActivate(WPARAM wParam, LPARAM lParam) {
    Result r = Canvas::onNcActivate(wParam, lParam);
    if (r) return r;
    if (wParam == 0) {
        // During a Deactivate with focus following the mouse, the frame answers zero at once.
        if (display->lockActiveWindow) return OS::ZERO;
        Control* control = display->findControl(reinterpret_cast<HWND>(lParam));
        if (control) {
            Decorations* decorations = control->menuShell();
            // A shell losing activation to a control whose window belongs to the same shell
            // answers one itself.
            if (decorations && decorations->getShell() == getShell()) {
                if (dynamic_cast<Shell*>(this)) return OS::ONE;
            }
        }
    }
    return std::nullopt;
}

Result Decorations::onSysCommand(WPARAM wParam, LPARAM lParam) {
    Result r = Canvas::onSysCommand(wParam, lParam);
    if (r) return r;
    // Framed child windows inside a shell are not made by this toolkit yet;
    // a shell leaves the command to the system.
    return std::nullopt;
}

Result Decorations::onWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    Result r = Canvas::onWindowPosChanging(wParam, lParam);
    // With the active window locked, the change keeps the z-order.
    if (!r && display->lockActiveWindow) reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER;
    return r;
}

}  // namespace kit::widgets

namespace kit::widgets {

// ---- Menus and accelerators ----------------------------------------------------------------------

Menu* Decorations::getMenuBar() {
    checkWidget();
    return menuBar.get();
}

void Decorations::setMenuBar(Menu* menu) {
    checkWidget();
    // Setting the current bar again does nothing, not even an accelerator rebuild.
    if (menuBar.get() == menu) return;
    if (menu) {
        if (menu->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (!(menu->getStyle() & KIT::BAR)) error(KIT::ERROR_MENU_NOT_BAR);
        if (menu->getParent() != this) error(KIT::ERROR_WRONG_PARENT);
        display->removeBar(menu);
    }
    menuBar = Ref<Menu>(menu);
    SetMenu(handle, menu ? menu->getHandle() : nullptr);
    // The accelerators depend on the menu bar, so the table goes stale.
    destroyAccelerators();
}

void Decorations::addMenu(Menu* menu) {
    // The first empty slot is reused; removeMenu leaves empty slots rather than shrinking the
    // list.
    for (auto& slot : menus) {
        if (!slot) {
            slot = Ref<Menu>(menu);
            return;
        }
    }
    menus.emplace_back(menu);
}

void Decorations::removeMenu(Menu* menu) {
    for (auto& slot : menus) {
        if (slot.get() == menu) {
            slot = nullptr;
            return;
        }
    }
}

Menu* Decorations::findMenu(HMENU hMenu) {
    for (auto& menu : menus) {
        if (menu && !menu->isDisposed() && menu->getHandle() == hMenu) return menu.get();
    }
    return nullptr;
}

void Decorations::createAccelerators() {
    // Null here means built and empty, which, unlike STALE_ACCELERATORS, is not rebuilt until
    // something marks the table stale again.
    accelTable = nullptr;
    accelCount = 0;
    if (!menuBar || display->menuItemSlots() == 0) return;
    std::vector<ACCEL> table;
    const int slots = display->menuItemSlots();
    for (int i = 0; i < slots; ++i) {
        // Each of the display's menu item slots is checked by id.
        MenuItem* item = display->getMenuItem(Display::ID_START + i);
        if (!item || item->isDisposed() || item->getAccelerator() == 0) continue;
        Menu* menu = item->getParent();
        if (menu->getParent() != this) continue;
        // Only items under the menu bar take part.
        while (menu && menu != menuBar.get()) menu = menu->getParentMenu();
        if (menu != menuBar.get()) continue;
        ACCEL accel{};
        if (item->fillAccel(&accel)) table.push_back(accel);
    }
    if (!table.empty()) {
        accelTable = CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
        // The count is kept only when the table was created.
        if (accelTable) accelCount = static_cast<int>(table.size());
    }
}

void Decorations::destroyAccelerators() {
    if (accelTable && accelTable != STALE_ACCELERATORS) DestroyAcceleratorTable(accelTable);
    accelTable = STALE_ACCELERATORS;
    accelCount = 0;
}

LRESULT Decorations::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    namespace messages = internal::win32::messages;
    // Both queries build the table first if it is stale; the count query answers the number of
    // entries, the other the table handle.
    if (msg == messages::QUERY_ACCELERATOR_COUNT || msg == messages::QUERY_ACCELERATOR_TABLE) {
        if (accelTable == STALE_ACCELERATORS) createAccelerators();
        return msg == messages::QUERY_ACCELERATOR_COUNT ? accelCount : reinterpret_cast<LRESULT>(accelTable);
    }
    return Canvas::windowProc(hwnd, msg, wParam, lParam);
}

bool Decorations::translateMenuAccelerator(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    if (accelTable == STALE_ACCELERATORS) createAccelerators();
    // With no table, null after the rebuild, nothing is translated.
    return accelTable && TranslateAcceleratorW(handle, accelTable, msg) != 0;
}

bool Decorations::traverseDecorations(bool next) {
    if (!parent) return false;
    // Held: a focus listener may dispose any of them.
    std::vector<Ref<Control>> children;
    // The siblings are held in Refs, so a focus listener disposing one does not free it mid-loop.
    for (Control* child : parent->getChildrenInternal()) children.emplace_back(child);
    const auto self =
        std::find_if(children.begin(), children.end(), [this](const Ref<Control>& c) { return c.get() == this; });
    if (self == children.end()) return false;
    const size_t count = children.size();
    const size_t start = static_cast<size_t>(self - children.begin());
    // A step of count - 1 modulo count goes backwards. Example: count 4, start 1, going back tries
    // 0, 3, 2 and stops on reaching 1.
    const size_t step = next ? 1 : count - 1;
    for (size_t index = (start + step) % count; index != start; index = (index + step) % count) {
        Control* child = children[index].get();
        // Only undisposed sibling windows of this kind are tried.
        if (child->isDisposed() || !dynamic_cast<Decorations*>(child)) continue;
        if (child->setFocus()) return true;
    }
    return false;
}

bool Decorations::translateMDIAccelerator(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    // Framed children inside a shell's client window are not built; a shell
    // has no MDI keys of its own.
    return false;
}

bool Decorations::translateAccelerator(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    // A disabled or inactive window, or one whose menu bar is disabled, translates nothing.
    if (!isEnabled() || !isActive()) return false;
    if (menuBar && !menuBar->isEnabled()) return false;
    if (translateMDIAccelerator(msg) || translateMenuAccelerator(msg)) return true;
    Decorations* outer = parent ? parent->menuShell() : nullptr;
    // Otherwise the keys go up to the enclosing window; `outer != this` stops the call from
    // reaching itself.
    return outer && outer != this && outer->translateAccelerator(msg);
}

}  // namespace kit::widgets

// ---- Default button ------------------------------------------------------------------------------------

namespace kit::widgets {

void Decorations::setDefaultButton(Button* button) {
    checkWidget();
    if (button) {
        if (button->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        // The button has to belong to this window.
        if (button->menuShell() != static_cast<Decorations*>(this)) KIT::error(KIT::ERROR_WRONG_PARENT);
        setDefaultButtonInternal(button, true);
        return;
    }
    // Clearing means no default at all: forget the choice, then hand the
    // look back to it (now nobody), so Return no longer clicks the old one.
    saveDefault = nullptr;
    setDefaultButtonInternal(nullptr, false);
}

void Decorations::setDefaultButtonInternal(Button* button, bool save) {
    Ref<Button> current = defaultButton.lock();
    if (!button) {
        // With no button, the saved default comes back; when it is already current nothing
        // changes, and save clears the saved choice.
        if (current == saveDefault.lock()) {
            if (save) saveDefault = nullptr;
            return;
        }
    } else if (!(button->getStyle() & KIT::PUSH) || button == current.get()) {
        return;
    }
    if (current && !current->isDisposed()) current->setDefault(false);
    // Example: saved default A; focus sets B without saving; a later call with null makes A the
    // default again.
    Ref<Button> next = button ? Ref<Button>(button) : saveDefault.lock();
    defaultButton = WeakRef<Button>(next.get());
    if (next && !next->isDisposed()) next->setDefault(true);
    if (save) saveDefault = defaultButton;
    Ref<Button> saved = saveDefault.lock();
    // A saved default disposed meanwhile is forgotten.
    if (saved && saved->isDisposed()) saveDefault = nullptr;
}

Button* Decorations::getDefaultButton() {
    checkWidget();
    Ref<Button> button = defaultButton.lock();
    // A disposed default button reads as none.
    return button && !button->isDisposed() ? button.get() : nullptr;
}

bool Decorations::traverseReturn() {
    Ref<Button> button = defaultButton.lock();
    // Return clicks only a live, visible, enabled default button; false lets the key go on.
    if (!button || button->isDisposed() || !button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
}

}  // namespace kit::widgets
