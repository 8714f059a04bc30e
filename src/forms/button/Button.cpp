/*
 * Superclasses the system BUTTON class as push buttons, check boxes and radio buttons. ButtonBase
 * sets the shared styles, hands mouse-button messages to the system procedure after raising the
 * mouse events, and turns a reflected BN_CLICKED into onClick. Each kind keeps its state in fields
 * while no window exists and sends it with BM_* messages in onHandleCreated. Its setters send it
 * at once when a window exists.
 */
#include "forms/button/Button.h"

#include <windowsx.h>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/internal/win.h"

namespace forms::button {

using application::Application;
using control::ControlStyles;

namespace {

// BS_CENTER is BS_LEFT|BS_RIGHT and BS_VCENTER is BS_TOP|BS_BOTTOM, so these four bits hold both
// axes of the alignment.
constexpr uint32_t AlignMask = 0xF00;  // BS_LEFT, BS_RIGHT, BS_TOP and BS_BOTTOM
constexpr uint32_t KindRadio = 1, KindAutoRadio = 8;

// A value outside the enumeration falls out of the switch and raises.
uint32_t alignBits(ContentAlignment a) {
    switch (a) {
    case ContentAlignment::TopLeft: return BS_TOP | BS_LEFT;
    case ContentAlignment::BottomCenter: return BS_BOTTOM | BS_CENTER;
    case ContentAlignment::BottomLeft: return BS_BOTTOM | BS_LEFT;
    case ContentAlignment::BottomRight: return BS_BOTTOM | BS_RIGHT;
    case ContentAlignment::MiddleCenter: return BS_VCENTER | BS_CENTER;
    case ContentAlignment::MiddleLeft: return BS_VCENTER | BS_LEFT;
    case ContentAlignment::MiddleRight: return BS_VCENTER | BS_RIGHT;
    case ContentAlignment::TopCenter: return BS_TOP | BS_CENTER;
    case ContentAlignment::TopRight: return BS_TOP | BS_RIGHT;
    }
    throw base::FormsException("Invalid content alignment");
}

}  // namespace

ButtonBase::ButtonBase() {
    Application::superclassButton();
    setName("forms.button.ButtonBase");
    setStyle(style() | WS_TABSTOP);
    setStyleBit(ControlStyles::Selectable, true);
    setClassStyle(Application::systemClassStyle("BUTTON"));
    applyDefaultSize();
}

// For a child window the menu field is its identifier, so the default button gets IDOK. It takes
// the BS_DEFPUSHBUTTON look only while enabled, and a disabled button loses it either way.
void ButtonBase::createParams(control::CreateParams& cp) {
    ControlSuperClass::createParams(cp);
    cp.className = "FORMS_Button";
    if (isDefault_) {
        cp.menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK));
        if (!(cp.style & WS_DISABLED)) cp.style |= BS_DEFPUSHBUTTON;
    } else if (cp.style & WS_DISABLED) {
        cp.style &= ~static_cast<uint32_t>(BS_DEFPUSHBUTTON);
    }
}

void ButtonBase::callClassProc(base::Message& m) {
    m.result = CallWindowProcW(Application::systemProcedure("BUTTON"), m.hWnd, m.msg, m.wParam, m.lParam);
}

// The parent reflects its WM_COMMAND here; a BN_CLICKED code in wParam's high word raises onClick.
void ButtonBase::onReflectedMessage(base::Message& m) {
    ControlSuperClass::onReflectedMessage(m);
    if (m.msg == WM_COMMAND && HIWORD(m.wParam) == BN_CLICKED) onClick(event::EventArgs::empty());
}

// Left-button down and up raise the mouse events and then reach only the system procedure, not
// ControlSuperClass::wndProc. Every other message takes the normal path.
void ButtonBase::wndProc(base::Message& m) {
    if (m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONUP) {
        bool down = m.msg == WM_LBUTTONDOWN;
        event::MouseEventArgs e(control::MouseButtons::Left, down ? 0 : 1, GET_X_LPARAM(m.lParam),
                                GET_Y_LPARAM(m.lParam), 0);
        if (down)
            onMouseDown(e);
        else
            onMouseUp(e);
        callClassProc(m);
        return;
    }
    ControlSuperClass::wndProc(m);
}

