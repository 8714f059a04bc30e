#include "kit/widgets/Shell.h"

#include <algorithm>
#include <mutex>

#include "kit/KIT.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Messages.h"
#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/utils.h"
#include "kit/events/ShellListener.h"
#include "kit/widgets/Ancestors.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/EventTable.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/ToolTip.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using kit::internal::win32::OS;
using kit::internal::win32::WindowDC;
namespace messages = kit::internal::win32::messages;

namespace {
constexpr int TRIM = KIT::TITLE | KIT::CLOSE | KIT::MIN | KIT::MAX;  // 0x4E0
constexpr int SHELL_FULL_TRIM = TRIM | KIT::BORDER | KIT::RESIZE;  // 0xCF0
constexpr int MODALITY = KIT::PRIMARY_MODAL | KIT::APPLICATION_MODAL | KIT::SYSTEM_MODAL;
constexpr int SYSTEM_COLORS[] = {COLOR_BTNFACE,    COLOR_WINDOW,    COLOR_BTNTEXT,
                                 COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_SCROLLBAR};
const std::initializer_list<EventType> SHELL_EVENTS = {KIT::Close, KIT::Iconify, KIT::Deiconify, KIT::Activate,
                                                       KIT::Deactivate};

std::vector<Control*> pathOf(Control* control);

// Makes the time of the thread's last message now, by posting a message of
// its own to the thread and taking it straight back (nothing else sees it).
// A window system may stamp the keyboard focus a window takes with the time
// of the last message its thread took from its queue rather than with the
// present: under Wine that stamp goes to the X display, which refuses a
// focus change older than its last one. A thread that took no message for a
// while (a program starting, or one idle behind a dialog while another
// program had the front) would then have its focus refused, and the keys
// go to whatever window had the X focus, or nowhere when that window has
// gone. Harmless elsewhere: only the message time changes.
void takeMessageTimeNow() {
    static const UINT tick = RegisterWindowMessageW(L"KIT_ACTIVATION_TIME");
    if (!tick || !PostThreadMessageW(GetCurrentThreadId(), tick, 0, 0)) return;
    // Only that thread message is asked for, among the posted ones; messages
    // other threads sent meanwhile are handled first, as by any peek.
    MSG msg;
    PeekMessageW(&msg, reinterpret_cast<HWND>(-1), tick, tick, PM_REMOVE | PM_NOYIELD | PM_QS_POSTMESSAGE);
}
}  // namespace

void Shell::initStatics() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW info{};
        if (GetClassInfoW(nullptr, L"#32770", &info)) dialogProc = info.lpfnWndProc;
    });
}

