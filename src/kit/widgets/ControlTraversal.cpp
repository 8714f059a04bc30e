// Keyboard navigation: tab groups and their order, traversal by Tab, arrows,
// Escape, Return and Ctrl+Page keys, and mnemonics.
//
// The display offers every key message to the focus control before it is
// dispatched (accelerators, then mnemonics, then traversal). A message that
// becomes a traversal is sent as a Traverse event, which listeners may veto,
// and is then not dispatched.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/internal/win32/Keys.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/utf.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

namespace {

// Asks the window which keys it wants to keep for itself. The DLGC_ bits then decide below whether
// a key may still become a traversal.
LRESULT dialogCode(HWND hwnd) { return SendMessageW(hwnd, WM_GETDLGCODE, 0, 0); }

// Shows the keyboard cues (focus rectangles, underlined mnemonics) once
// the keyboard was used to navigate.
void showKeyboardCues(HWND hwnd) { SendMessageW(hwnd, WM_CHANGEUISTATE, UIS_INITIALIZE, 0); }

// From `start`, steps through `list` with wrap-around until `accept` takes
// one; false when the walk comes back to `start`.
template <class Accept>
bool stepFrom(const std::vector<Ref<Control>>& list, size_t start, bool next, Accept accept) {
    // The list must not be empty. Example: with four entries and start 1, going next tries 2, 3, 0
    // and returns false on reaching 1; going back tries 0, 3, 2. Disposed entries are skipped
    // without calling accept.
    const size_t length = list.size();
    size_t index = start;
    for (;;) {
        index = next ? (index + 1) % length : (index + length - 1) % length;
        if (index == start) return false;
        Control* control = list[index].get();
        if (!control->isDisposed() && accept(control)) return true;
    }
}

std::vector<Ref<Control>> held(const std::vector<Control*>& list) {
    // Holding Refs keeps every listed control referenced while the walk moves focus around.
    return std::vector<Ref<Control>>(list.begin(), list.end());
}

}  // namespace

// ---- Tab order ------------------------------------------------------------------------------

Control* Control::computeTabGroup() {
    checkWidget();
    // A tab group answers for itself. Otherwise the question passes up through the parents until
    // one of them is a tab group.
    if (isTabGroup()) return this;
    return parent->computeTabGroup();
}

Control* Control::computeTabRoot() {
    checkWidget();
    // A tab group that its parent's explicit tab list leaves out is the root of its own traversal.
    // Otherwise the search moves up to the parent.
    if (parent->tabList) {
        auto list = parent->getTabListInternal();
        if (std::find(list.begin(), list.end(), this) == list.end() && isTabGroup()) return this;
    }
    return parent->computeTabRoot();
}

std::vector<Control*> Control::computeTabList() {
    // A control contributes itself only when it is a visible, enabled tab group, and contributes
    // nothing otherwise.
    if (isTabGroup() && getVisible() && getEnabled()) return {this};
    return {};
}

std::vector<Control*> Composite::computeTabList() {
    // An ineligible composite hides its whole subtree. An eligible one lists itself first, then
    // each child's list depth first, in the explicit tab order when one is set and in child order
    // otherwise. An eligible A with eligible children B and C gives A, B, C.
    std::vector<Control*> result = Control::computeTabList();
    if (result.empty()) return result;
    for (Control* child : tabList ? getTabListInternal() : getChildrenInternal()) {
        auto list = child->computeTabList();
        result.insert(result.end(), list.begin(), list.end());
    }
    return result;
}

// ---- Traversal --------------------------------------------------------------------------------

bool Control::traverse(int traversal) {
    checkWidget();
    auto event = make<Event>();
    // A programmatic traversal starts with doit true, so only a listener can veto it.
    event->doit = true;
    event->detail = traversal;
    return traverseEvent(event.get());
}

