/*
 * Runs a form window: creation parameters and start placement, border, caption box and taskbar
 * styles, owner and MDI relations, icons, layering, closing, modal dialogs, the default button and
 * focus, and message handling. While no window exists, styles live only in the control's fields.
 * Once a window exists, applyStyles and SetWindowPos push them into it, and the client size is
 * derived from the window size with AdjustWindowRectEx. The child holds its owner and MDI parent
 * strongly (owner_, mdiParent_), while the parent lists the child weakly (ownedForms_,
 * mdiChildren_), and removeFromOwner keeps the two sides in step. showDialogCore pumps messages
 * while modal_ is set, and a hide seen in WM_WINDOWPOSCHANGING clears it. wndProc works before and
 * after the base control's handling, and defWndProc sends what remains to the frame, MDI child or
 * dialog default procedure.
 */
#include "forms/form/Form.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "kit/kithelper/Scopes.h"
#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/internal/win.h"
#include "kit/kithelper/NativeGuard.h"

namespace forms::form {

using application::Application;

namespace {

// The default frame is a full overlapped window that clips its siblings and children. The extended
// style puts the form in the taskbar.
constexpr DWORD FormStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
constexpr DWORD FormExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
// These are all the extended bits that borderBits can set. setFormBorderStyle clears every one of
// them first, so no bit left by an earlier border survives.
constexpr DWORD BorderExBits =
    WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
// Frame-only refresh: neither move, size, reorder nor activate.
constexpr UINT FrameChanged = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;

struct BorderBits {
    DWORD style;
    DWORD exStyle;
};

// Maps each border style to its style and extended-style bits. For example, Sizable gives a
// caption, a thick frame and a window edge. A value outside the enumeration leaves the switch and
// throws.
BorderBits borderBits(FormBorderStyle b) {
    switch (b) {
    case FormBorderStyle::None: return {0, 0};
    case FormBorderStyle::Fixed3D: return {WS_CAPTION, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME};
    case FormBorderStyle::FixedSingle: return {WS_CAPTION, WS_EX_DLGMODALFRAME};
    case FormBorderStyle::FixedDialog: return {WS_CAPTION, WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME};
    case FormBorderStyle::Sizable: return {WS_CAPTION | WS_THICKFRAME, WS_EX_WINDOWEDGE};
    case FormBorderStyle::FixedToolWindow:
        return {WS_CAPTION, WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME};
    case FormBorderStyle::SizableToolWindow: return {WS_CAPTION | WS_THICKFRAME, WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW};
    }
    throw base::FormsException("Invalid form border style");
}

// Returns the desktop area not covered by the taskbar. If the query fails, it falls back to the
// whole primary screen.
RECT workArea() {
    RECT r{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
        r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return r;
}

// Moves a rectangle of the given size at (x, y) inside `area`: the left and
// top edges win when it does not fit.
POINT keepInside(POINT p, int width, int height, const RECT& area) {
    // For an area 0..1000 wide, a 300-wide rectangle at x=800 moves to 700. A 1200-wide one at
    // x=100 first goes to -200 and then back to 0, so the left edge wins.
    if (p.x + width > area.right) p.x = area.right - width;
    if (p.x < area.left) p.x = area.left;
    if (p.y + height > area.bottom) p.y = area.bottom - height;
    if (p.y < area.top) p.y = area.top;
    return p;
}

// In a work area from 0 to 1920, a 400-wide form gets x = (1920 - 400) / 2 = 760. A form larger
// than the area gets a negative offset, because nothing clamps it here.
POINT workAreaCentre(int width, int height) {
    RECT a = workArea();
    return {a.left + (a.right - a.left - width) / 2, a.top + (a.bottom - a.top - height) / 2};
}

}  // namespace

using control::BoundsSpecified;
using control::CBits;
using control::ControlStyles;

// A new form has no window and is hidden. Its default size goes in with Control::setBoundsCore,
// and the client size is then derived from it.
Form::Form() {
    setName("forms.form.Form");
    setStyle(FormStyle);
    setExStyle(FormExStyle);
    setBit(CBits::IsForm, true);
    setBit(CBits::Visible, false);  // a form is shown on request, never by creating it
    control::Size d = defaultSize();
    Control::setBoundsCore(0, 0, d.width, d.height, BoundsSpecified::Size);
    recomputeClientSize();
}

Form::~Form() {
    // A form ending with its filter still registered takes it out, so the application keeps no
    // pointer to filter_.
    if (filterRegistered_) Application::removeMessageFilter(&filter_);
}

// The steps run in a fixed order. The cycle check may throw before anything changes. The form then
// leaves its old list, whether its MDI parent's or its owner's, and finally joins the new owner's
// ownedForms_. A null owner just detaches it.
void Form::setOwner(Form* f) {
    if (owner_.get() == f) return;
    refuseCycleThrough(f);
    removeFromOwner();
    owner_ = kit::Ref<Form>(f);
    if (f) f->ownedForms_.emplace_back(this);
}

void Form::windowPrerequisites(std::vector<const control::Control*>& out) const {
    ContainerControl::windowPrerequisites(out);
    // The owner and the MDI parent are listed after the base control's prerequisites.
    if (owner_) out.push_back(owner_.get());
    if (mdiParent_) out.push_back(mdiParent_.get());
}

// Owned forms whose weak reference no longer locks are skipped here but stay in the list.
std::vector<Form*> Form::ownedForms() const {
    std::vector<Form*> out;
    for (auto& w : ownedForms_)
        if (kit::Ref<Form> f = w.lock()) out.push_back(f.get());
    return out;
}

void Form::setMenu(kit::Ref<menu::MainMenu> m) {
    if (menu_.get() == m.get()) return;
    // The client size is read before the bar changes. Without a window, the bounds are rebuilt
    // around that client size.
    control::Size client = clientSize();
    letGoOfMenuBar();
    menu_ = std::move(m);
    if (handle()) {
        // With a window, only the bar is swapped and the window keeps its size. The new menu is
        // told which window shows it.
        SetMenu(handle(), menu_ ? menu_->handle : nullptr);
        if (menu_) menu_->setOwnerWindow(handle());
    } else {
        setClientSizeCore(client.width, client.height);  // the bar comes out of the window, not the client area
    }
}

void Form::letGoOfMenuBar() {
    // A bar another form took since redraws that form's window.
    if (menu_ && menu_->ownerWindow() == handle()) menu_->setOwnerWindow(nullptr);
}

// The MDI client is made and added to the controls on the first call only. Later calls return the
// same one.
kit::Ref<MdiClient> Form::createMdiClient() {
    if (!mdiClient_) {
        mdiClient_ = kit::make<MdiClient>();
        controls().add(mdiClient_.get());
    }
    return mdiClient_;
}

void Form::setMdiParent(Form* p) {
    if (mdiParent_.get() == p) return;
    // Refused before anything changes: a form whose parent has no client
    // area to hold it would make its window nowhere.
    if (p && !p->mdiClient_) throw base::FormsException("Invalid MDI child parent");
    refuseCycleThrough(p);
    // This runs while mdiParent_ still names the old parent, so the form leaves that parent's
    // list, or its owner's list if it had no parent.
    removeFromOwner();
    mdiParent_ = kit::Ref<Form>(p);
    // Clearing the parent turns the form back into a non-child window. Setting one marks it as an
    // MDI child and adds it to the parent's mdiChildren_.
    if (!p) {
        setExStyle(exStyle() & ~static_cast<uint32_t>(WS_EX_MDICHILD));
        setStyle(style() & ~static_cast<uint32_t>(WS_CHILD));
        return;
    }
    setExStyle(exStyle() | WS_EX_MDICHILD);
    setStyle(style() | WS_CHILD);
    p->mdiChildren_.emplace_back(this);
}

// Nothing happens until the MDI client has a window. Each layout is a single message to the
// client.
void Form::layoutMdi(MdiLayout value) {
    HWND client = mdiClient_ ? mdiClient_->handle() : nullptr;
    if (!client) return;
    switch (value) {
    case MdiLayout::ArrangeIcons: SendMessageW(client, WM_MDIICONARRANGE, 0, 0); break;
    case MdiLayout::Cascade: SendMessageW(client, WM_MDICASCADE, 0, 0); break;
    case MdiLayout::TileHorizontal: SendMessageW(client, WM_MDITILE, MDITILE_HORIZONTAL, 0); break;
    case MdiLayout::TileVertical: SendMessageW(client, WM_MDITILE, MDITILE_VERTICAL, 0); break;
    }
}

std::vector<Form*> Form::mdiChildren() const {
    std::vector<Form*> out;
    for (auto& w : mdiChildren_)
        if (kit::Ref<Form> f = w.lock()) out.push_back(f.get());
    return out;
}

// Compares the locked pointers in list order. A dead entry never matches a live form. The result
// is -1 when the form is absent.
int indexOfForm(const std::vector<kit::WeakRef<Form>>& list, const Form* f) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].lock().get() == f) return static_cast<int>(i);
    return -1;
}