Shell::Shell(Display* display, Shell* parent, int style, HWND handle, bool embedded) {
    initStatics();
    checkSubclass();
    if (!display) display = Display::getCurrent().get();
    if (!display) display = Display::getDefault().get();
    if (!display->isValidThread()) error(KIT::ERROR_INVALID_THREAD_ACCESS);
    if (parent && parent->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    this->style = checkStyle(style);
    this->parent = Ref<Composite>(parent);
    this->display = display;
    this->handle = handle;
    embedded_ = embedded;
    if (handle && !embedded) state |= FOREIGN_WINDOW;
}

// Brushes are GDI objects, given back by their owners even for a shell that
// was dropped without being disposed.
Shell::~Shell() = default;

Ref<Shell> Shell::create(Display* display, int style) {
    Ref<Shell> shell(new Shell(display, nullptr, style, nullptr, false));
    shell->createWidget();
    return shell;
}

Ref<Shell> Shell::create(Shell* parent, int style) {
    Display* display = parent ? parent->display : nullptr;
    Ref<Shell> shell(new Shell(display, parent, style, nullptr, false));
    shell->createWidget();
    return shell;
}

int Shell::checkStyle(int style) {
    style = Decorations::checkStyle(style);
    style &= ~KIT::TRANSPARENT;
    int mask = style & MODALITY;
    style &= ~MODALITY;
    if (mask & KIT::SYSTEM_MODAL) return style | KIT::SYSTEM_MODAL;
    if (mask & KIT::APPLICATION_MODAL) return style | KIT::APPLICATION_MODAL;
    if (mask & KIT::PRIMARY_MODAL) return style | KIT::PRIMARY_MODAL;
    return style;
}

// ---- Window class, styles, creation ------------------------------------------------------

std::wstring Shell::windowClass() {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    if ((style & KIT::TOOL) && !(style & SHELL_FULL_TRIM)) return display->windowShadowClass;
    if (parent) return L"#32770";
    return display->windowClass;
}

WNDPROC Shell::windowClassProc() {
    if (foreignWindowProc) return foreignWindowProc;
    if ((style & KIT::TOOL) && !(style & SHELL_FULL_TRIM)) return Display::getWindowProc();
    if (parent) return dialogProc;
    return Display::getWindowProc();
}

LRESULT Shell::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    if (isTipWindow(hwnd) && toolTipProc) return CallWindowProcW(toolTipProc, hwnd, msg, wParam, lParam);
    if (mdiClientWindow) return DefFrameProcW(hwnd, mdiClientWindow, msg, wParam, lParam);
    if (foreignWindowProc) return CallWindowProcW(foreignWindowProc, hwnd, msg, wParam, lParam);
    if ((style & KIT::TOOL) && !(style & SHELL_FULL_TRIM)) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (parent && dialogProc) {
        if (msg == WM_KILLFOCUS || msg == WM_SETFOCUS) return DefWindowProcW(hwnd, msg, wParam, lParam);
        return CallWindowProcW(dialogProc, hwnd, msg, wParam, lParam);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int Shell::widgetStyle() {
    int bits = Decorations::widgetStyle();
    if (handle) return bits | WS_CHILD;
    bits &= ~WS_CHILD;
    return bits | WS_CAPTION;
}

int Shell::widgetExtStyle() {
    int bits = Decorations::widgetExtStyle() & ~WS_EX_MDICHILD;
    if (style & KIT::TOOL) bits |= WS_EX_TOOLWINDOW;
    if (!parent && (style & KIT::ON_TOP) && ((style & KIT::NO_TRIM) || !(style & TRIM))) bits |= WS_EX_TOOLWINDOW;
    if (parent && (OS::IsWin95 || OS::WIN32_VERSION < OS::makeVersion(4, 10))) return bits;
    if (style & KIT::ON_TOP) bits |= WS_EX_TOPMOST;
    return bits;
}

HWND Shell::widgetParent() {
    if (handle) return handle;
    return parent ? parent->handle : nullptr;
}

void Shell::createHandle() {
    bool embedded = handle && !(state & FOREIGN_WINDOW);
    if (!handle || embedded) {
        Decorations::createHandle();
    } else {
        state |= TOOLKIT_DRAWN;
        if (!(style & (KIT::H_SCROLL | KIT::V_SCROLL))) state |= SHOWS_THEME_BACKGROUND;
        foreignWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(handle, GWLP_WNDPROC));
    }
    if (!embedded) {
        LONG_PTR bits = GetWindowLongPtrW(handle, GWL_STYLE);
        bits &= ~static_cast<LONG_PTR>(WS_CAPTION);
        bits |= static_cast<LONG_PTR>(static_cast<DWORD>(WS_POPUP));
        if (style & KIT::TITLE) bits |= WS_CAPTION;
        if (!(style & (KIT::NO_TRIM | KIT::BORDER | KIT::RESIZE))) bits |= WS_BORDER;
        SetWindowLongPtrW(handle, GWL_STYLE, bits);
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_DRAWFRAME | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
    if (OS::IsDBLocale && OS::ImmCreateContext && OS::ImmAssociateContext) {
        imeContext = OS::ImmCreateContext();
        if (imeContext) OS::ImmAssociateContext(handle, imeContext);
    }
}

// ---- Listeners -------------------------------------------------------------------------------

void Shell::addShellListener(events::ShellListener* listener) { addTypedListeners(listener, SHELL_EVENTS); }

void Shell::removeShellListener(events::ShellListener* listener) { removeTypedListeners(listener, SHELL_EVENTS); }

// ---- Opening, activation ------------------------------------------------------------------

void Shell::open() {
    checkWidget();
    const auto alive = keepAlive(this);  // Show and Activate listeners may dispose the shell
    {
        opening = true;
        const kithelper::OnExit openEnds([this] { opening = false; });  // the shell is held: see alive
        const STARTUPINFOW* startup = Display::StartupInfo();
        if (!startup || !(startup->dwFlags & STARTF_USESHOWWINDOW)) {
            bringToTop();
            if (isDisposed()) return;
        }
        SendMessageW(handle, WM_CHANGEUISTATE, UIS_INITIALIZE, 0);
        setVisible(true);
        if (isDisposed()) return;
        // Let the messages the show sent to this thread arrive before the
        // focus moves.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD | PM_QS_SENDMESSAGE);
        rethrowPending();
    }
    if (!restoreFocus() && !traverseGroup(true)) setFocus();
}

void Shell::setActive() {
    checkWidget();
    if (isVisible()) bringToTop();
}

void Shell::forceActive() {
    checkWidget();
    if (isVisible()) SetForegroundWindow(handle);
}

void Shell::setRegion(graphics::Region* region) {
    checkWidget();
    if ((style & KIT::NO_TRIM) == 0) return;
    Control::setRegion(region);
}

std::vector<Shell*> Shell::getShells() {
    checkWidget();
    std::vector<Shell*> result;
    for (const Ref<Shell>& shell : display->getShells()) {
        if (hasAncestor(shell.get(), this)) result.push_back(shell.get());
    }
    return result;
}

HWND Shell::hwndMDIClient() {
    if (!mdiClientWindow) {
        CLIENTCREATESTRUCT create{};
        mdiClientWindow = CreateWindowExW(0, L"MDICLIENT", nullptr,
                                          WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES, 0, 0, 0,
                                          0, handle, nullptr, GetModuleHandleW(nullptr), &create);
    }
    return mdiClientWindow;
}

void Shell::setItemEnabled(UINT id, bool enabled) {
    HMENU menu = GetSystemMenu(handle, FALSE);
    if (!menu) return;
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
}

void Shell::updateModal() {
    if (!handle) return;
    EnableWindow(handle, isActive());
}

void Shell::fixActiveShell() {
    HWND owner = GetWindow(handle, GW_OWNER);
    if (!owner || GetActiveWindow() != handle) return;
    if (!IsWindowEnabled(owner) && IsWindowVisible(owner)) SetActiveWindow(owner);
}

void Shell::fixShell(Shell* newShell, Control* control) {
    if (newShell == this) return;
    if (!control) error(KIT::ERROR_ARGUMENT_NULL);
    if (lastActive.lock().get() == control) setActiveControl(nullptr);
    // The tool-tip window is the shell's: the tip moves with the control.
    const std::string text = control->toolTipText;
    if (!text.empty()) {
        control->applyToolTipText(this, {});
        control->applyToolTipText(newShell, text);
    }
}

void Shell::setActiveControl(Control* control) {
    if (control && control->isDisposed()) control = nullptr;
    Ref<Control> last = lastActive.lock();
    if (last && last->isDisposed()) {
        last = nullptr;
        lastActive = nullptr;
    }
    if (last.get() == control) return;
    std::vector<Control*> activate = pathOf(control);
    std::vector<Control*> deactivate = pathOf(last.get());
    lastActive = WeakRef<Control>(control);
    size_t index = 0, length = std::min(activate.size(), deactivate.size());
    while (index < length && activate[index] == deactivate[index]) ++index;
    std::vector<Ref<Control>> holdA(activate.begin(), activate.end());
    std::vector<Ref<Control>> holdD(deactivate.begin(), deactivate.end());
    // A listener that moves the activation again has the last word: what
    // this change has left to send would contradict it.
    const auto superseded = [&] { return lastActive.lock().get() != control; };
    for (size_t i = deactivate.size(); i-- > index;) {
        if (!deactivate[i]->isDisposed()) deactivate[i]->sendEventType(KIT::Deactivate);
        if (superseded()) return;
    }
    for (size_t i = activate.size(); i-- > index;) {
        if (!activate[i]->isDisposed()) activate[i]->sendEventType(KIT::Activate);
        if (superseded()) return;
    }
}

namespace {
// The controls from the shell down to `control`, the shell excluded.
std::vector<Control*> pathOf(Control* control) {
    std::vector<Control*> path;
    for (Control* c : lineage(control)) {
        if (dynamic_cast<Shell*>(c)) break;
        path.insert(path.begin(), c);
    }
    return path;
}
}  // namespace

// ---- Enabled, visible, modality -------------------------------------------------------------

bool Shell::getEnabled() {
    checkWidget();
    return !(state & DISABLED);
}

void Shell::enableWidget(bool enabled) {
    state = enabled ? state & ~DISABLED : state | DISABLED;
    EnableWindow(handle, enabled);
}

void Shell::setEnabled(bool enabled) {
    checkWidget();
    if (((state & DISABLED) == 0) == enabled) return;
    Decorations::setEnabled(enabled);
    if (enabled && handle == GetActiveWindow()) {
        if (!restoreFocus()) traverseGroup(true);
    }
}

void Shell::setVisible(bool visible) {
    checkWidget();
    const auto alive = keepAlive(this);  // Show, Hide and Activate listeners may dispose the shell
    if (style & MODALITY) {
        if (visible) {
            display->setModalShell(this);
            // A shell that blocks the whole application ends any modal
            // dialog's claim on it.
            if (style & (KIT::APPLICATION_MODAL | KIT::SYSTEM_MODAL)) display->setModalDialog(nullptr);
            Control* focus = display->getFocusControlInternal();
            if (focus && !focus->isActive()) {
                bringToTop();
                if (isDisposed()) return;
            }
            HWND active = GetActiveWindow();
            if (!active && parent) active = parent->handle;
            if (active) SendMessageW(active, WM_CANCELMODE, 0, 0);
            ReleaseCapture();
            rethrowPending();
        } else {
            display->clearModal(this);
        }
    } else {
        updateModal();
    }
    if (!visible) {
        if (showWithParent) ShowOwnedPopups(handle, false);
        fixActiveShell();
    }
    Decorations::setVisible(visible);
    if (isDisposed()) return;
    if (showWithParent != visible) {
        showWithParent = visible;
        if (visible) ShowOwnedPopups(handle, true);
    }
    // A wrapped foreign owner that is a tool window gives up that style when
    // a shell it owns shows; hiding and restoring it applies the change.
    if (visible && parent && (parent->state & FOREIGN_WINDOW)) {
        HWND owner = parent->handle;
        const LONG_PTR ex = GetWindowLongPtrW(owner, GWL_EXSTYLE);
        if (ex & WS_EX_TOOLWINDOW) {
            SetWindowLongPtrW(owner, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
            ShowWindow(owner, SW_HIDE);
            ShowWindow(owner, SW_RESTORE);
            rethrowPending();
        }
    }
}

// ---- Bounds ------------------------------------------------------------------------------------

Rectangle Shell::getBounds() {
    checkWidget();
    if (IsIconic(handle)) return Decorations::getBounds();
    RECT rect{};
    GetWindowRect(handle, &rect);
    return Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

Point Shell::getLocation() {
    Rectangle r = getBounds();
    return Point(r.x, r.y);
}

Point Shell::getSize() {
    Rectangle r = getBounds();
    return Point(r.width, r.height);
}

void Shell::setBoundsDefer(int x, int y, int width, int height, UINT flags, bool) {
    if (fullScreen) setFullScreen(false);
    if (GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_LAYERED) flags &= ~static_cast<UINT>(SWP_DRAWFRAME);
    Decorations::setBoundsDefer(x, y, width, height, flags, false);
}

bool Shell::getMaximized() {
    checkWidget();
    return !fullScreen && Decorations::getMaximized();
}

bool Shell::getFullScreen() {
    checkWidget();
    return fullScreen;
}

void Shell::setFullScreen(bool on) {
    checkWidget();
    if (fullScreen == on) return;
    int command = on ? SW_SHOWMAXIMIZED : SW_RESTORE;
    LONG_PTR bits = GetWindowLongPtrW(handle, GWL_STYLE);
    if (style & TRIM) {
        if (on)
            bits &= ~static_cast<LONG_PTR>(WS_CAPTION);
        else
            bits |= WS_CAPTION;
    }
    if (on) wasMaximized = getMaximized();
    bool visible = isVisible();
    SetWindowLongPtrW(handle, GWL_STYLE, bits);
    if (wasMaximized) {
        ShowWindow(handle, SW_HIDE);
        command = SW_SHOWMAXIMIZED;
    }
    if (visible) ShowWindow(handle, command);
    UpdateWindow(handle);
    fullScreen = on;
}

int Shell::getAlpha() {
    checkWidget();
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 1) && OS::GetLayeredWindowAttributes) {
        BYTE alpha = 0;
        if (OS::GetLayeredWindowAttributes(handle, nullptr, &alpha, nullptr)) return alpha & 0xFF;
    }
    return 0xFF;
}

void Shell::setAlpha(int alpha) {
    checkWidget();
    if (OS::WIN32_VERSION < OS::makeVersion(5, 1) || !OS::SetLayeredWindowAttributes) return;
    alpha &= 0xFF;
    LONG_PTR bits = GetWindowLongPtrW(handle, GWL_EXSTYLE);
    if (alpha == 0xFF) {
        SetWindowLongPtrW(handle, GWL_EXSTYLE, bits & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    } else {
        SetWindowLongPtrW(handle, GWL_EXSTYLE, bits | WS_EX_LAYERED);
        OS::SetLayeredWindowAttributes(handle, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
    }
}

int Shell::frameHeightLimit() {
    RECT rect{};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE)));
    return rect.bottom - rect.top;
}

void Shell::minimumLimits(int& width, int& height) {
    width = height = 0;
    if ((style & KIT::NO_TRIM) || !(style & TRIM)) return;
    width = GetSystemMetrics(SM_CXMINTRACK);
    height = (style & KIT::RESIZE) ? GetSystemMetrics(SM_CYMINTRACK) : frameHeightLimit();
}

Point Shell::getMinimumSize() {
    checkWidget();
    int wLimit, hLimit;
    minimumLimits(wLimit, hLimit);
    return Point(std::max({0, minWidth, wLimit}), std::max({0, minHeight, hLimit}));
}

void Shell::setMinimumSizeXY(int width, int height) {
    checkWidget();
    int wLimit, hLimit;
    minimumLimits(wLimit, hLimit);
    minWidth = std::max(wLimit, width);
    minHeight = std::max(hLimit, height);
    Point size = getSize();
    int newWidth = std::max(size.x, minWidth), newHeight = std::max(size.y, minHeight);
    if (minWidth <= wLimit) minWidth = -1;
    if (minHeight <= hLimit) minHeight = -1;
    if (newWidth != size.x || newHeight != size.y) setSize(newWidth, newHeight);
}

void Shell::setMinimumSize(const Point* size) {
    checkWidget();
    if (!size) error(KIT::ERROR_ARGUMENT_NULL);
    setMinimumSizeXY(size->x, size->y);
}

int Shell::getImeInputMode() {
    checkWidget();
    if (!OS::IsDBLocale || !OS::ImmGetContext) return KIT::NONE;
    HIMC context = OS::ImmGetContext(handle);
    int mode = KIT::NONE;
    if (OS::ImmGetOpenStatus(context)) {
        DWORD conversion = 0, sentence = 0;
        OS::ImmGetConversionStatus(context, &conversion, &sentence);
        if (conversion & IME_CMODE_ROMAN) mode |= KIT::ROMAN;
        if (conversion & IME_CMODE_FULLSHAPE) mode |= KIT::DBCS;
        if (conversion & IME_CMODE_KATAKANA)
            mode |= KIT::PHONETIC;
        else if (conversion & IME_CMODE_NATIVE)
            mode |= KIT::NATIVE;
        else
            mode |= KIT::ALPHA;
    }
    OS::ImmReleaseContext(handle, context);
    return mode;
}

void Shell::setImeInputMode(int mode) {
    checkWidget();
    if (!OS::IsDBLocale || !OS::ImmGetContext) return;
    HIMC context = OS::ImmGetContext(handle);
    OS::ImmSetOpenStatus(context, mode != KIT::NONE);
    DWORD conversion = 0, sentence = 0;
    if (mode != KIT::NONE && OS::ImmGetConversionStatus(context, &conversion, &sentence)) {
        if (mode & KIT::PHONETIC) {
            conversion |= IME_CMODE_KATAKANA | IME_CMODE_NATIVE;
        } else if (mode & KIT::NATIVE) {
            conversion |= IME_CMODE_NATIVE;
            conversion &= ~static_cast<DWORD>(IME_CMODE_KATAKANA);
        } else {
            conversion &= ~static_cast<DWORD>(IME_CMODE_KATAKANA | IME_CMODE_NATIVE);
        }
        if (mode & (KIT::DBCS | KIT::NATIVE))
            conversion |= IME_CMODE_FULLSHAPE;
        else
            conversion &= ~static_cast<DWORD>(IME_CMODE_FULLSHAPE);
        if (mode & KIT::ROMAN)
            conversion |= IME_CMODE_ROMAN;
        else
            conversion &= ~static_cast<DWORD>(IME_CMODE_ROMAN);
        OS::ImmSetConversionStatus(context, conversion, sentence);
    }
    OS::ImmReleaseContext(handle, context);
}

// ---- Brushes -------------------------------------------------------------------------------------

HBRUSH Shell::findBrush(intptr_t value, int lbStyle) {
    if (lbStyle == BS_SOLID) {
        for (int index : SYSTEM_COLORS)
            if (static_cast<COLORREF>(value) == GetSysColor(index)) return GetSysColorBrush(index);
    }
    for (const auto& owned : brushes) {
        HBRUSH brush = owned.get();
        LOGBRUSH logBrush{};
        GetObjectW(brush, sizeof(logBrush), &logBrush);
        if (lbStyle == BS_SOLID && logBrush.lbStyle == BS_SOLID && logBrush.lbColor == static_cast<COLORREF>(value))
            return brush;
        if (lbStyle == BS_PATTERN && logBrush.lbStyle == BS_PATTERN &&
            logBrush.lbHatch == static_cast<ULONG_PTR>(value))
            return brush;
    }
    if (static_cast<int>(brushes.size()) == BRUSHES_SIZE) brushes.pop_back();
    HBRUSH brush = lbStyle == BS_SOLID ? CreateSolidBrush(static_cast<COLORREF>(value))
                                       : CreatePatternBrush(reinterpret_cast<HBITMAP>(value));
    if (brush) brushes.insert(brushes.begin(), internal::win32::UniqueBrush(brush));
    return brush;
}

void Shell::releaseBrushes() { brushes.clear(); }

Result Shell::selectPalette(HPALETTE palette) {
    WindowDC window(handle);
    HDC dc = window.get();
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    UINT realized = RealizePalette(dc);
    if (realized > 0) {
        InvalidateRect(handle, nullptr, TRUE);
    } else {
        SelectPalette(dc, old, TRUE);
        RealizePalette(dc);
    }
    return realized > 0 ? OS::ONE : OS::ZERO;
}

// ---- Release -----------------------------------------------------------------------------------

void Shell::releaseChildren(bool destroy) {
    releaseOwnedShells();
    releaseToolTips();
    Decorations::releaseChildren(destroy);
    // A Dispose listener of a child may have made a shell owned by this one,
    // or disposed this shell itself.
    if (!isDisposed()) releaseOwnedShells();
}

void Shell::releaseOwnedShells() {
    // Held first: the list has every descendant, and releasing a shell
    // drops the table's hold on its own owned shells. Passes go on until one
    // finds none alive, for the shells that Dispose listeners make.
    for (bool released = true; released && !isDisposed();) {
        released = false;
        std::vector<Ref<Shell>> shells;
        for (Shell* shell : getShells()) shells.emplace_back(shell);
        for (auto& shell : shells) {
            if (shell->isDisposed()) continue;
            shell->release(false);
            released = true;
        }
    }
}

void Shell::releaseWidget() {
    Decorations::releaseWidget();
    activeMenu = nullptr;
    releaseBrushes();
    if (display) display->clearModal(this);
    if (OS::IsDBLocale && imeContext && OS::ImmDestroyContext) OS::ImmDestroyContext(imeContext);
    imeContext = nullptr;
    lastActive = nullptr;
    // The tip windows go with the shell's window, which owns them.
    toolTipWindow = balloonTipWindow = nullptr;
    toolTitle.clear();
    balloonTitle.clear();
    toolTitleSet = balloonTitleSet = false;
}

void Shell::releaseHandle() {
    Decorations::releaseHandle();
    mdiClientWindow = nullptr;
}

void Shell::destroyWidget() {
    fixActiveShell();
    Decorations::destroyWidget();
}

// ---- Message handlers -----------------------------------------------------------------------------

Result Shell::onActivate(WPARAM wParam, LPARAM lParam) {
    // Activated: the focus moves into the shell while this message is
    // handled, and must carry the present time (see takeMessageTimeNow).
    if (OS::getLowWord(static_cast<intptr_t>(wParam)) != 0) {
        // Taking a message back handles those other threads sent meanwhile,
        // whose listeners may dispose the shell.
        const auto alive = keepAlive(this);
        takeMessageTimeNow();
        if (isDisposed()) return OS::ZERO;
    }
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 1) && OS::getLowWord(static_cast<intptr_t>(wParam)) == 0 &&
        OS::IsDBLocale && imeContext && OS::ImmGetOpenStatus && OS::ImmNotifyIME && OS::ImmGetOpenStatus(imeContext))
        OS::ImmNotifyIME(imeContext, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    Result r = Decorations::onActivate(wParam, lParam);
    // A shown tip goes when the shell is deactivated, unless by its own tip.
    if (OS::getLowWord(static_cast<intptr_t>(wParam)) == 0 && !isDisposed() &&
        !isTipWindow(reinterpret_cast<HWND>(lParam))) {
        if (ToolTip* tip = getCurrentToolTip()) tip->setVisible(false);
    }
    if (parent) return OS::ZERO;
    return r;
}

