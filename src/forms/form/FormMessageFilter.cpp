// A form's keyboard behaviour, applied to queued messages before they are
// translated and dispatched: shortcuts, Enter and Escape, arrows and Tab,
// mnemonics, and the default button following a click.
#include "forms/form/Form.h"

namespace forms::form {

using control::Control;
using control::ControlStyles;

// Returns true when the message is consumed here and must not be translated or dispatched; false
// lets it go on as usual.
bool FormMessageFilter::preFilterMessage(base::Message& m) {
    Form& f = form_;
    HWND fw = f.handle();
    // Only messages for the form's own window or one of its descendants are filtered.
    if (!fw || (m.hWnd != fw && !IsChild(fw, m.hWnd))) return false;
    // Keys of the documents belong to the documents' own forms.
    if (HWND client = f.mdiClient_ ? f.mdiClient_->handle() : nullptr)
        if (m.hWnd == client || IsChild(client, m.hWnd)) return false;

    HWND focus = GetFocus();
    // Updated on each filtered message, before any key handling, when focus has moved to one of
    // the form's own descendants.
    if (focus != f.lastFocusWindow_ && f.isOwnDescendant(focus)) f.lastFocusWindow_ = focus;

    if (m.msg == WM_KEYDOWN || m.msg == WM_SYSKEYDOWN) {
        // The key code in the low bits of wParam is joined with the modifier keys held now, so one
        // key with different modifiers looks up different shortcuts.
        uint32_t keyData = static_cast<uint32_t>(m.wParam & event::Keys::KeyCode) | Control::modifierKeys();
        auto it = f.shortcuts_.find(keyData);
        if (it != f.shortcuts_.end()) {
            event::FormShortcutEventArgs e(keyData);
            // A matching shortcut consumes the key before any of the handling below.
            it->second.fn(it->second.context, &f, e);
            return true;
        }
    }

    switch (m.msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // Key-down, key-up and character messages are all matched on wParam, so Enter, Escape and
        // Tab are caught as keys and as characters.
        switch (m.wParam) {
        case VK_RETURN: {
            if (!f.acceptButton()) return false;
            MSG msg{m.hWnd, m.msg, m.wParam, m.lParam, m.time, m.pt};
            // With an accept button set, the message goes to the system's dialog handling on the
            // form window and is then consumed, whatever that call returns.
            IsDialogMessageW(fw, &msg);
            return true;
        }
        case VK_ESCAPE:
            if (!f.cancelButton()) return false;
            // Only the key-down sends the cancel command to the form; the key-up and the character
            // are still consumed, so they reach no control.
            if (m.msg == WM_KEYDOWN) {
                base::Message cancel;
                cancel.hWnd = fw;
                cancel.msg = WM_COMMAND;
                cancel.wParam = IDCANCEL;
                f.wndProc(cancel);
            }
            return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (m.msg == WM_CHAR) return false;  // these codes as characters are '%', '&', '\'' and '('
            LRESULT code = SendMessageW(m.hWnd, WM_GETDLGCODE, 0, 0);
            // A control that asks for arrows, or for all keys, keeps them.
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
            if (m.msg == WM_KEYDOWN) {
                bool forward = m.wParam == VK_RIGHT || m.wParam == VK_DOWN;
                Control* from = Control::controlOfWindowOrAncestor(m.hWnd);
                // Right and Down move forward, Left and Up backward, over selectable controls that
                // need not be tab stops; a key sent to the form itself starts from no control.
                f.selectNextControl(from == &f ? nullptr : from, forward, /*tabStopOnly=*/false, /*nested=*/true,
                                    /*wrap=*/true);
            }
            return true;
        }
        case VK_TAB: {
            LRESULT code = SendMessageW(m.hWnd, WM_GETDLGCODE, 0, 0);
            Control* own = Control::controlOfWindow(m.hWnd);
            // A library control decides through wantsTabKey alone, a foreign window through
            // DLGC_WANTALLKEYS; DLGC_WANTTAB keeps the key for either.
            if (own && own->wantsTabKey()) return false;
            if (!own && (code & DLGC_WANTALLKEYS)) return false;
            if (code & DLGC_WANTTAB) return false;
            if (m.msg == WM_KEYDOWN) {
                Control* from = Control::controlOfWindowOrAncestor(m.hWnd);
                f.selectNextControl(from == &f ? nullptr : from, !Control::isKeyDown(VK_SHIFT), /*tabStopOnly=*/true,
                                    /*nested=*/true, /*wrap=*/true);
            }
            return true;
        }
        default: return false;
        }
    case WM_SYSCHAR: return mnemonics(m);
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        if (m.hWnd != fw) {
            Control* c = Control::controlOfWindowOrAncestor(m.hWnd);
            // A button release on a focused, selectable, visible and enabled control hands it to
            // setDefaultButton with clearDefaultButton's result; the click itself goes on.
            if (c && c->focused() && c->getStyleBit(ControlStyles::Selectable) && IsWindowVisible(c->handle()) &&
                IsWindowEnabled(c->handle()))
                f.setDefaultButton(*c, f.clearDefaultButton());
        }
        return false;
    default: return false;
    }
}

bool FormMessageFilter::tryMnemonic(HWND w, char32_t c) {
    Control* control = Control::controlOfWindow(w);
    if (!control) return false;
    const auto alive = kit::kithelper::keepAlive(control);  // a mnemonic's click handler may dispose the control
    return control->processMnemonic(c);
}

// First the windows after the one the key went to, then from the start up to it.
bool FormMessageFilter::mnemonics(base::Message& m) {
    auto c = static_cast<char32_t>(m.wParam);
    HWND first = GetWindow(form_.handle(), GW_CHILD);
    bool passed = false, handled = false;
    int budget = Control::WalkBudget;
    // The first walk tries nothing until it reaches the window the key went to, then tries each
    // later window and stops at the first that takes the mnemonic.
    Control::walkWindows(
        budget, true,
        [&](HWND w) {
            if (!passed) {
                passed = w == m.hWnd;
                return true;
            }
            handled = tryMnemonic(w, c);
            return !handled;
        },
        first);
    if (handled) return true;
    budget = Control::WalkBudget;
    // The second walk starts again at the first child and stops after trying the window the key
    // went to; if that window was never seen, it tries them all.
    Control::walkWindows(
        budget, true,
        [&](HWND w) {
            handled = tryMnemonic(w, c);
            if (handled) return false;
            return !(passed && w == m.hWnd);
        },
        first);
    return handled;
}

}  // namespace forms::form