// Only a selectable button with a visible, enabled window can answer a mnemonic. A match selects
// it and raises click.
bool ButtonBase::processMnemonic(char32_t c) {
    HWND w = handle();
    if (!getStyleBit(ControlStyles::Selectable) || !w || !IsWindowVisible(w) || !IsWindowEnabled(w)) return false;
    if (!isMnemonic(c, text())) return false;
    select(/*directed=*/false, /*forward=*/false);
    onClick(event::EventArgs::empty());
    return true;
}

// Swaps the alignment bits, e.g. MiddleRight sets BS_VCENTER|BS_RIGHT. A live window gets the new
// style and redraws.
void ButtonBase::setTextAlign(ContentAlignment value) {
    uint32_t s = (style() & ~AlignMask) | alignBits(value);
    if (handle()) SendMessageW(handle(), BM_SETSTYLE, s, TRUE);
    setStyle(s);
    recreateIfIdle();
}

// Both bits of a pair mean the centre, so BS_TOP and BS_BOTTOM together read as middle and neither
// as top. BS_VCENTER|BS_RIGHT reads back as MiddleRight.
ContentAlignment ButtonBase::textAlign() const {
    uint32_t s = style();
    enum class V { Top, Middle, Bottom } v = V::Top;
    enum class H { Left, Center, Right } h = H::Left;
    if ((s & BS_TOP) && (s & BS_BOTTOM))
        v = V::Middle;
    else if (s & BS_BOTTOM)
        v = V::Bottom;
    if ((s & BS_LEFT) && (s & BS_RIGHT))
        h = H::Center;
    else if (s & BS_RIGHT)
        h = H::Right;
    switch (v) {
    case V::Top:
        return h == H::Left     ? ContentAlignment::TopLeft
               : h == H::Center ? ContentAlignment::TopCenter
                                : ContentAlignment::TopRight;
    case V::Middle:
        return h == H::Left     ? ContentAlignment::MiddleLeft
               : h == H::Center ? ContentAlignment::MiddleCenter
                                : ContentAlignment::MiddleRight;
    case V::Bottom: break;
    }
    return h == H::Left     ? ContentAlignment::BottomLeft
           : h == H::Center ? ContentAlignment::BottomCenter
                            : ContentAlignment::BottomRight;
}

void ButtonBase::setDefaultLook(bool on) {
    uint32_t s = on ? (style() | BS_DEFPUSHBUTTON) : (style() & ~static_cast<uint32_t>(BS_DEFPUSHBUTTON));
    if (handle()) SendMessageW(handle(), BM_SETSTYLE, s, TRUE);
    setStyle(s);
}

// ----- push buttons -----

Button::Button() { setName("forms.button.Button"); }

// The flag is kept even while disabled, so the WM_ENABLE handling can give the look back once the
// button is enabled.
void Button::notifyDefault(bool b) {
    isDefault_ = b;
    if (b && (style() & WS_DISABLED)) return;  // a disabled button never looks like the default
    setDefaultLook(b);
}

void Button::performClick() {
    if ((style() & WS_DISABLED) || !visible() || !handle()) return;
    onClick(event::EventArgs::empty());
}

// After the click handlers run, a nonzero dialog result is passed to the top-level control when
// that control implements IDialogResult.
void Button::onClick(event::EventArgs& e) {
    ButtonBase::onClick(e);
    if (dialogResult_ == 0) return;
    if (auto* top = dynamic_cast<base::IDialogResult*>(topLevelControl())) top->setDialogResult(dialogResult_);
}

void Button::onHandleCreated(event::EventArgs& e) {
    ButtonBase::onHandleCreated(e);
    applyImage();
}