Result Shell::onMouseActivate(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onMouseActivate(wParam, lParam);
    if (r) return r;
    // The focus is never in a framed child window of the shell (the toolkit
    // makes none), so a click never has to hold back the focus restore that
    // activation brings, and WM_NCLBUTTONDOWN has nothing to hand back.
    int hittest = OS::getSignedLowWord(lParam);
    if (hittest == HTMENU) return std::nullopt;
    POINT pt{};
    if (!GetCursorPos(&pt)) {
        DWORD pos = GetMessagePos();
        pt.x = OS::getSignedLowWord(pos);
        pt.y = OS::getSignedHighWord(pos);
    }
    HWND hwnd = WindowFromPoint(pt);
    if (!hwnd) return std::nullopt;
    Control* control = display->findControl(hwnd);
    if (control && (control->getState() & TOOLKIT_DRAWN) && (control->getStyle() & KIT::NO_FOCUS) &&
        (style & (KIT::ON_TOP | KIT::NO_FOCUS)) == (KIT::ON_TOP | KIT::NO_FOCUS) &&
        (hittest == HTBORDER || hittest == HTCLIENT))
        return Result(MA_NOACTIVATE);
    LRESULT code = callWindowProc(handle, WM_MOUSEACTIVATE, wParam, lParam);
    setActiveControl(control);
    return Result(code);
}