bool Control::traverseEvent(Event* event) {
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
    const auto alive = keepAlive(this);  // Traverse listeners may dispose the control
    sendEventRecord(KIT::Traverse, Ref<Event>(event));
    // A control disposed by a listener counts as traversed, since nothing more can run on it.
    if (isDisposed()) return true;
    // Listeners may also have replaced detail, and the switch below acts on whatever value they
    // left.
    if (!event->doit) return false;
    switch (event->detail) {
    // TRAVERSE_NONE is consumed without moving the focus.
    case KIT::TRAVERSE_NONE: return true;
    case KIT::TRAVERSE_ESCAPE: return traverseEscape();
    case KIT::TRAVERSE_RETURN: return traverseReturn();
    case KIT::TRAVERSE_TAB_NEXT: return traverseGroup(true);
    case KIT::TRAVERSE_TAB_PREVIOUS: return traverseGroup(false);
    case KIT::TRAVERSE_ARROW_NEXT: return traverseItem(true);
    case KIT::TRAVERSE_ARROW_PREVIOUS: return traverseItem(false);
    case KIT::TRAVERSE_MNEMONIC: return traverseMnemonic(event->character);
    case KIT::TRAVERSE_PAGE_NEXT: return traversePage(true);
    case KIT::TRAVERSE_PAGE_PREVIOUS: return traversePage(false);
    default: return false;
    }
}

bool Control::traverseGroup(bool next) {
    checkWidget();
    Ref<Control> root(computeTabRoot());
    Ref<Control> group(computeTabGroup());
    auto list = held(root->computeTabList());
    auto it = std::find(list.begin(), list.end(), group);
    // The tab root's list is searched for this control's group. A group that is not in the list
    // cannot traverse.
    if (it == list.end()) return false;
    // Each other group is asked in turn to take focus, wrapping round. With groups A, B, C and
    // focus in C, going next tries A first. When no group accepts, focus returns to the starting
    // group if it still exists.
    if (stepFrom(list, static_cast<size_t>(it - list.begin()), next, [](Control* c) { return c->setTabGroupFocus(); }))
        return true;
    if (group->isDisposed()) return false;
    return group->setTabGroupFocus();
}

bool Control::traverseItem(bool next) {
    checkWidget();
    auto children = held(parent->getChildrenInternal());
    auto it = std::find(children.begin(), children.end(), Ref<Control>(this));
    if (it == children.end()) return false;
    // Arrow keys move only among siblings. From this control's place among its parent's children,
    // the next tab item that accepts focus wins, wrapping round, and this control is never
    // retried.
    return stepFrom(children, static_cast<size_t>(it - children.begin()), next,
                    [](Control* c) { return c->isTabItem() && c->setTabItemFocus(); });
}

bool Control::traverseMnemonic(char16_t key) {
    checkWidget();
    if (!mnemonicHit(key)) return false;
    // Keyboard cues are shown only when a mnemonic actually hit.
    showKeyboardCues(handle);
    return true;
}