void Form::removeFromOwner() {
    // The first occurrence only; an absent form changes nothing.
    auto removeFrom = [this](std::vector<kit::WeakRef<Form>>& list) {
        const int i = indexOfForm(list, this);
        if (i >= 0) list.erase(list.begin() + i);
    };
    // A form with both an MDI parent and an owner leaves only the MDI parent's list.
    if (mdiParent_)
        removeFrom(mdiParent_->mdiChildren_);
    else if (owner_)
        removeFrom(owner_->ownedForms_);
}

// Suppose the window is 300x200 and the frame adds 16 across and 39 down. r becomes 316x239, and
// the client size is 300-16 by 200-39, that is 284x161. The menu bar counts only for non-child
// windows.
void Form::recomputeClientSize() {
    Bounds b = bounds();
    RECT r{0, 0, b.width, b.height};
    AdjustWindowRectEx(&r, style(), hasMenu() && !(style() & WS_CHILD), exStyle());
    // Only the client size changes; the window size stays as stored.
    Control::setClientSizeFields(b.width - ((r.right - r.left) - b.width), b.height - ((r.bottom - r.top) - b.height));
}

control::Color Form::backColor() const {
    // A form never takes its colour from a parent, even one it is placed in.
    return hasOwnBackColor() ? ContainerControl::backColor() : drawing::SystemColors::buttonFace();
}

// Without a window, the client size is recomputed from the stored bounds straight away. With a
// window, only the base method runs.
void Form::setBoundsCore(int x, int y, int width, int height, BoundsSpecified specified) {
    if (handle()) {
        Control::setBoundsCore(x, y, width, height, specified);
        return;
    }
    Control::setBoundsCore(x, y, width, height, specified);
    recomputeClientSize();
}

// Does the reverse of recomputeClientSize: a client of 284x161 with the same frame gives a 300x200
// window. Only the size is marked as specified, so the location passed as 0,0 is not applied.
void Form::setClientSizeCore(int width, int height) {
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style(), hasMenu() && !(style() & WS_CHILD), exStyle());
    setBoundsCore(0, 0, r.right - r.left, r.bottom - r.top, BoundsSpecified::Size);
}