Result Shell::onNcHitTest(WPARAM wParam, LPARAM lParam) {
    if (!IsWindowEnabled(handle)) return std::nullopt;
    if (!isEnabled() || !isActive()) return Result(HTNOWHERE);
    if (menuBar && !menuBar->getEnabled()) {
        // A disabled menu bar is not a menu to the mouse.
        LRESULT code = callWindowProc(handle, WM_NCHITTEST, wParam, lParam);
        if (code == HTMENU) code = HTBORDER;
        return Result(code);
    }
    return Decorations::onNcHitTest(wParam, lParam);
}

Result Shell::onSetCursor(WPARAM wParam, LPARAM lParam) {
    int msg = OS::getHighWord(lParam);
    if (msg == WM_LBUTTONDOWN) {
        Shell* modal = display->getModalShell();
        if (modal && !isActive() && IsWindowEnabled(modal->handle)) SetActiveWindow(modal->handle);
        if (!IsWindowEnabled(handle)) {
            HWND popup = GetLastActivePopup(handle);
            if (popup && popup != handle && !display->getControl(popup) && IsWindowEnabled(popup))
                SetActiveWindow(popup);
        }
    }
    if (OS::getSignedLowWord(lParam) == HTERROR && !getEnabled()) {
        // A disabled shell keeps its own cursor in its client area and
        // beeps at clicks.
        if (display->getControl(reinterpret_cast<HWND>(wParam)) == this && cursor) {
            const DWORD pos = GetMessagePos();
            POINT pt{OS::getSignedLowWord(pos), OS::getSignedHighWord(pos)};
            ScreenToClient(handle, &pt);
            RECT client{};
            GetClientRect(handle, &client);
            if (PtInRect(&client, pt)) {
                SetCursor(cursor->handle);
                switch (msg) {
                case WM_LBUTTONDOWN:
                case WM_RBUTTONDOWN:
                case WM_MBUTTONDOWN:
                case WM_XBUTTONDOWN: MessageBeep(0); break;
                default: break;
                }
                return OS::ONE;
            }
        }
    }
    return Decorations::onSetCursor(wParam, lParam);
}

