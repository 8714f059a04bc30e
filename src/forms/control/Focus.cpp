// Which control has the focus and which one gets it next: decided by walking
// windows in z-order, never objects; the focus itself is always set through
// the form's own focus step, which keeps its default button right.
#include "forms/application/Application.h"
#include "forms/control/Control.h"
#include "forms/form/Form.h"
#include "forms/internal/utf.h"

namespace forms::control {

using application::Application;

namespace {
Control::KeyStateReader keyStateReader = &GetKeyState;
}  // namespace

void Control::setKeyStateReader(KeyStateReader r) { keyStateReader = r ? r : &GetKeyState; }

bool Control::isKeyDown(int virtualKey) { return (keyStateReader(virtualKey) & 0x8000) != 0; }

uint32_t Control::modifierKeys() {
    uint32_t k = 0;
    if (isKeyDown(VK_SHIFT)) k |= event::Keys::Shift;
    if (isKeyDown(VK_MENU)) k |= event::Keys::Alt;
    if (isKeyDown(VK_CONTROL)) k |= event::Keys::Control;
    return k;
}

bool Control::isMnemonic(char32_t c, const std::string& text) {
    // Case is folded the way the system folds it, so Alt with a small letter
    // finds a capital one in any script; letters beyond the first 65536 keep
    // their case.
    auto lower = [](char32_t x) {
        if (x >= 0x10000 || (x >= 0xD800 && x < 0xE000)) return x;
        wchar_t w = static_cast<wchar_t>(x);
        CharLowerBuffW(&w, 1);
        return static_cast<char32_t>(w);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (i + 1 == text.size()) return false;
        if (text[i + 1] == '&') {  // a literal ampersand
            ++i;
            continue;
        }
        // A UTF-8 character is at most four bytes long.
        std::u16string u = internal::utf::toUtf16(std::string_view(text).substr(i + 1, 4));
        char32_t m = u[0];
        if (m >= 0xD800 && m < 0xDC00 && u.size() > 1) m = 0x10000 + ((m - 0xD800) << 10) + (u[1] - 0xDC00);
        return lower(m) == lower(c);
    }
    return false;
}

Control* Control::controlOfWindow(HWND w) { return w ? Application::lookupControl(w) : nullptr; }

Control* Control::controlOfWindowOrAncestor(HWND w) {
    for (; w; w = GetParent(w))
        if (Control* c = Application::lookupControl(w)) return c;
    return nullptr;
}

bool Control::focused() const { return hasWindow() && controlOfWindowOrAncestor(GetFocus()) == this; }

void Control::select(bool directed, bool forward) {
    if (!hasWindow()) return;
    form::Form* f = findForm();
    if (f && f != this) {
        if (directed) {
            WalkRules rules;
            rules.direction = forward ? WalkRules::Direction::Forward : WalkRules::Direction::Backward;
            walkToNext(nullptr, *f, hwnd_, rules);
        } else {
            f->focusControl(*this);
        }
        return;
    }
    SetFocus(hwnd_);
}

void Control::selectNextControl(Control* start, bool forward, bool tabStopOnly, bool nested, bool wrap) {
    if (!hasWindow()) return;
    // The walk runs through this control's own windows; the form only places the focus.
    if (form::Form* f = findForm()) selectNextInContainer(*f, start, forward, tabStopOnly, nested, wrap);
}

void Control::selectNextInContainer(form::Form& container, Control* start, bool forward, bool tabStopOnly, bool nested,
                                    bool wrap) {
    if (!hasWindow()) return;
    WalkRules rules;
    rules.direction = forward ? WalkRules::Direction::Forward : WalkRules::Direction::Backward;
    rules.tabStopOnly = tabStopOnly;
    rules.selectableOnly = !tabStopOnly;
    rules.nested = nested;
    rules.wrap = wrap;
    walkToNext(hwnd_, container, start ? start->handle() : nullptr, rules);
}

void Control::walkToNext(HWND root, form::Form& container, HWND start, const WalkRules& rules) {
    if (!root) root = container.handle();
    if (!root) return;
    auto eligible = [&](HWND w) {
        if (rules.tabStopOnly && !(GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP)) return false;
        if (rules.selectableOnly) {
            Control* c = controlOfWindow(w);
            if (!c || !c->getStyleBit(ControlStyles::Selectable)) return false;
        }
        return true;
    };
    int budget = WalkBudget;
    HWND first = GetWindow(root, GW_CHILD);
    bool passed = false;
    if (rules.direction == WalkRules::Direction::Forward) {
        HWND firstEligible = nullptr;
        bool selected = false;
        walkWindows(
            budget, rules.nested,
            [&](HWND w) {
                if (w == start) {
                    passed = true;
                    return true;
                }
                if (!eligible(w)) return true;
                if (passed) {
                    container.focusWindow(w);
                    selected = true;
                    return false;
                }
                if (!firstEligible) firstEligible = w;
                return true;
            },
            first);
        if (selected || !firstEligible) return;
        if (!rules.wrap && passed) return;  // the start was the last eligible window
        if (Control* c = controlOfWindow(firstEligible)) container.focusControl(*c);
        return;
    }
    HWND lastEligible = nullptr;
    walkWindows(
        budget, rules.nested,
        [&](HWND w) {
            if (w == start) {
                if (lastEligible || !rules.wrap) return false;
            }
            if (eligible(w)) lastEligible = w;
            return true;
        },
        first);
    if (lastEligible)
        if (Control* c = controlOfWindow(lastEligible)) container.focusControl(*c);
}

}  // namespace forms::control