// A child form centres on its parent and any other form on its owner. A missing or hidden one
// falls back to the work area's centre. The result is not clamped to the work area.
POINT Form::centerLocation() const {
    Bounds self = bounds();
    Control* o = (style() & WS_CHILD) ? parent() : owner_.get();
    if (o && o->visible()) {
        Bounds ob = o->bounds();
        return {ob.x + (ob.width - self.width) / 2, ob.y + (ob.height - self.height) / 2};
    }
    return workAreaCentre(self.width, self.height);
}

void Form::createParams(control::CreateParams& cp) {
    ContainerControl::createParams(cp);
    cp.className = "FORMS_Form";
    // Child windows take no menu bar.
    cp.menu = menu_ && !(style() & WS_CHILD) ? menu_->handle : nullptr;
    // The parent is chosen in order: the MDI parent's client, the parent control of a child form,
    // the owner's window, the dialog owner window, and finally the parking window. The last is
    // used only when the form stays out of the taskbar.
    if (mdiParent_)
        cp.parent = mdiParent_->mdiClient_->getHandle();
    else if ((style() & WS_CHILD) && parent())
        cp.parent = parent()->getHandle();
    else if (owner_)
        cp.parent = owner_->getHandle();
    else
        cp.parent = nullptr;
    if (!cp.parent) cp.parent = dialogOwnerWindow_;
    if (!cp.parent && !(exStyle() & WS_EX_APPWINDOW)) cp.parent = Application::parkingWindow();
    // Opacity and a colour key need a layered window.
    if (opacity_ < 1.0 || !transparencyKey_.isEmpty()) cp.exStyle |= WS_EX_LAYERED;
    // A re-created window keeps the position from the base parameters, so the start position
    // applies only to the first window.
    if (isRecreating()) return;
    switch (startPosition_) {
    case FormStartPosition::CenterParent: {
        Control* o = (style() & WS_CHILD) ? parent() : owner_.get();
        if (o && o->visible()) {
            Bounds ob = o->bounds();
            // Take an owner at (100,100), 800x600, and a form of 400x300. The form goes to
            // (300,250), which keepInside then pulls into the work area.
            POINT p{ob.x + (ob.width - cp.width) / 2, ob.y + (ob.height - cp.height) / 2};
            p = keepInside(p, cp.width, cp.height, workArea());
            cp.x = p.x;
            cp.y = p.y;
        } else {
            POINT p = workAreaCentre(cp.width, cp.height);
            cp.x = p.x;
            cp.y = p.y;
        }
        break;
    }
    case FormStartPosition::CenterScreen: {
        POINT p = workAreaCentre(cp.width, cp.height);
        cp.x = p.x;
        cp.y = p.y;
        break;
    }
    case FormStartPosition::Manual: break;
    // DefaultBounds also lets the system pick the size, then falls through so that it picks the
    // location as well.
    case FormStartPosition::DefaultBounds: cp.width = cp.height = CW_USEDEFAULT; [[fallthrough]];
    case FormStartPosition::DefaultLocation:
        cp.x = CW_USEDEFAULT;
        cp.y = visible() ? SW_SHOW : 0;  // the system reads y as the show command when x is CW_USEDEFAULT
        break;
    }
}

// Creates the window in this order: the owner's window, this window hidden, layering, the message
// filter, child windows, layout, auto-scaling with re-centring, and finally the show. A disposed
// form throws the named failure.
void Form::createHandle() {
    if (handle()) return;
    auto failure = [this] {
        std::string message = "Form creation failure";
        if (!name().empty()) message += " (" + name() + ")";
        return base::FormsException(message);
    };
    if (isDisposed()) throw failure();
    if (owner_) {
        owner_->createHandle();
        // Creating the owner's window can already have created this one. In that case nothing more
        // is done.
        if (handle()) return;
    }
    control::CreateParams cp;
    takeCreateParams(cp);  // the caption becomes the kept text, as for every control
    bool show = visible();
    // When x is CW_USEDEFAULT, y would be taken as the show command. Because the window is created
    // hidden, y is 0 and the real show comes at the end.
    int y = cp.x == CW_USEDEFAULT ? 0 : cp.y;
    const auto alive = kit::kithelper::keepAlive(this);  // handlers of the messages creation sends may close the form
    // The form is recorded as being created only around the system call. The record is cleared
    // before a failure throws.
    Application::setCreatingControl(this);
    // WS_VISIBLE is removed so that the window appears only through the show at the end.
    HWND h = internal::utf::createWindowEx(cp.exStyle, cp.className, cp.caption, cp.style & ~WS_VISIBLE, cp.x, y,
                                           cp.width, cp.height, cp.parent, cp.menu, cp.instance, cp.param);
    Application::setCreatingControl(nullptr);
    if (!h) throw failure();
    applyLayering();
    if (!filterRegistered_ && !noMessageFilter_) {
        Application::addMessageFilter(&filter_);
        filterRegistered_ = true;
    }
    try {
        // A failure while creating child windows goes to the application's thread-exception
        // handling. The form's own window stays.
        createChildHandles();
    } catch (...) {
        Application::handleThreadException(kit::kithelper::captureException(std::current_exception()));
    }
    performLayout(nullptr, false);
    // Scaling changes the form's size, so a centred start position is computed again from the new
    // bounds. Re-creations skip both steps.
    if (!isRecreating() && has(CBits::AutoScale)) {
        scaleTo(measureScaleSize(h, font(), foreColor()));
        if (startPosition_ == FormStartPosition::CenterParent) {
            POINT p = centerLocation();
            setLocation(p.x, p.y);
        } else if (startPosition_ == FormStartPosition::CenterScreen) {
            Bounds b = bounds();
            POINT p = workAreaCentre(b.width, b.height);
            setLocation(p.x, p.y);
        }
    }
    if (show) {
        setBit(CBits::Visible, true);
        setStyleField(style() | WS_VISIBLE);
        // A re-created window is shown plainly. Otherwise the stored maximize or minimize style
        // chooses the show command.
        if (isRecreating())
            ShowWindow(h, SW_SHOW);
        else if (style() & WS_MAXIMIZE)
            ShowWindow(h, SW_SHOWMAXIMIZED);
        else if (style() & WS_MINIMIZE)
            ShowWindow(h, SW_SHOWMINIMIZED);
        else
            ShowWindow(h, SW_SHOW);
    }
}