Result Shell::onGetMinMaxInfo(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    Result r = Decorations::onGetMinMaxInfo(wParam, lParam);
    if (r) return r;
    if (minWidth == -1 && minHeight == -1) return std::nullopt;
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (minWidth != -1) info->ptMinTrackSize.x = minWidth;
    if (minHeight != -1) info->ptMinTrackSize.y = minHeight;
    return OS::ZERO;
}

Result Shell::onWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    Result r = Decorations::onWindowPosChanging(wParam, lParam);
    if (r) return r;
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (!(pos->flags & SWP_NOSIZE)) {
        int wLimit, hLimit;
        minimumLimits(wLimit, hLimit);
        pos->cx = std::max({pos->cx, minWidth, wLimit});
        pos->cy = std::max({pos->cy, minHeight, hLimit});
    }
    return r;
}

Result Shell::onShowWindow(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onShowWindow(wParam, lParam);
    if (r) return r;
    if (lParam == SW_PARENTOPENING) {
        // An owned shell the application hid stays hidden when its owner
        // comes back.
        for (Control* c = this; c; c = c->parentInternal()) {
            if (auto* shell = dynamic_cast<Shell*>(c); shell && !shell->showWithParent) return OS::ZERO;
        }
    }
    return r;
}

Result Shell::onEnterIdle(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onEnterIdle(wParam, lParam);
    if (display->runMessages && display->runAsyncMessages(false)) display->wakeThread();
    return r;
}

