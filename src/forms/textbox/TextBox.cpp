/*
 * Wraps the system EDIT control as a text box whose settings are kept on the object before its
 * window exists and pushed to the window once it does. Each box builds its own context menu of
 * edit commands and enables or grays its items each time it pops up. Every message passed to the
 * EDIT procedure goes through callClassProc, which makes Backspace, Delete and the arrow keys
 * treat a character of two UTF-16 units as one. Text-change notices from WM_SETTEXT and from the
 * parent's EN_CHANGE go through one filter, so handlers hear each change once.
 */
#include "forms/textbox/TextBox.h"

#include "forms/application/Application.h"
#include "forms/internal/win.h"
#include "kit/internal/win32/EditPairs.h"
#include "kit/internal/win32/Handles.h"

namespace forms::textbox {

using application::Application;
using control::ControlStyles;

namespace {
// No limit: the largest the EDIT class accepts for each kind of box.
constexpr uint32_t NoLimitSingleLine = 0x7FFFFFFE;
// Used for a multiline box, which EDIT lets take a larger limit than a single-line one.
constexpr uint32_t NoLimitMultiline = 0xFFFFFFFF;
}  // namespace

TextBoxBase::TextBoxBase() {
    Application::superclassEdit();
    setName("forms.textbox.TextBoxBase");
    setStyle(style() | WS_TABSTOP | ES_AUTOHSCROLL);
    setExStyle(exStyle() | WS_EX_CLIENTEDGE);
    setStyleBit(ControlStyles::Selectable, true);
    setClassStyle(Application::systemClassStyle("EDIT"));
    applyDefaultSize();
    // The menu is built last, once the box is set up, and each box gets its own menu and items.
    buildContextMenu();
}

void TextBoxBase::buildContextMenu() {
    kit::Ref<menu::ContextMenu> m = kit::make<menu::ContextMenu>();
    struct Entry {
        const char* text;
        void (*run)(TextBoxBase&);
    };
    // Eight rows, two of them separators, give six commands, in the order of MenuCommand;
    // menuItems_ holds only the six command items, indexed in that order.
    static const Entry entries[] = {
        {"&Undo", [](TextBoxBase& t) { t.undo(); }},
        {"-", nullptr},
        {"Cu&t", [](TextBoxBase& t) { t.cut(); }},
        {"&Copy", [](TextBoxBase& t) { t.copy(); }},
        {"&Paste", [](TextBoxBase& t) { t.paste(); }},
        {"&Delete", [](TextBoxBase& t) { t.clear(); }},
        {"-", nullptr},
        {"Select &All", [](TextBoxBase& t) { t.selectAll(); }},
    };
    size_t command = 0;
    for (const Entry& e : entries) {
        kit::Ref<menu::MenuItem> item = kit::make<menu::MenuItem>(e.text);
        m->items.add(item);
        // Separators get no handler and no slot in menuItems_, so command counts only real
        // commands.
        if (!e.run) continue;
        // The item's handler finds its box through the menu, which the box
        // owns, and its command by the item itself: its text may be changed.
        item->click.add(this, [](void* self, menu::MenuItem* it, event::EventArgs&) {
            auto& box = *static_cast<TextBoxBase*>(self);
            // k counts only non-separator rows, matching how menuItems_ was filled; for example, a
            // click on the Copy item matches k == 2 and runs copy().
            size_t k = 0;
            for (const Entry& x : entries) {
                if (!x.run) continue;
                if (box.menuItems_[k++].get() == it) {
                    x.run(box);
                    return;
                }
            }
        });
        menuItems_[command++] = item;
    }
    m->popup.add(this, [](void* self, menu::ContextMenu*, event::EventArgs&) {
        static_cast<TextBoxBase*>(self)->onMenuPopup();
    });
    setContextMenu(m);
}

void TextBoxBase::onMenuPopup() {
    // The six flags below follow the order of MenuCommand: Undo, Cut, Copy, Paste, Delete, Select
    // All.
    int sel = selectionLength(), len = textLength();
    bool writable = !readOnly();
    bool pasteable = false;
    // When the clipboard cannot be opened, Paste stays grayed.
    if (const kit::internal::win32::OpenClipboardGuard clipboard(handle()); clipboard)
        pasteable = IsClipboardFormatAvailable(CF_TEXT) != FALSE;
    const bool enabled[] = {
        canUndo(), writable && sel != 0, sel != 0, writable && pasteable, writable && sel != 0, len != 0 && len != sel};
    for (size_t i = 0; i < 6; ++i) {
        uint32_t s = menuItems_[i]->state();
        // Only MF_GRAYED is changed; other state bits of the item are kept.
        menuItems_[i]->setState(enabled[i] ? (s & ~static_cast<uint32_t>(MF_GRAYED)) : (s | MF_GRAYED));
    }
}

control::Color TextBoxBase::backColor() const {
    // Without a colour of its own the box uses the system window colour, not one taken from its
    // parent.
    return hasOwnBackColor() ? Control::backColor() : drawing::SystemColors::window();
}

control::Color TextBoxBase::foreColor() const {
    return hasOwnForeColor() ? Control::foreColor() : drawing::SystemColors::windowText();
}

base::Cursor* TextBoxBase::cursor() const {
    if (hasOwnCursor()) return ControlSuperClass::cursor();
    // Created once, on first use, and shared by every box without a cursor of its own.
    static const kit::Ref<base::Cursor> beam = kit::make<base::Cursor>(LoadCursorW(nullptr, IDC_IBEAM), false);
    return beam.get();
}

void TextBoxBase::setBorderStyle(BorderStyle value) { applyBorderStyle(value); }

BorderStyle TextBoxBase::borderStyle() const { return borderStyleFromBits(); }

void TextBoxBase::setMaxLength(uint32_t n) {
    // For example, setMaxLength(0) on a single-line box stores 0x7FFFFFFE.
    if (n == 0) n = multiline() ? NoLimitMultiline : NoLimitSingleLine;
    maxLength_ = n;
    // Without a window the limit is only stored; onHandleCreated sends it once the window exists.
    if (!handle()) return;
    base::Message m;
    m.hWnd = handle();
    m.msg = EM_LIMITTEXT;
    m.wParam = n;
    // Sent through callClassProc, so it reaches the EDIT procedure directly.
    callClassProc(m);
}

uint32_t TextBoxBase::maxLength() {
    // With a window, the live limit is read back and cached, so the stored value follows the
    // control.
    if (handle()) maxLength_ = static_cast<uint32_t>(SendMessageW(handle(), EM_GETLIMITTEXT, 0, 0));
    return maxLength_;
}

void TextBoxBase::setMultiline(bool b) {
    uint32_t s = style();
    if (b) {
        s |= ES_MULTILINE | ES_AUTOVSCROLL;
        // With word wrap on, a multiline box drops horizontal auto-scroll, so lines wrap at the
        // edge instead of scrolling.
        s = wordWrap_ ? (s & ~static_cast<uint32_t>(ES_AUTOHSCROLL)) : (s | ES_AUTOHSCROLL);
    } else {
        s = (s & ~static_cast<uint32_t>(ES_MULTILINE | ES_AUTOVSCROLL)) | ES_AUTOHSCROLL;
    }
    setStyle(s);
    // The new style bits are applied through recreateIfIdle; setStyle alone is not relied on here.
    recreateIfIdle();
}

void TextBoxBase::setScrollBars(ScrollBars s) {
    bool vertical = s == ScrollBars::Vertical || s == ScrollBars::Both;
    wantHorizontalScroll_ = s == ScrollBars::Horizontal || s == ScrollBars::Both;
    uint32_t bits = vertical ? (style() | WS_VSCROLL) : (style() & ~static_cast<uint32_t>(WS_VSCROLL));
    // The horizontal bar is added only when lines are not wrapped in a multiline box.
    if (wantHorizontalScroll_ && !(wordWrap_ && multiline())) bits |= WS_HSCROLL | ES_AUTOHSCROLL;
    setStyle(bits);
    updateFrame();
}

void TextBoxBase::setReadOnly(bool b) {
    if (handle()) {
        // A live window is changed by message, and the style bit is then read back from the window
        // by readOnly().
        SendMessageW(handle(), EM_SETREADONLY, b, 0);
        redrawSelf();
    } else {
        // Without a window, the flag is kept in the creation style.
        setStyle(b ? (style() | ES_READONLY) : (style() & ~static_cast<uint32_t>(ES_READONLY)));
    }
}

bool TextBoxBase::readOnly() const {
    // The live window's style is preferred, since EM_SETREADONLY changes it there and not in
    // style().
    uint32_t s = handle() ? static_cast<uint32_t>(GetWindowLongPtrW(handle(), GWL_STYLE)) : style();
    return (s & ES_READONLY) != 0;
}

std::pair<DWORD, DWORD> TextBoxBase::selection() const {
    DWORD start = 0, end = 0;
    // Without a window both ends stay 0, so the selection reads as empty at 0.
    if (handle()) SendMessageW(handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

void TextBoxBase::setSelectedText(const std::string& text) {
    if (handle()) internal::utf::sendMessageText(handle(), EM_REPLACESEL, FALSE, text);
}

std::string TextBoxBase::selectedText() const {
    return handle() ? internal::utf::getSelectedText(handle()) : std::string();
}

void TextBoxBase::setSelectionLength(int n) {
    if (!handle()) return;
    auto [start, end] = selection();
    // The start is kept and the end moves; for example, a selection of 3..7 with n = 2 becomes
    // 3..5.
    SendMessageW(handle(), EM_SETSEL, start, static_cast<LPARAM>(start) + n);
}

int TextBoxBase::selectionLength() const {
    auto [start, end] = selection();
    return static_cast<int>(end - start);
}

void TextBoxBase::setSelectionStart(int s) {
    if (!handle()) return;
    auto [start, end] = selection();
    // The length is kept; for example, a selection of 3..7 moved to s = 10 becomes 10..14.
    SendMessageW(handle(), EM_SETSEL, static_cast<WPARAM>(s), static_cast<LPARAM>(s) + (end - start));
}

int TextBoxBase::selectionStart() const { return static_cast<int>(selection().first); }

int TextBoxBase::textLength() const {
    // The count is in UTF-16 units, the same units the EDIT control counts in; for example, "a😀"
    // gives 3.
    if (getStyleBit(ControlStyles::CacheText) || !handle())
        return static_cast<int>(internal::utf::toUtf16(text()).size());
    return static_cast<int>(internal::utf::sendMessage(handle(), WM_GETTEXTLENGTH, 0, 0));
}

int TextBoxBase::lineStartIndex(int line) const {
    if (!handle() || line < 0) return -1;
    return static_cast<int>(SendMessageW(handle(), EM_LINEINDEX, static_cast<WPARAM>(line), 0));
}

int TextBoxBase::currentLineStartIndex() const {
    if (!handle()) return -1;
    // A line argument of -1 asks EM_LINEINDEX for the line holding the caret.
    return static_cast<int>(SendMessageW(handle(), EM_LINEINDEX, static_cast<WPARAM>(-1), 0));
}

int TextBoxBase::lineOfChar(int index) const {
    if (!handle() || index < 0) return -1;
    return static_cast<int>(SendMessageW(handle(), EM_LINEFROMCHAR, static_cast<WPARAM>(index), 0));
}

POINT TextBoxBase::charPosition(int index) const {
    if (!handle() || index < 0) return {0, 0};
    auto r = static_cast<DWORD>(SendMessageW(handle(), EM_POSFROMCHAR, static_cast<WPARAM>(index), 0));
    // Each coordinate is read as a signed 16-bit value, so a position left of or above the client
    // area comes out negative.
    return {static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r))};
}

int TextBoxBase::charIndexAt(POINT p) const {
    if (!handle()) return -1;
    // A single-line box always answers 0 without asking the control.
    if (!multiline()) return 0;
    // x is masked to its low 16 bits so that a negative value fits into the packed word.
    LRESULT r = SendMessageW(handle(), EM_CHARFROMPOS, 0, MAKELPARAM(p.x & 0xFFFF, p.y));
    if (r == -1) return -1;
    // Only the low word, the character index, is returned; the line number in the high word is
    // dropped.
    return static_cast<short>(LOWORD(r));
}

bool TextBoxBase::canUndo() const { return handle() && SendMessageW(handle(), EM_CANUNDO, 0, 0) != 0; }

void TextBoxBase::undo() {
    if (handle()) SendMessageW(handle(), EM_UNDO, 0, 0);
}

void TextBoxBase::cut() {
    if (windowExists()) {
        // Mid re-creation there is no window to take the message, and the
        // user's clipboard is still theirs.
        SendMessageW(handle(), WM_CUT, 0, 0);
    } else if (const kit::internal::win32::OpenClipboardGuard clipboard; clipboard) {
        // With no window and no re-creation under way, the clipboard is opened and emptied; when
        // it cannot be opened, it is left alone.
        EmptyClipboard();
    }
}

void TextBoxBase::copy() {
    if (windowExists()) {
        // Mid re-creation there is no window to take the message, and the
        // user's clipboard is still theirs.
        SendMessageW(handle(), WM_COPY, 0, 0);
    } else if (const kit::internal::win32::OpenClipboardGuard clipboard; clipboard) {
        EmptyClipboard();
    }
}

void TextBoxBase::paste() {
    if (handle()) SendMessageW(handle(), WM_PASTE, 0, 0);
}

void TextBoxBase::clear() { SendMessageW(getHandle(), WM_CLEAR, 0, 0); }

void TextBoxBase::selectAll() {
    if (handle()) SendMessageW(handle(), EM_SETSEL, 0, -1);
}

void TextBoxBase::createParams(control::CreateParams& cp) {
    ControlSuperClass::createParams(cp);
    // The window is made in the FORMS_TextBox class, and its caption is always empty; the text is
    // set after creation instead.
    cp.className = "FORMS_TextBox";
    cp.caption.clear();
}

void TextBoxBase::createHandle() {
    // An existing window is kept as it is, so the text is not set again.
    if (handle()) return;
    // The text is read before the base creates the window, so the stored text is what gets
    // restored.
    std::string kept = text();
    ControlSuperClass::createHandle();
    // Through WM_SETTEXT after creation, not as the caption.
    if (!kept.empty()) setText(kept);
}

void TextBoxBase::onHandleCreated(event::EventArgs& e) {
    ControlSuperClass::onHandleCreated(e);
    // Reapplies the stored limit, including one set before the window existed.
    setMaxLength(maxLength_);
}

void TextBox::onHandleCreated(event::EventArgs& e) {
    TextBoxBase::onHandleCreated(e);
    // Sent only when a password character has been set; 0 leaves the box showing its text.
    if (passwordChar_) SendMessageW(handle(), EM_SETPASSWORDCHAR, passwordChar_, 0);
}

void TextBoxBase::callClassProc(base::Message& m) {
    // Returning before the EDIT procedure runs is what keeps its own menu closed; m.result is left
    // unchanged.
    if (m.msg == WM_CONTEXTMENU) return;  // the system's own edit menu never opens
    // The control steps one UTF-16 unit at a time: plain Backspace and Delete
    // take a character of two units whole, and the arrows step over it whole.
    namespace edit = kit::internal::win32::edit;
    const bool plain = !isKeyDown(VK_SHIFT) && !isKeyDown(VK_CONTROL) && !isKeyDown(VK_MENU);
    const bool arrow = m.msg == WM_KEYDOWN && plain && (m.wParam == VK_LEFT || m.wParam == VK_RIGHT);
    // The live window style is read, so a box made read-only by message is also left untouched.
    const bool editable = (GetWindowLongPtrW(m.hWnd, GWL_STYLE) & ES_READONLY) == 0;
    // Ctrl+Backspace is left to the control's own word deletion.
    if (editable && m.msg == WM_CHAR && m.wParam == VK_BACK && !isKeyDown(VK_CONTROL))
        edit::selectPairToDelete(m.hWnd, true);
    if (editable && m.msg == WM_KEYDOWN && plain && m.wParam == VK_DELETE) edit::selectPairToDelete(m.hWnd, false);
    DWORD before = 0, beforeEnd = 0;
    // The selection is recorded before the key so that, afterwards, the caret can be moved off the
    // middle of a two-unit character.
    if (arrow) SendMessageW(m.hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&before), reinterpret_cast<LPARAM>(&beforeEnd));
    m.result = internal::utf::callWindowProc(Application::systemProcedure("EDIT"), m.hWnd, m.msg, m.wParam, m.lParam);
    // The step runs only when there was a bare caret, not a selection, and only if the window
    // still exists after the message ran.
    if (arrow && before == beforeEnd && IsWindow(m.hWnd)) edit::stepOverHalf(m.hWnd, before);
}