// Only a bitmap or an icon goes to the button through BM_SETIMAGE. Other kinds, no image or no
// window leave it untouched; a window created later gets the image in onHandleCreated.
void Button::applyImage() {
    if (!image_ || !handle()) return;
    HANDLE h = nullptr;
    drawing::ImageKind kind = image_->handleAndKind(&h);
    if (kind != drawing::ImageKind::Bitmap && kind != drawing::ImageKind::Icon) return;
    SendMessageW(handle(), BM_SETIMAGE, kind == drawing::ImageKind::Bitmap ? IMAGE_BITMAP : IMAGE_ICON,
                 reinterpret_cast<LPARAM>(h));
    redrawSelf();
}

// WM_ENABLE's wParam is zero on disabling. The default look is dropped then, and restored on
// enabling while the button is still the default.
void Button::wndProc(base::Message& m) {
    if (m.msg == WM_ENABLE) {
        bool isDefLook = (style() & BS_DEFPUSHBUTTON) != 0;
        if (isDefLook && m.wParam == 0)
            setDefaultLook(false);
        else if (!isDefLook && m.wParam != 0 && isDefault_)
            setDefaultLook(true);
    }
    ButtonBase::wndProc(m);
}

// ----- check boxes -----

CheckBox::CheckBox() {
    setName("forms.button.CheckBox");
    setStyle(style() | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER);
}

// User clicks change the window's check without touching checkState_, so the window is asked
// whenever it exists.
int CheckBox::checkState() const {
    if (handle()) return static_cast<int>(SendMessageW(handle(), BM_GETCHECK, 0, 0));
    return checkState_;
}

void CheckBox::setCheckState(int state) {
    checkState_ = state;
    if (handle()) SendMessageW(handle(), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

void CheckBox::onHandleCreated(event::EventArgs& e) {
    ButtonBase::onHandleCreated(e);
    // The low two bits cover both BS_CHECKBOX and BS_AUTOCHECKBOX, so clearing them swaps the kind
    // to match autoCheck_. The stored state is sent after the style.
    uint32_t s = (style() & ~static_cast<uint32_t>(BS_TYPEMASK & 3)) | (autoCheck_ ? BS_AUTOCHECKBOX : BS_CHECKBOX);
    SendMessageW(handle(), BM_SETSTYLE, s, TRUE);
    setStyle(s);
    SendMessageW(handle(), BM_SETCHECK, static_cast<WPARAM>(checkState_), 0);
}

// ----- radio buttons -----

RadioButton::RadioButton() {
    setName("forms.button.RadioButton");
    // Not a tab stop, and the plain BS_RADIOBUTTON kind, so checking on click is done by onClick
    // and not by the system class.
    setStyle((style() & ~static_cast<uint32_t>(WS_TABSTOP)) | BS_RADIOBUTTON | BS_LEFT | BS_VCENTER);
}

void RadioButton::setChecked(bool b) {
    checked_ = b;
    if (handle()) SendMessageW(handle(), BM_SETCHECK, b ? BST_CHECKED : BST_UNCHECKED, 0);
}

void RadioButton::performClick() { SendMessageW(getHandle(), BM_CLICK, 0, 0); }

// With autoCheck_, every sibling whose kind has both the radio bit and the auto bit is unchecked,
// then this button is checked before the click handlers run. Plain radio siblings keep their
// state, and without a parent only this one is checked.
void RadioButton::onClick(event::EventArgs& e) {
    if (autoCheck_) {
        if (control::Control* p = parent()) {
            for (auto& c : p->controls().items()) {
                if (c.get() == this) continue;
                uint32_t kind = c->controlKind();
                if ((kind & KindRadio) && (kind & KindAutoRadio))
                    if (auto* r = dynamic_cast<RadioButton*>(c.get())) r->setChecked(false);
            }
        }
        setChecked(true);
    }
    ButtonBase::onClick(e);
}

void RadioButton::onHandleCreated(event::EventArgs& e) {
    ButtonBase::onHandleCreated(e);
    SendMessageW(handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace forms::button