Result Shell::onPaletteChanged(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onPaletteChanged(wParam, lParam);
    if (r) return r;
    if (reinterpret_cast<HWND>(wParam) != handle && display->hPalette) return selectPalette(display->hPalette.get());
    return std::nullopt;
}

Result Shell::onQueryNewPalette(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onQueryNewPalette(wParam, lParam);
    if (r) return r;
    if (display->hPalette) return selectPalette(display->hPalette.get());
    return std::nullopt;
}

Result Shell::onDestroy(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onDestroy(wParam, lParam);
    // A shell embedded in a foreign window that is being destroyed goes
    // with it.
    if (!isDisposed() && (GetWindowLongPtrW(handle, GWL_STYLE) & WS_CHILD)) {
        const auto alive = keepAlive(this);  // leaving the parent drops its reference, maybe the last
        releaseParent();
        release(false);
    }
    return r;
}

Result Shell::onSysCommand(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onSysCommand(wParam, lParam);
    if (r) return r;
    // The default minimize of the NT family trims the working set, which a
    // large process pays for when it is restored: show it minimized instead.
    constexpr uint64_t kTrimmedPoolSize = 0x2000000;  // 32 MiB
    if (OS::IsWinNT && messages::sysCommand(wParam) == SC_MINIMIZE &&
        kithelper::utils::getMemoryPoolSize() >= kTrimmedPoolSize) {
        ShowWindow(handle, SW_SHOWMINIMIZED);
        rethrowPending();
        return OS::ZERO;
    }
    return std::nullopt;
}