void TextBoxBase::onReflectedMessage(base::Message& m) {
    ControlSuperClass::onReflectedMessage(m);
    // EN_CHANGE comes reflected from the parent's WM_COMMAND, with the notification code in the
    // high word of wParam.
    if (m.msg == WM_COMMAND && HIWORD(m.wParam) == EN_CHANGE) onTextChanged(event::EventArgs::empty());
}

// The box reports a change both through WM_SETTEXT and through its parent's
// EN_CHANGE; handlers hear of each change once.
void TextBoxBase::onTextChanged(event::EventArgs& e) {
    std::string now = text();
    // For example, setText("abc") raises the event through WM_SETTEXT; the EN_CHANGE that follows
    // finds "abc" unchanged and returns.
    if (now == lastRaisedText_) return;
    lastRaisedText_ = std::move(now);
    ControlSuperClass::onTextChanged(e);
}

void TextBoxBase::wndProc(base::Message& m) {
    ControlSuperClass::wndProc(m);
    // After the base answers WM_GETDLGCODE, only the DLGC_WANTTAB bit is set or cleared, so the
    // dialog keys and other bits it returned are kept.
    if (m.msg == WM_GETDLGCODE) {
        if (acceptsTab_)
            m.result |= DLGC_WANTTAB;
        else
            m.result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
    }
}

bool TextBoxBase::processKeyEventArgs(base::Message& m) {
    // All three kinds of tab message are claimed when the box accepts tabs, so dialog navigation
    // never moves focus on them.
    bool tabKey = (m.msg == WM_KEYDOWN || m.msg == WM_KEYUP || m.msg == WM_CHAR) && m.wParam == VK_TAB;
    bool handled = ControlSuperClass::processKeyEventArgs(m);
    // The tab is typed by the edit control from the character message that
    // the key-down is translated into; typing it at the key-down as well
    // would put two tabs in the box.
    return (tabKey && acceptsTab_) || handled;
}

}  // namespace forms::textbox