void Form::applyLayering() {
    // Does nothing when the application reports no layered-attributes entry point.
    if (!Application::layeredAttributesEntry()) return;
    // The opacity is truncated, not rounded. For example, 0.5 gives 127 and 1.0 gives 255, which
    // adds no alpha flag. With no alpha and no colour key, no call is made.
    auto alpha = static_cast<BYTE>(static_cast<int>(opacity_ * 255.0));
    DWORD flags = 0;
    if (alpha != 255) flags |= LWA_ALPHA;
    if (!transparencyKey_.isEmpty()) flags |= LWA_COLORKEY;
    if (flags) SetLayeredWindowAttributes(handle(), control::Color(transparencyKey_).toRgb(), alpha, flags);
}

void Form::setIcon(kit::Ref<drawing::Icon> i) {
    if (icon_.get() == i.get()) return;
    // previous keeps the old icon alive until the window has been sent the new one.
    kit::Ref<drawing::Icon> previous = std::exchange(icon_, std::move(i));  // the window shows it until refreshed
    if (handle()) refreshIcons();
}

// The big icon is sent as it is. The small one is a copy at the system's small-icon size, first
// taken from the icon's resource and otherwise scaled.
void Form::refreshIcons() {
    HICON icon = icon_ ? icon_->handle() : nullptr;
    HICON copy = nullptr;
    if (icon) {
        int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
        copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, cx, cy, LR_COPYFROMRESOURCE));
        if (!copy) copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, cx, cy, 0));
    }
    // The copy the window shows until now is destroyed once the new one is in place.
    kit::internal::win32::UniqueIcon previous = std::move(smallIcon_);
    smallIcon_.reset(copy);
    HICON small = copy ? copy : icon;  // both copies failed: the large icon serves for both
    SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    // A visible form redraws its frame so the caption shows the new icons.
    if (visible()) updateFrame();
}

void Form::destroyHandle() {
    // A window that is already ending is left alone.
    if (!handle() || windowEnding()) return;
    // An MDI child is closed through the child procedure. That close may already destroy the
    // window, so the handle is checked again.
    if (exStyle() & WS_EX_MDICHILD) DefMDIChildProcW(handle(), WM_CLOSE, 0, 0);
    if (handle()) DestroyWindow(handle());
}

// Showing a maximized form uses SW_SHOWMAXIMIZED and sets the visible bit, the style and the event
// here. Any other show just shows the window. Hides, and calls made before a window exists, go to
// the base.
void Form::setVisibleCore(bool b) {
    if (handle()) {
        if (visible() == b) return;
        // Showing a non-modal form drops any closing request left over from before.
        if (!modal_ && b) setBit(CBits::ClosingRequested, false);
        if (b && (style() & WS_MAXIMIZE)) {
            ShowWindow(handle(), SW_SHOWMAXIMIZED);
            setBit(CBits::Visible, true);
            setStyleField(style() | WS_VISIBLE);
            onVisibleChanged(event::EventArgs::empty());
            return;
        }
        if (b) {
            ShowWindow(handle(), SW_SHOW);  // a top-level form is activated when shown
            return;
        }
    }
    ContainerControl::setVisibleCore(b);
}

// Bits are tested in priority order: tool window, thick frame, client edge, window edge, border.
// WS_CAPTION contains WS_BORDER, so FixedSingle, with a caption and only WS_EX_DLGMODALFRAME, ends
// at the border test.
FormBorderStyle Form::formBorderStyle() const {
    uint32_t s = style(), ex = exStyle();
    if (ex & WS_EX_TOOLWINDOW)
        return (s & WS_THICKFRAME) ? FormBorderStyle::SizableToolWindow : FormBorderStyle::FixedToolWindow;
    if (s & WS_THICKFRAME) return FormBorderStyle::Sizable;
    if (ex & WS_EX_CLIENTEDGE) return FormBorderStyle::Fixed3D;
    if (ex & WS_EX_WINDOWEDGE) return FormBorderStyle::FixedDialog;
    if (s & WS_BORDER) return FormBorderStyle::FixedSingle;
    return FormBorderStyle::None;
}

void Form::applyStyles() {
    if (!handle()) return;
    // Re-measures the frame with the current styles, without moving, sizing or activating the
    // window.
    SetWindowPos(handle(), nullptr, 0, 0, 0, 0, FrameChanged);
    // Resets the system menu to the full version before updateSystemMenu trims it again.
    GetSystemMenu(handle(), TRUE);  // back to the full system menu before trimming it again
    updateSystemMenu();
}