bool Control::translateTraversal(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    // A control with no parent takes part only when it is a Decorations.
    if (!parent && !dynamic_cast<Decorations*>(this)) return false;
    Display* d = display;
    HWND hwnd = msg->hwnd;
    const int key = static_cast<int>(msg->wParam);
    // Alt alone only reveals the cues and is never consumed.
    if (key == VK_MENU) {
        showKeyboardCues(hwnd);
        return false;
    }
    // Each key below chooses a detail, whether the window keeps the key (doit false), and whether
    // ancestors also get a turn (all). It also sets the character and virtual-key flag recorded
    // for setKeyState. Any other key is not a traversal.
    int detail = KIT::TRAVERSE_NONE;
    bool doit = true, all = false, virtualKey = false;
    int ascii = 0;
    switch (key) {
    case VK_ESCAPE: {
        all = true;
        ascii = 27;
        LRESULT code = dialogCode(hwnd);
        // A window that wants every key keeps Escape unless it also reports DLGC_HASSETSEL.
        if ((code & DLGC_WANTALLKEYS) && !(code & DLGC_HASSETSEL)) doit = false;
        detail = KIT::TRAVERSE_ESCAPE;
        break;
    }
    case VK_RETURN: {
        all = true;
        ascii = 13;
        if (dialogCode(hwnd) & DLGC_WANTALLKEYS) doit = false;
        detail = KIT::TRAVERSE_RETURN;
        break;
    }
    case VK_TAB: {
        ascii = 9;
        // Shift up means next, Shift down means previous.
        const bool next = GetKeyState(VK_SHIFT) >= 0;
        LRESULT code = dialogCode(hwnd);
        // Without DLGC_HASSETSEL, a window that wants Tab keeps every Tab, including Shift+Tab and
        // Ctrl+Tab.
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) {
            // A text field keeps plain Tab and lets Shift+Tab or
            // Ctrl+Tab leave it.
            if (!(code & DLGC_HASSETSEL) || (next && GetKeyState(VK_CONTROL) >= 0)) doit = false;
        }
        detail = next ? KIT::TRAVERSE_TAB_NEXT : KIT::TRAVERSE_TAB_PREVIOUS;
        break;
    }
    case VK_UP:
    case VK_LEFT:
    case VK_DOWN:
    case VK_RIGHT: {
        virtualKey = true;
        if (dialogCode(hwnd) & DLGC_WANTARROWS) doit = false;
        bool next = key == VK_DOWN || key == VK_RIGHT;
        // In a mirrored parent, Left and Right swap meaning, so Right means previous there. Up and
        // Down are unchanged.
        if (parent && (parent->style & KIT::MIRRORED) && (key == VK_LEFT || key == VK_RIGHT)) next = !next;
        detail = next ? KIT::TRAVERSE_ARROW_NEXT : KIT::TRAVERSE_ARROW_PREVIOUS;
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        all = true;
        virtualKey = true;
        // Page keys are a traversal only with Ctrl held. Without it they go to the window as
        // ordinary keys.
        if (GetKeyState(VK_CONTROL) >= 0) return false;
        LRESULT code = dialogCode(hwnd);
        if ((code & DLGC_WANTALLKEYS) && !(code & DLGC_HASSETSEL)) doit = false;
        detail = key == VK_PRIOR ? KIT::TRAVERSE_PAGE_PREVIOUS : KIT::TRAVERSE_PAGE_NEXT;
        break;
    }
    default: return false;
    }
    auto event = make<Event>();
    event->doit = doit;
    event->detail = detail;
    d->lastKey = key;
    d->lastChar = ascii;
    d->lastKeyVirtual = virtualKey;
    d->lastCharNul = d->lastKeyDead = false;
    // When setKeyState returns false, the key is not treated as a traversal and the message is
    // left alone.
    if (!setKeyState(event.get(), KIT::Traverse, msg->wParam, msg->lParam)) return false;
    Ref<Shell> shell(getShell());
    Ref<Control> control(this);
    // The same event goes to this control first. For Escape, Return and Ctrl+Page keys it then
    // goes up through the parents to the shell; Tab and the arrows only ever try this control.
    // Each listener sees doit and detail as earlier ones left them.
    do {
        if (control->traverseEvent(event.get())) {
            showKeyboardCues(hwnd);
            return true;
        }
        // A listener vetoed: neither the focus nor the walk moves on.
        if (!event->doit && control->hooks(KIT::Traverse)) return false;
        // The shell ends the walk, so a traversal never climbs past it.
        if (control.get() == static_cast<Control*>(shell.get())) return false;
        control = Ref<Control>(control->parent.get());
    } while (all && control);
    return false;
}

// ---- Mnemonics -------------------------------------------------------------------

char32_t Control::findMnemonic(std::string_view text) {
    // In "Save && &Exit" the first '&' is followed by another, an escaped literal, so the scan
    // moves on to the '&' before 'E' and returns 'E'. Text with no single '&' gives 0.
    size_t index = 0;
    const size_t length = text.size();
    do {
        while (index < length && text[index] != '&') ++index;
        // A trailing '&' has no character after it and yields 0.
        if (++index >= length) return 0;
        // The whole character, however many bytes it takes ("&Ü" is U+00DC,
        // not its lead byte); a malformed one reads as U+FFFD, as shown.
        if (text[index] != '&') return kithelper::utf::decodeUtf8(text, index).cp;
        ++index;
    } while (index < length);
    return 0;
}