Result Shell::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onEraseBkgnd(wParam, lParam);
    if (r) return r;
    // The window class has no background brush: from 6.0 on the shell
    // paints its own background when asked to erase.
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) {
        drawBackground(reinterpret_cast<HDC>(wParam));
        return OS::ONE;
    }
    return std::nullopt;
}

}  // namespace kit::widgets

namespace kit::widgets {

// ---- Menus ---------------------------------------------------------------------------------------

// A shell translates its own accelerators and does not ask its parent.
bool Shell::translateAccelerator(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    if (!isEnabled() || !isActive()) return false;
    if (menuBar && !menuBar->isEnabled()) return false;
    return translateMDIAccelerator(msg) || translateMenuAccelerator(msg);
}

void Shell::removeMenu(Menu* menu) {
    Decorations::removeMenu(menu);
    if (menu == activeMenu) activeMenu = nullptr;
}

}  // namespace kit::widgets

namespace kit::widgets {

bool Shell::print(graphics::GC* gc) {
    checkWidget();
    if (!gc) error(KIT::ERROR_ARGUMENT_NULL);
    if (gc->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return false;
}

bool Shell::sendKeyEventRecord(EventType type, int msg, WPARAM wParam, LPARAM lParam, Event* event) {
    if (!isEnabled() || !isActive()) return false;
    return Decorations::sendKeyEventRecord(type, msg, wParam, lParam, event);
}

bool Shell::traverseEscape() {
    if (!parent || !isVisible() || !isEnabled()) return false;
    close();
    return true;
}

}  // namespace kit::widgets