void Form::setFormBorderStyle(FormBorderStyle value) {
    // Unknown values throw here, before any early return or change.
    BorderBits bits = borderBits(value);  // refuses values outside the enumeration before anything changes
    if (value == formBorderStyle()) return;
    control::Size client = clientSize();
    bool wasVisible = handle() && IsWindowVisible(handle());
    if (wasVisible) {
        // Recreating marks the hide and show as part of a frame change, so WM_CLOSE and WM_DESTROY
        // handling ignore them. The OnExit below clears the mark on every path.
        setBit(CBits::Recreating, true);
        ShowWindow(handle(), SW_HIDE);
    }
    kit::kithelper::OnExit done([this] { setBit(CBits::Recreating, false); });
    uint32_t s = style() & ~static_cast<uint32_t>(WS_CAPTION | WS_THICKFRAME);
    // The hidden window stays hidden while its frame changes: writing the
    // visible bit back would show it unactivated, and the show below would
    // then change nothing.
    if (wasVisible) s &= ~static_cast<uint32_t>(WS_VISIBLE);
    uint32_t ex = exStyle() & ~BorderExBits;
    setStyle(s | bits.style);
    setExStyle(ex | bits.exStyle);
    applyStyles();
    if (wasVisible) {
        ShowWindow(handle(), SW_SHOW);  // shown as before the hide, active again
        redraw(true);
    }
    // A form without a window keeps its client area; the frame grows or shrinks around it.
    if (!handle()) setClientSizeCore(client.width, client.height);
}