bool Control::isMnemonicKey(std::string_view text, char16_t key) {
    const char32_t mnemonic = findMnemonic(text);
    if (mnemonic == 0) return false;
    using kithelper::utils::toUpperCaseChar;
    // Case is ignored by comparing the upper-case forms of both. A text with no mnemonic never
    // matches.
    return toUpperCaseChar(key) == toUpperCaseChar(mnemonic);
}

bool Control::translateMnemonic(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    if (msg->wParam < internal::win32::keys::CHAR_SPACE) return false;  // control characters
    if (!parent && !dynamic_cast<Decorations*>(this)) return false;
    HWND hwnd = msg->hwnd;
    // With Alt held, a message to any window may be a mnemonic. The check below applies only
    // without Alt.
    if (GetKeyState(VK_MENU) >= 0) {
        // Without Alt only windows that behave as buttons take plain letters.
        LRESULT code = dialogCode(hwnd);
        // A button that also wants all keys keeps its letters.
        if ((code & DLGC_WANTALLKEYS) || !(code & DLGC_BUTTON)) return false;
    }
    Ref<Decorations> shell(menuShell());
    // Mnemonics are ignored while the menu shell is hidden or disabled.
    if (!shell->isVisible() || !shell->isEnabled()) return false;
    Display* d = display;
    d->lastChar = static_cast<int>(msg->wParam);
    d->lastCharNul = d->lastKeyDead = false;
    auto event = make<Event>();
    event->detail = KIT::TRAVERSE_MNEMONIC;
    if (!setKeyState(event.get(), KIT::Traverse, msg->wParam, msg->lParam)) return false;
    const auto alive = keepAlive(this);  // mnemonic and Traverse listeners may dispose the control
    // This control tries first with nothing excluded. Then the menu shell searches its tree,
    // passing this control so it is not tried a second time.
    return translateMnemonicEvent(event.get(), nullptr) || shell->translateMnemonicEvent(event.get(), this);
}

bool Control::translateMnemonicEvent(Event* event, Control* control) {
    // The control passed as excluded has already been tried, so it is skipped.
    if (control == this) return false;
    if (!isVisible() || !isEnabled()) return false;
    // doit comes from the match, and the Traverse event is sent whether or not the character
    // matched, so listeners can overturn the result either way.
    event->doit = mnemonicMatch(event->character);
    return traverseEvent(event);
}

bool Composite::translateMnemonicEvent(Event* event, Control* control) {
    if (Control::translateMnemonicEvent(event, control)) return true;
    // Children are searched only on the shell's pass, when control is not null. On the focus
    // control's own pass, a composite checks only itself.
    if (control) {
        for (const Ref<Control>& child : heldChildren())
            if (!child->isDisposed() && child->translateMnemonicEvent(event, control)) return true;
    }
    return false;
}

bool Composite::translateTraversal(MSG* msg) {
    if (!msg) error(KIT::ERROR_ARGUMENT_NULL);
    // In a toolkit-drawn composite, arrow and page keys clear the hide-focus UI state so the focus
    // indicator shows. The key then goes on to ordinary traversal.
    if (state & TOOLKIT_DRAWN) {
        // An embedded foreign window handles its own keys.
        if (style & KIT::EMBEDDED) return false;
        switch (msg->wParam) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            LRESULT uiState = SendMessageW(msg->hwnd, WM_QUERYUISTATE, 0, 0);
            if (uiState & UISF_HIDEFOCUS)
                SendMessageW(msg->hwnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
            break;
        }
        default: break;
        }
    }
    // Every key that gets past the embedded check still goes through the ordinary traversal rules.
    return Control::translateTraversal(msg);
}

}  // namespace kit::widgets