// A visible form is hidden without activation and shown again so the caption takes up the system
// menu change. Recreating is held across both steps.
void Form::setControlBox(bool on) {
    setStyle(on ? (style() | WS_SYSMENU) : (style() & ~static_cast<uint32_t>(WS_SYSMENU)));
    if (handle() && visible()) {
        setBit(CBits::Recreating, true);
        kit::kithelper::OnExit done([this] { setBit(CBits::Recreating, false); });
        SetWindowPos(handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(handle(), SW_SHOW);  // shown again as before the hide
    }
}

void Form::setMinimizeBox(bool on) {
    // An unchanged box returns at once. Otherwise the frame and the system menu are refreshed.
    if (((style() & WS_MINIMIZEBOX) != 0) == on) return;
    setStyle(on ? (style() | WS_MINIMIZEBOX) : (style() & ~static_cast<uint32_t>(WS_MINIMIZEBOX)));
    applyStyles();
}

void Form::setMaximizeBox(bool on) {
    if (((style() & WS_MAXIMIZEBOX) != 0) == on) return;
    setStyle(on ? (style() | WS_MAXIMIZEBOX) : (style() & ~static_cast<uint32_t>(WS_MAXIMIZEBOX)));
    applyStyles();
}

void Form::setShowInTaskbar(bool on) {
    // Without a window, only the stored extended style changes, and it takes effect at creation.
    if (!handle()) {
        setExStyle(on ? (exStyle() | WS_EX_APPWINDOW) : (exStyle() & ~static_cast<uint32_t>(WS_EX_APPWINDOW)));
        return;
    }
    // A re-creation that is running already (the call comes from a
    // handle-created handler) is not nested in, and keeps its bit until it ends.
    const bool recreationRunning = isRecreating();
    bool wasVisible = visible();
    if (wasVisible) {
        setBit(CBits::Recreating, true);
        SetWindowPos(handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
    // The OnExit restores Recreating to whatever it was on entry, so a re-creation already running
    // keeps its mark.
    kit::kithelper::OnExit done([this, recreationRunning] { setBit(CBits::Recreating, recreationRunning); });
    if (on) {
        setExStyle(exStyle() | WS_EX_APPWINDOW);
        // Only a parking window that exists can hold the form: none is made here.
        HWND parking = Application::existingParkingWindow();
        // Turning the taskbar entry on moves a form held by the existing parking window to the top
        // level.
        if (parking && GetParent(handle()) == parking) SetParent(handle(), nullptr);
    } else {
        setExStyle(exStyle() & ~static_cast<uint32_t>(WS_EX_APPWINDOW));
        // Turning it off needs a new window, so the form is re-created unless a re-creation is
        // already running. The hide's mark is cleared first.
        if (!recreationRunning) {
            setBit(CBits::Recreating, false);  // the hide's bit, not a re-creation
            recreateHandle();
        }
    }
    if (wasVisible) ShowWindow(handle(), SW_SHOW);
}

FormWindowState Form::windowState() const {
    // With a window, the live style is read, so a maximize done by the user shows here. Without
    // one, the stored style is used.
    uint32_t s = handle() ? static_cast<uint32_t>(GetWindowLongPtrW(handle(), GWL_STYLE)) : style();
    if (s & WS_MAXIMIZE) return FormWindowState::Maximized;
    if (s & WS_MINIMIZE) return FormWindowState::Minimized;
    return FormWindowState::Normal;
}

void Form::updateSystemMenu() {
    HMENU menu = handle() ? GetSystemMenu(handle(), FALSE) : nullptr;
    if (!menu) return;
    FormBorderStyle b = formBorderStyle();
    // A fixed border removes Size, Maximize and Restore from the system menu. A missing box
    // removes its own command.
    if (b != FormBorderStyle::Sizable && b != FormBorderStyle::SizableToolWindow) {
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
    }
    if (!(style() & WS_MAXIMIZEBOX)) DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    if (!(style() & WS_MINIMIZEBOX)) DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
}

// ----- closing and the dialog result -----

void Form::close() {
    if (!handle()) return;
    // Closing a modal form is a hide. WM_WINDOWPOSCHANGING raises closing and may cancel the hide
    // by clearing SWP_HIDEWINDOW. If the hide went through, modal_ is cleared there.
    if (modal_) {
        setBit(CBits::ClosingRequested, true);
        setVisible(false);  // the hide raises closing, which can cancel it
        // modal_ still set means the hide was cancelled. In that case closed is not raised.
        if (!modal_) raiseClosed(event::EventArgs::empty());
        return;
    }
    event::CancelEventArgs e;
    raiseClosing(e);
    // The handle is checked again because a closing handler can destroy the window.
    if (!e.cancel && handle()) dispose();  // WM_DESTROY raises closed
}

void Form::setDialogResult(int r) {
    dialogResult_ = r;
    // On a modal dialog, any result other than None closes it, which ends showDialogCore's loop.
    // On other forms the result is only stored.
    if (modal_ && r != DialogResult::None) close();
}

base::IButtonControl* Form::ButtonSlot::get() const {
    // A button backed by a control reports none once that control is gone. A button that is not a
    // control is returned as stored.
    if (watched_ && !watch_.lock()) return nullptr;
    return button_;
}

// Gives a strong reference to the button's control, or none when the button is not watched.
kit::Ref<control::Control> Form::ButtonSlot::hold() const { return watched_ ? watch_.lock() : nullptr; }

void Form::ButtonSlot::reset(base::IButtonControl* b) {
    button_ = b;
    auto* c = dynamic_cast<control::Control*>(b);
    watch_ = kit::WeakRef<control::Control>(c);
    watched_ = c && watch_.lock();  // a control not counted by references cannot be watched
}

void Form::setAcceptButton(base::IButtonControl* b) {
    base::IButtonControl* previous = acceptButton();
    if (previous == b) return;
    // The old button loses the default look before the new one gains it.
    if (previous) previous->notifyDefault(false);
    acceptButton_.reset(b);
    if (b) b->notifyDefault(true);  // shown as the default until another button takes the focus
}

// ----- modal dialogs -----

int Form::showDialogCore() {
    // Every check comes before any state changes: a refused call leaves no
    // owner window behind, and a refusal while the form runs modally leaves
    // that dialog's owner and its disabling to it.
    auto refuse = [this] {
        if (!modal_) dialogOwnerWindow_ = nullptr;
        return base::FormsException("Unable to show dialog");
    };
    // The explicit dialog owner window comes first, then the owner form's window.
    HWND ownerWindow = dialogOwnerWindow_;
    if (!ownerWindow && owner_) ownerWindow = owner_->getHandle();
    if (style() & WS_DISABLED) throw refuse();
    if (handle()) {
        bool ownerMismatch = !owner_ || ownerWindow != owner_->handle();
        // Refused cases: a visible form that is already modal, a visible form whose window owner
        // differs from its owner form, and a form that owns itself.
        if ((visible() && (modal_ || ownerMismatch)) || ownerWindow == handle()) throw refuse();
    }
    // A child window cannot own a dialog.
    if (ownerWindow && (GetWindowLongPtrW(ownerWindow, GWL_STYLE) & WS_CHILD)) throw refuse();
    ownerDisabled_ = false;
    dialogOwnerWindow_ = ownerWindow;
    if (dialogOwnerWindow_) {
        // The owner becomes the form behind that window, or none when the window belongs to no
        // form. Only an owner that is enabled now is disabled and recorded.
        setOwner(dynamic_cast<Form*>(Application::lookupControl(dialogOwnerWindow_)));
        if (IsWindowEnabled(dialogOwnerWindow_)) {
            ownerDisabled_ = true;
            EnableWindow(dialogOwnerWindow_, FALSE);
        }
    }
    const auto alive = kit::kithelper::keepAlive(this);  // closing the dialog may drop its last reference
    // Runs on every exit, exceptions included. It re-enables and activates the owner only if this
    // call disabled it, clears the modal state, and hides the window without activating it.
    kit::kithelper::OnExit exit([this] {
        if (ownerDisabled_ && dialogOwnerWindow_) {
            EnableWindow(dialogOwnerWindow_, TRUE);
            SetActiveWindow(dialogOwnerWindow_);
        }
        ownerDisabled_ = false;
        modal_ = false;
        dialogOwnerWindow_ = nullptr;
        if (handle())
            SetWindowPos(handle(), nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    });
    dialogResult_ = DialogResult::None;
    setVisible(true);
    modal_ = true;
    bool keepGoing = true;
    // If pumping the pending messages returns false, the dialog ends at once with the result it
    // has so far.
    if (!Application::pumpPending(keepGoing)) {
        modal_ = false;
        return dialogResult_;
    }
    // The loop ends when modal_ is cleared, either by a hide seen in WM_WINDOWPOSCHANGING or by a
    // false pump result.
    while (modal_) {
        Application::waitForMessage();
        keepGoing = true;
        if (!Application::pumpPending(keepGoing)) {
            modal_ = false;
            break;
        }
    }
    return dialogResult_;
}

// ----- focus and the default button -----

bool Form::isOwnDescendant(HWND w) const {
    // An edit box on the form counts. The form itself, and any window inside an MDI document, do
    // not.
    if (!w || w == handle() || !IsChild(handle(), w)) return false;
    // Windows of the documents belong to the documents' own forms.
    HWND client = mdiClient_ ? mdiClient_->handle() : nullptr;
    return !client || (w != client && !IsChild(client, w));
}

bool Form::clearDefaultButton() {
    // Reports whether a default button was recorded. It is told it has lost the default look only
    // if it still lies inside this form.
    if (!defaultButtonWindow_) return false;
    if (isOwnDescendant(defaultButtonWindow_))
        if (auto* b = dynamic_cast<base::IButtonControl*>(controlOfWindow(defaultButtonWindow_)))
            b->notifyDefault(false);
    return true;
}

// When focus goes to a button, that button becomes the default and the accept button gives up the
// look. When focus goes to any other control, the accept button regains the look only if a button
// had it before.
void Form::setDefaultButton(control::Control& c, bool hadDefault) {
    defaultButtonWindow_ = nullptr;
    if (auto* b = dynamic_cast<base::IButtonControl*>(&c)) {
        // The accept button itself needs no record: it is the default anyway.
        if (acceptButton() != b) {
            if (acceptButton()) acceptButton()->notifyDefault(false);
            defaultButtonWindow_ = c.handle();
        }
        b->notifyDefault(true);
        return;
    }
    if (hadDefault && acceptButton()) acceptButton()->notifyDefault(true);
}

void Form::endDefaultButton() {
    // Deactivation takes the look from the recorded button, or from the accept button when none
    // was recorded.
    if (!clearDefaultButton() && acceptButton()) acceptButton()->notifyDefault(false);
}

// On activation, the last focused window of the form gets the focus back. A button focused this
// way keeps its own default look; otherwise the accept button shows as the default.
void Form::restoreFocus() {
    if (isOwnDescendant(lastFocusWindow_)) {
        control::Control* c = controlOfWindowOrAncestor(lastFocusWindow_);
        if (!c) c = this;
        if (c->getStyleBit(ControlStyles::Selectable)) {
            c->select(/*directed=*/false, /*forward=*/false);
            if (dynamic_cast<base::IButtonControl*>(c)) return;
        } else {
            SetFocus(c->handle());
        }
    }
    if (acceptButton()) acceptButton()->notifyDefault(true);
}

void Form::focusControl(control::Control& c) {
    HWND w = c.handle();
    // Controls without a window, or that are hidden, disabled or not selectable, are ignored.
    if (!w || !c.getStyleBit(ControlStyles::Selectable) || !IsWindowVisible(w) || !IsWindowEnabled(w)) return;
    bool hadDefault = clearDefaultButton();
    // With lParam TRUE, wParam is the window to focus.
    DefDlgProcW(handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w), TRUE);
    setDefaultButton(c, hadDefault);
    lastFocusWindow_ = w;
}

void Form::focusWindow(HWND w) {
    if (control::Control* c = controlOfWindow(w)) focusControl(*c);
}

void Form::focusFirst() {
    HWND f = GetFocus();
    // If nothing, or only the form, has the focus, the first tab stop gets it. If still nothing
    // has it, the form selects itself.
    if (!f || f == handle())
        selectNextControl(nullptr, /*forward=*/true, /*tabStopOnly=*/true, /*nested=*/true, /*wrap=*/false);
    if (!GetFocus()) select(/*directed=*/false, /*forward=*/false);
}

void Form::raiseLoaded(event::EventArgs& e) {
    loaded.raise(this, e);
    // If no handler put the focus inside the form, it goes to the first tab stop.
    HWND f = GetFocus();
    if (!f || !isOwnDescendant(f))
        selectNextControl(nullptr, /*forward=*/true, /*tabStopOnly=*/true, /*nested=*/true, /*wrap=*/false);
}

void Form::onVisibleChanged(event::EventArgs& e) {
    if (!modal_ && visible()) setBit(CBits::ClosingRequested, false);
    // Loaded is raised once, on the first time the form becomes visible.
    if (visible() && !has(CBits::Loaded)) {
        setBit(CBits::Loaded, true);
        raiseLoaded(event::EventArgs::empty());
    }
    ContainerControl::onVisibleChanged(e);
}

void Form::onHandleCreated(event::EventArgs& e) {
    ContainerControl::onHandleCreated(e);
    // The menu bar and icons are attached only now, because both need the window.
    if (menu_) menu_->setOwnerWindow(handle());
    refreshIcons();
}

bool Form::gripShown() const {
    constexpr uint32_t NoGrip = WS_MINIMIZE | WS_MAXIMIZE | WS_VSCROLL | WS_HSCROLL;
    // The grip shows only on a sizing frame that is not minimized, maximized or scrolled.
    return sizingGrip_ && (style() & WS_THICKFRAME) && !(style() & NoGrip);
}

RECT Form::gripRect() const {
    control::Size c = clientSize();
    // The grip covers one scroll-bar size in the bottom-right corner. For example, a client of
    // 300x200 with metrics of 17 gives (283,183)-(300,200).
    return {c.width - GetSystemMetrics(SM_CXVSCROLL), c.height - GetSystemMetrics(SM_CYHSCROLL), c.width, c.height};
}

void Form::onResize(event::EventArgs& e) {
    ContainerControl::onResize(e);
    if (gripShown() && handle()) {
        RECT r = gripRect();
        InvalidateRect(handle(), &r, TRUE);
    }
}

void Form::onPaint(control::PaintEventArgs& e) {
    ContainerControl::onPaint(e);
    if (gripShown()) {
        RECT r = gripRect();
        e.graphics->drawSizeGrip(r.right, r.bottom);
    }
}

void Form::onWindowDestroyed() {
    // A real destroy, as opposed to a re-creation, detaches the form from its owner or MDI parent.
    if (!isRecreating()) {
        removeFromOwner();
        mdiParent_ = nullptr;  // a closed document no longer keeps its frame alive
    }
    if (menu_) {
        letGoOfMenuBar();
        if (handle()) SetMenu(handle(), nullptr);  // the menu object, not the window, destroys its handle
    }
    // The filter is removed so that a window made again later registers it afresh.
    if (filterRegistered_) {
        Application::removeMessageFilter(&filter_);
        filterRegistered_ = false;
    }
    ContainerControl::onWindowDestroyed();
}

// ----- messages -----

void Form::wndProc(base::Message& m) {
    // Such a message gets result 0 and no further handling.
    if (lacksRecord(m)) {
        m.result = 0;
        return;
    }
    switch (m.msg) {
    case WM_COMMAND: {
        WORD id = LOWORD(m.wParam);
        // IDOK maps to the accept button and IDCANCEL to the cancel button. Other ids, and slots
        // whose button is gone, go on to the base.
        const ButtonSlot* slot = id == IDOK ? &acceptButton_ : id == IDCANCEL ? &cancelButton_ : nullptr;
        if (base::IButtonControl* button = slot ? slot->get() : nullptr) {
            // Only a plain command presses the button; a notification with that id is swallowed.
            const kit::Ref<control::Control> alive = slot->hold();  // a click handler may drop the last reference
            if (HIWORD(m.wParam) == 0) button->performClick();
            return;
        }
        break;
    }
    case WM_NCCREATE:
        // The stored styles, minus WS_VISIBLE, are written into the new window before its frame is
        // measured.
        SetWindowLongPtrW(m.hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle()));
        SetWindowLongPtrW(m.hWnd, GWL_STYLE, static_cast<LONG_PTR>(style() & ~static_cast<uint32_t>(WS_VISIBLE)));
        // The frame is measured again with the styles just written.
        SetWindowPos(m.hWnd, nullptr, 0, 0, 0, 0, FrameChanged);
        updateSystemMenu();
        break;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(m.lParam);
        // A modal hide first raises closing. A cancel removes the hide flag, which also means the
        // later handling of this message leaves modal_ set.
        if ((wp->flags & SWP_HIDEWINDOW) && modal_) {
            event::CancelEventArgs e;
            raiseClosing(e);
            if (e.cancel) wp->flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
        }
        break;
    }
    // WM_CLOSE never reaches the default procedure, and it is ignored during a re-creation.
    case WM_CLOSE:
        if (!isRecreating()) close();
        return;
    case WM_GETMINMAXINFO: {
        // The base fills in the system limits first, and the form's limits then narrow them. A
        // zero in either dimension turns that limit off, so a minimum of 200x0 changes nothing.
        ContainerControl::wndProc(m);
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
    default: break;
    }
    // Everything not handled above passes through the base. The second switch then adjusts the
    // results.
    ContainerControl::wndProc(m);
    switch (m.msg) {
    case WM_NCHITTEST:
        // Because the grip sits in the client's bottom-right corner, any point past its top-left
        // is in it, and that point becomes a bottom-right sizing hit.
        if (m.result != HTNOWHERE && m.result != HTTRANSPARENT && gripShown()) {
            POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ScreenToClient(m.hWnd, &p);
            RECT g = gripRect();
            if (p.x >= g.left && p.y >= g.top) m.result = HTBOTTOMRIGHT;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(m.wParam) == WA_INACTIVE)
            raiseDeactivated(event::EventArgs::empty());
        else
            raiseActivated(event::EventArgs::empty());
        break;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(m.lParam);
        // The grip moves with the corner: its old place is painted over.
        if (!(wp->flags & SWP_NOSIZE) && gripShown() && (wp->cx != bounds().width || wp->cy != bounds().height)) {
            RECT r = gripRect();
            InvalidateRect(m.hWnd, &r, TRUE);
        }
        // Any hide ends the modal state and re-enables the owner here. showDialogCore's exit then
        // finds ownerDisabled_ already false.
        if (wp->flags & SWP_HIDEWINDOW) {
            if (ownerDisabled_ && dialogOwnerWindow_) {
                EnableWindow(dialogOwnerWindow_, TRUE);
                SetActiveWindow(dialogOwnerWindow_);
                ownerDisabled_ = false;
            }
            modal_ = false;
        }
        break;
    }
    case WM_DESTROY:
        // A modal close raised closed itself, so destroy raises it only if no close was requested
        // and no re-creation is running.
        if (!isRecreating() && !has(CBits::ClosingRequested)) raiseClosed(event::EventArgs::empty());
        break;
    default: break;
    }
}

void Form::defWndProc(base::Message& m) {
    switch (m.msg) {
    case WM_SETFOCUS:
        if (mdiParent_) m.result = DefMDIChildProcW(m.hWnd, m.msg, m.wParam, m.lParam);
        return;  // the form places the focus itself, not the dialog manager
    case WM_NEXTDLGCTL:
        // A nonzero LOWORD of lParam means wParam is the window to focus. Otherwise wParam zero
        // moves forward and nonzero moves back, wrapping among tab stops.
        if (LOWORD(m.lParam)) {
            focusWindow(reinterpret_cast<HWND>(m.wParam));
        } else {
            control::Control* from = controlOfWindowOrAncestor(GetFocus());
            selectNextControl(from == this ? nullptr : from, m.wParam == 0, /*tabStopOnly=*/true, /*nested=*/true,
                              /*wrap=*/true);
        }
        return;
    case WM_ENABLE:
        // When the active form is enabled again, focus goes to its first control.
        if (m.wParam && GetActiveWindow() == m.hWnd) focusFirst();
        return;
    case WM_ACTIVATE:
        if (LOWORD(m.wParam) == WA_INACTIVE)
            endDefaultButton();
        else
            restoreFocus();
        return;
    case WM_MDIACTIVATE:
        // lParam names the document being activated and wParam the one being deactivated.
        if (reinterpret_cast<HWND>(m.lParam) == m.hWnd)
            restoreFocus();
        else if (reinterpret_cast<HWND>(m.wParam) == m.hWnd)
            endDefaultButton();
        break;
    default: break;
    }
    // WM_SIZE is kept from DefFrameProcW, which would otherwise size the MDI client to the whole
    // client area. Other forms use the MDI child procedure or the dialog procedure.
    if (mdiClient_ && mdiClient_->handle() && m.msg != WM_SIZE)
        m.result = DefFrameProcW(m.hWnd, mdiClient_->handle(), m.msg, m.wParam, m.lParam);
    else if (exStyle() & WS_EX_MDICHILD)
        m.result = DefMDIChildProcW(m.hWnd, m.msg, m.wParam, m.lParam);
    else
        m.result = DefDlgProcW(m.hWnd, m.msg, m.wParam, m.lParam);
}

}  // namespace forms::form
