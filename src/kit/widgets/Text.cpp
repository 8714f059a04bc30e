#include "kit/widgets/MouseButtons.h"
#include "kit/kithelper/Scopes.h"
#include "kit/widgets/Text.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "kit/KIT.h"
#include "kit/events/ModifyListener.h"
#include "kit/events/SelectionListener.h"
#include "kit/events/VerifyListener.h"
#include "kit/internal/win32/EditPairs.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"

#include <usp10.h>

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using internal::win32::OS;
using namespace controls;

namespace {
// The size of an empty field's text area.
constexpr int DEFAULT_EXTENT = 64;
constexpr int MODIFIERS = KIT::ALT | KIT::SHIFT | KIT::CTRL;
constexpr int LIMIT_MASK = 0x7FFFFFFF;
// Answered by rich edit controls only; the plain one falls back below.
constexpr UINT EM_GETSCROLLPOS_MSG = WM_USER + 221;

// Sets a flag for the length of one native call; it is clear afterwards.
kithelper::FlagScope<bool> raised(bool& flag) { return {flag, true, kithelper::atExit, false}; }

bool keyIsDown(int key) { return GetKeyState(key) < 0; }
bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
}  // namespace

std::wstring textlimit::fit(std::wstring_view text, int room) {
    if (room < 0) room = 0;
    if (text.size() <= static_cast<size_t>(room)) return std::wstring(text);
    size_t cut = static_cast<size_t>(room);
    if (cut > 0 && isHighSurrogate(text[cut - 1])) --cut;  // never half a pair
    return std::wstring(text.substr(0, cut));
}

Text::Text(Composite* owner, int bits) : Scrollable(owner, checkStyle(bits)) {}

Ref<Text> Text::create(Composite* owner, int bits) {
    Ref<Text> text(new Text(owner, bits));
    text->createWidget();
    return text;
}

int Text::checkStyle(int style) {
    if (style & KIT::SEARCH) {
        style |= KIT::SINGLE | KIT::BORDER;
        style &= ~KIT::PASSWORD;
    }
    if (OS::COMCTL32_MAJOR < 6) style &= ~KIT::SEARCH;
    if ((style & KIT::SINGLE) && (style & KIT::MULTI)) style &= ~KIT::MULTI;
    style = checkBits(style, KIT::LEFT, KIT::CENTER, KIT::RIGHT, 0, 0, 0);
    if (style & KIT::SINGLE) style &= ~(KIT::H_SCROLL | KIT::V_SCROLL | KIT::WRAP);
    if (style & KIT::WRAP) {
        style |= KIT::MULTI;
        style &= ~KIT::H_SCROLL;
    }
    if (style & KIT::MULTI) style &= ~KIT::PASSWORD;
    if (style & (KIT::SINGLE | KIT::MULTI)) return style;
    if (style & (KIT::H_SCROLL | KIT::V_SCROLL)) return style | KIT::MULTI;
    return style | KIT::SINGLE;
}

WNDPROC Text::windowClassProc() {
    static const WNDPROC proc = systemClassProc(L"EDIT");
    return proc;
}

LRESULT Text::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    if (!findImageControl()) return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: return paintOverImage();
    case WM_ERASEBKGND: return 0;  // painted with the text, without flicker
    case WM_HSCROLL:
    case WM_VSCROLL: {
        if (drawCount != 0 || !IsWindowVisible(handle)) break;
        // The image does not scroll with the text: repaint the whole once.
        DefWindowProcW(hwnd, WM_SETREDRAW, FALSE, 0);
        const LRESULT code = CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
        DefWindowProcW(hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return code;
    }
    default: break;
    }
    return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
}

LRESULT Text::paintOverImage() {
    internal::win32::PaintDC paint(handle);
    const RECT& rect = paint.paint().rcPaint;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (!paint || width <= 0 || height <= 0) return 0;
    // The background and the native text go to one off-screen bitmap first.
    internal::win32::MemoryDC memory(paint.get());
    internal::win32::UniqueBitmap bitmap(CreateCompatibleBitmap(paint.get(), width, height));
    if (!memory || !bitmap) return 0;
    internal::win32::Selection selected(memory.get(), bitmap.get());
    POINT oldWindow{}, oldBrush{};
    SetWindowOrgEx(memory.get(), rect.left, rect.top, &oldWindow);
    SetBrushOrgEx(memory.get(), -rect.left, -rect.top, &oldBrush);
    drawBackgroundRect(memory.get(), rect);
    CallWindowProcW(windowClassProc(), handle, WM_PAINT, reinterpret_cast<WPARAM>(memory.get()), 0);
    SetWindowOrgEx(memory.get(), oldWindow.x, oldWindow.y, nullptr);
    SetBrushOrgEx(memory.get(), oldBrush.x, oldBrush.y, nullptr);
    BitBlt(paint.get(), rect.left, rect.top, width, height, memory.get(), 0, 0, SRCCOPY);
    return 0;
}

bool Text::showsThemedBackground() {
    return (style & KIT::READ_ONLY) && !(style & (KIT::H_SCROLL | KIT::V_SCROLL | KIT::BORDER)) && isMultiLine() &&
           !findBackgroundControl() && !background.has() && (state & SHOWS_THEME_BACKGROUND) && isThemed() &&
           findThemeControl();
}

// ---- Creation ------------------------------------------------------------------------------------------

int Text::widgetStyle() {
    int bits = Scrollable::widgetStyle() | ES_AUTOHSCROLL;
    if (style & KIT::PASSWORD) bits |= ES_PASSWORD;
    if (style & KIT::CENTER) bits |= ES_CENTER;
    if (style & KIT::RIGHT) bits |= ES_RIGHT;
    if (style & KIT::READ_ONLY) bits |= ES_READONLY;
    if (style & KIT::SINGLE) {
        // A read-only field without frame lets a themed background show through.
        if ((style & KIT::READ_ONLY) && !(style & (KIT::H_SCROLL | KIT::V_SCROLL | KIT::BORDER)) && isThemed())
            bits |= ES_MULTILINE;
        return bits;
    }
    if (style & KIT::WRAP) bits &= ~(WS_HSCROLL | ES_AUTOHSCROLL);
    return bits | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
}

void Text::createHandle() {
    Scrollable::createHandle();
    SendMessageW(handle, EM_LIMITTEXT, 0, 0);  // the largest limit
    if ((style & KIT::READ_ONLY) && !(style & (KIT::H_SCROLL | KIT::V_SCROLL | KIT::BORDER)))
        state |= SHOWS_THEME_BACKGROUND;
}

void Text::createWidget() {
    Scrollable::createWidget();
    cueBanner.clear();
    doubleClick = true;
    tabs = 8;
    applyTabStops(tabs);
    updateAlignment();
}

void Text::setDefaultFont() {
    Scrollable::setDefaultFont();
    setMargins();
}

void Text::setFont(graphics::Font* newFont) {
    Scrollable::setFont(newFont);
    applyTabStops(tabs);
    breakLinesAgain();
    setMargins();
}

void Text::breakLinesAgain() {
    // The native control breaks its lines and sets its vertical bar again
    // when it is given a font, but neither when its tab stops change nor
    // when it is resized: it is given its own font again.
    if (!(style & KIT::WRAP) || !isMultiLine()) return;
    callWindowProc(handle, WM_SETFONT, static_cast<WPARAM>(callWindowProc(handle, WM_GETFONT, 0, 0)), 0);
    setMargins();
    scrollCaretIntoView(true);
}

void Text::scrollCaretIntoView(bool keepTopLine) {
    if ((style & KIT::WRAP) && isMultiLine()) {
        // A line the control cannot break (a tab and ideographs) may be
        // wider than the text, which then scrolls sideways with its caret
        // and has no bar to scroll back. It is shown from the start of its
        // lines unless the caret needs otherwise, so where it is shown
        // follows from the caret alone, not from where earlier carets took
        // it (breaking the lines again leaves the view where it was in
        // pixels). The control scrolls by average characters, clamped at
        // the lines' start.
        const int across = std::max<int>(1, fontMetrics(handle).tmAveCharWidth);
        SendMessageW(handle, EM_LINESCROLL, static_cast<WPARAM>(static_cast<INT_PTR>(-(INT_MAX / 2 / across))), 0);
    }
    const auto top = SendMessageW(handle, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(handle, EM_SCROLLCARET, 0, 0);
    if (!keepTopLine) return;
    const auto now = SendMessageW(handle, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (now != top) SendMessageW(handle, EM_LINESCROLL, 0, static_cast<LPARAM>(top - now));
}

void Text::releaseWidget() {
    Scrollable::releaseWidget();
    cueBanner.clear();
}

int Text::defaultBackground() { return static_cast<int>(GetSysColor(isReadOnly() ? COLOR_3DFACE : COLOR_WINDOW)); }

bool Text::isReadOnly() const { return (windowStyle(handle) & ES_READONLY) != 0; }
bool Text::isMultiLine() const { return (windowStyle(handle) & ES_MULTILINE) != 0; }
bool Text::verifying() const { return hooks(KIT::Verify) || filters(KIT::Verify); }

std::pair<int, int> Text::nativeSelection() const {
    DWORD start = 0, end = 0;
    SendMessageW(handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {clampOffsetOut(static_cast<int>(start)), clampOffsetOut(static_cast<int>(end))};
}

void Text::replaceSelection(std::string_view text) {
    const int limit = static_cast<int>(SendMessageW(handle, EM_GETLIMITTEXT, 0, 0) & LIMIT_MASK);
    auto [start, end] = nativeSelection();
    const int room = limit - (GetWindowTextLengthW(handle) - (end - start));
    std::wstring units = textlimit::fit(OS::toWide(text), room);
    // Lines added after the last line end (a log's append) change no earlier
    // line, and the control breaks them as a fresh text's: breaking the
    // whole text again would make every append cost the whole text.
    const bool linesAtTheEnd = start == end && end == GetWindowTextLengthW(handle) && startsALine(end);
    const auto flag = raised(ignoreCharacter);
    SendMessageW(handle, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(units.c_str()));
    if (!isDisposed() && !linesAtTheEnd) breakLinesAgain();
}

// Whether a line starts at the offset: the text's start, or just after a line
// end. The control never starts a wrapped line at the very end of its text,
// so at the end this is a line end's mark.
bool Text::startsALine(int offset) const {
    const LRESULT line = SendMessageW(handle, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0);
    return SendMessageW(handle, EM_LINEINDEX, static_cast<WPARAM>(line), 0) == offset;
}

// ---- Listeners -----------------------------------------------------------------------------------------

void Text::addModifyListener(events::ModifyListener* listener) { addTypedListeners(listener, {KIT::Modify}); }
void Text::removeModifyListener(events::ModifyListener* listener) { removeTypedListeners(listener, {KIT::Modify}); }
void Text::addVerifyListener(events::VerifyListener* listener) { addTypedListeners(listener, {KIT::Verify}); }
void Text::removeVerifyListener(events::VerifyListener* listener) { removeTypedListeners(listener, {KIT::Verify}); }

void Text::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void Text::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

// ---- Verification --------------------------------------------------------------------------------------

bool Text::verifyText(std::string& text, int start, int end, Event* keyEvent) {
    if (ignoreVerify) return true;
    auto event = make<Event>();
    event->text = text;
    event->start = start;
    event->end = end;
    if (keyEvent) {
        event->character = keyEvent->character;
        event->keyCode = keyEvent->keyCode;
        event->stateMask = keyEvent->stateMask;
    }
    sendEventRecord(KIT::Verify, event);
    if (!event->doit || isDisposed()) return false;
    text = event->text;
    return true;
}

// ---- Content -------------------------------------------------------------------------------------------

void Text::append(std::string_view value) {
    checkWidget();
    std::string text = Display::withCrLf(value);
    const int length = GetWindowTextLengthW(handle);
    if (verifying() && !verifyText(text, length, length, nullptr)) return;
    SendMessageW(handle, EM_SETSEL, length, length);
    replaceSelection(text);
    SendMessageW(handle, EM_SCROLLCARET, 0, 0);
    rethrowPending();
}

void Text::insert(std::string_view value) {
    checkWidget();
    std::string text = Display::withCrLf(value);
    if (verifying()) {
        auto [start, end] = nativeSelection();
        if (!verifyText(text, start, end, nullptr)) return;
    }
    replaceSelection(text);
    rethrowPending();
}

void Text::setText(std::string_view value) {
    checkWidget();
    std::string text = Display::withCrLf(value);
    if (verifying() && !verifyText(text, 0, GetWindowTextLengthW(handle), nullptr)) return;
    const int limit = static_cast<int>(SendMessageW(handle, EM_GETLIMITTEXT, 0, 0) & LIMIT_MASK);
    std::wstring units = textlimit::fit(OS::toWide(text), limit);
    SetWindowTextW(handle, units.c_str());
    rethrowPending();
    // The multi-line control reports no EN_CHANGE for a new window text.
    if (!isDisposed() && isMultiLine()) sendEventType(KIT::Modify);
}

std::string Text::getText() {
    checkWidget();
    return windowText(handle);
}

std::string Text::nativeRange(int start, int end) {
    const int length = GetWindowTextLengthW(handle);
    if (length == 0 || start >= end) return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int got = GetWindowTextW(handle, buffer.data(), length + 1);
    start = std::clamp(start, 0, got);
    end = std::clamp(end, start, got);
    return OS::fromWide(buffer.data() + start, end - start);
}

std::string Text::getTextRange(int start, int end) {
    checkWidget();
    if (start > end || end < 0) return {};
    const int length = GetWindowTextLengthW(handle);
    start = clampOffsetIn(start);
    end = std::min(end, length - 1);
    return nativeRange(start, end + 1);
}

int Text::getCharCount() {
    checkWidget();
    return GetWindowTextLengthW(handle);
}

int Text::getLineCount() {
    checkWidget();
    return static_cast<int>(SendMessageW(handle, EM_GETLINECOUNT, 0, 0));
}

int Text::getLineHeight() {
    checkWidget();
    return fontMetrics(handle).tmHeight;
}

int Text::getCaretLineNumber() {
    checkWidget();
    return static_cast<int>(SendMessageW(handle, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
}

int Text::getCaretPosition() {
    checkWidget();
    auto [start, end] = nativeSelection();
    if (start == end) return start;
    auto lineOf = [&](int offset) { return SendMessageW(handle, EM_LINEFROMCHAR, offset, 0); };
    if (lineOf(start) != lineOf(end)) {
        const LRESULT caretStart = SendMessageW(handle, EM_LINEINDEX, static_cast<WPARAM>(-1), 0);
        return lineOf(static_cast<int>(caretStart)) == lineOf(end) ? end : start;
    }
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(handle, nullptr), &info)) return start;
    if (info.hwndCaret && info.hwndCaret != handle) return start;
    POINT caret{};
    if (!GetCaretPos(&caret)) return start;
    const LRESULT endPos = SendMessageW(handle, EM_POSFROMCHAR, end, 0);
    if (endPos == -1) {
        const LRESULT startPos = SendMessageW(handle, EM_POSFROMCHAR, start, 0);
        return OS::getSignedLowWord(startPos) < caret.x ? end : start;
    }
    return OS::getSignedLowWord(endPos) <= caret.x ? end : start;
}

Point Text::getCaretLocation() {
    checkWidget();
    const int offset = getCaretPosition();
    const LRESULT pos = SendMessageW(handle, EM_POSFROMCHAR, offset, 0);
    if (pos != -1) return Point(OS::getSignedLowWord(pos), OS::getSignedHighWord(pos));
    const int length = GetWindowTextLengthW(handle);
    return offset >= length ? endLocation(length) : Point(0, 0);
}

// Past the last character the control answers no position. Nothing is put
// there to be measured, as an edit however brief would take the user's undo
// and mark the text modified: the last line is laid out the way the control
// lays it out, from where its first character stands.
Point Text::endLocation(int length) {
    RECT format{};
    SendMessageW(handle, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const LONG_PTR bits = windowStyle(handle);
    // Where the caret stands on a line without characters spanning left..right.
    auto onEmptyLine = [bits](int left, int right) {
        if (bits & ES_RIGHT) return right;
        return (bits & ES_CENTER) ? left + (right - left) / 2 : left;
    };
    std::vector<wchar_t> text(static_cast<size_t>(std::max(length, 0)) + 1);
    const int got = length > 0 ? GetWindowTextW(handle, text.data(), length + 1) : 0;
    if (got <= 0) return Point(onEmptyLine(format.left, format.right), format.top);
    auto positionOf = [this](int offset) {
        const LRESULT pos = SendMessageW(handle, EM_POSFROMCHAR, static_cast<WPARAM>(offset), 0);
        return Point(OS::getSignedLowWord(pos), OS::getSignedHighWord(pos));
    };
    auto lineStart = [this](int offset) {
        const LRESULT line = SendMessageW(handle, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0);
        return static_cast<int>(SendMessageW(handle, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    };
    if (got >= 2 && isMultiLine() && text[static_cast<size_t>(got) - 2] == L'\r' &&
        text[static_cast<size_t>(got) - 1] == L'\n') {
        // A line end last: the caret starts the empty line after it. The line
        // end itself answers where its line's text ends.
        const Point start = positionOf(lineStart(got - 2));
        const Point end = positionOf(got - 2);
        return Point(onEmptyLine(start.x, end.x), kithelper::saturatingAdd(end.y, fontMetrics(handle).tmHeight));
    }
    const int first = std::clamp(lineStart(got - 1), 0, got - 1);
    const Point start = positionOf(first);
    return Point(kithelper::saturatingAdd(start.x, lineExtent(text.data() + first, got - first)), start.y);
}

namespace {
// A line of text laid out by the script engine, freed with its scope.
class LaidOutLine {
public:
    // `tabs`: the stops a tab goes to; null lays a tab out as the font's
    // character.
    LaidOutLine(HDC hdc, const std::wstring& units, SCRIPT_TABDEF* tabs) {
        if (FAILED(ScriptStringAnalyse(hdc, units.data(), static_cast<int>(units.size()), 0, -1,
                                       SSA_LINK | SSA_FALLBACK | SSA_GLYPHS | (tabs ? SSA_TAB : 0), -1, nullptr,
                                       nullptr, nullptr, tabs, nullptr, &analysis_)))
            analysis_ = nullptr;
    }
    ~LaidOutLine() {
        if (analysis_) ScriptStringFree(&analysis_);
    }
    LaidOutLine(const LaidOutLine&) = delete;
    LaidOutLine& operator=(const LaidOutLine&) = delete;
    // The x just after the unit at `index`; nothing when the line could not be laid out.
    std::optional<int> after(int index) const {
        int x = 0;
        if (!analysis_ || FAILED(ScriptStringCPtoX(analysis_, index, TRUE, &x))) return std::nullopt;
        return x;
    }

private:
    SCRIPT_STRING_ANALYSIS analysis_ = nullptr;
};
}  // namespace

int Text::lineExtent(const wchar_t* units, int count) {
    internal::win32::WindowDC dc(handle);
    if (!dc || count <= 0) return 0;
    internal::win32::Selection font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(handle, WM_GETFONT, 0, 0)));
    // A masked field shows its mask character in place of each unit.
    const auto echo = static_cast<wchar_t>(SendMessageW(handle, EM_GETPASSWORDCHAR, 0, 0));
    const std::wstring shown =
        echo ? std::wstring(static_cast<size_t>(count), echo) : std::wstring(units, static_cast<size_t>(count));
    // A multi-line control takes a tab to its next stop; the stops are in
    // quarters of the font's average character. A single-line one shows a
    // tab as the font's character for it, as any other.
    const bool stops = isMultiLine();
    static constexpr wchar_t alphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE letters{};
    GetTextExtentPoint32W(dc.get(), alphabet, static_cast<int>(std::size(alphabet) - 1), &letters);
    int stop = tabStopUnits(tabs);
    SCRIPT_TABDEF tabStops{1, (letters.cx / 26 + 1) / 2, &stop, 0};
    const LaidOutLine line(dc.get(), shown, stops ? &tabStops : nullptr);
    if (const std::optional<int> x = line.after(count - 1)) return *x;
    return measureText(handle, shown, DT_SINGLELINE | DT_NOPREFIX | (stops ? DT_EXPANDTABS : 0)).x;
}

int Text::getOffsetAt(const Point* point) {
    checkWidget();
    if (!point) error(KIT::ERROR_ARGUMENT_NULL);
    // The control names no character outside its client area (and takes
    // 16-bit coordinates): the nearest point inside it does.
    RECT client{};
    GetClientRect(handle, &client);
    const LONG x = std::clamp<LONG>(point->x, client.left, std::max(client.left, client.right - 1));
    const LONG y = std::clamp<LONG>(point->y, client.top, std::max(client.top, client.bottom - 1));
    const LRESULT result = SendMessageW(handle, EM_CHARFROMPOS, 0, MAKELPARAM(x, y));
    if (result == -1) return 0;
    return LOWORD(result);
}

// ---- Selection -----------------------------------------------------------------------------------------

Point Text::getSelection() {
    checkWidget();
    auto [start, end] = nativeSelection();
    return Point(start, end);
}

int Text::getSelectionCount() {
    checkWidget();
    auto [start, end] = nativeSelection();
    return end - start;
}

std::string Text::getSelectionText() {
    checkWidget();
    auto [start, end] = nativeSelection();
    return nativeRange(start, end);
}

void Text::setSelection(int offset) {
    checkWidget();
    SendMessageW(handle, EM_SETSEL, offset, offset);
    scrollCaretIntoView(false);
}

void Text::setSelectionRange(int start, int end) {
    checkWidget();
    SendMessageW(handle, EM_SETSEL, start, end);
    scrollCaretIntoView(false);
}

void Text::setSelectionPoint(const Point* selection) {
    checkWidget();
    if (!selection) error(KIT::ERROR_ARGUMENT_NULL);
    setSelectionRange(selection->x, selection->y);
}

void Text::clearSelection() {
    checkWidget();
    SendMessageW(handle, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

void Text::selectAll() {
    checkWidget();
    SendMessageW(handle, EM_SETSEL, 0, -1);
}

void Text::showSelection() {
    checkWidget();
    scrollCaretIntoView(false);
}

void Text::copy() {
    checkWidget();
    SendMessageW(handle, WM_COPY, 0, 0);
}

void Text::cut() {
    checkWidget();
    if (style & KIT::READ_ONLY) return;
    SendMessageW(handle, WM_CUT, 0, 0);
    rethrowPending();
}

void Text::paste() {
    checkWidget();
    if (style & KIT::READ_ONLY) return;
    SendMessageW(handle, WM_PASTE, 0, 0);
    rethrowPending();
}

// ---- Settings ------------------------------------------------------------------------------------------

bool Text::getEditable() {
    checkWidget();
    return !isReadOnly();
}

void Text::setEditable(bool editable) {
    checkWidget();
    style = editable ? style & ~KIT::READ_ONLY : style | KIT::READ_ONLY;
    SendMessageW(handle, EM_SETREADONLY, !editable, 0);
}

char Text::getEchoChar() {
    checkWidget();
    const auto echo = static_cast<wchar_t>(SendMessageW(handle, EM_GETPASSWORDCHAR, 0, 0));
    if (echo == 0) return 0;
    // One byte holds what setEchoChar gives (up to 0xFF); a wider mask
    // character of the control's own answers "*".
    return echo <= 0xFF ? static_cast<char>(echo) : '*';
}

void Text::setEchoChar(char echo) {
    checkWidget();
    if (style & KIT::MULTI) return;
    wchar_t shown = static_cast<unsigned char>(echo);
    if (echo != 0 && shown == 0) shown = L'*';
    SendMessageW(handle, EM_SETPASSWORDCHAR, shown, 0);
    InvalidateRect(handle, nullptr, TRUE);
}

bool Text::getDoubleClickEnabled() {
    checkWidget();
    return doubleClick;
}

void Text::setDoubleClickEnabled(bool enabled) {
    checkWidget();
    doubleClick = enabled;
}

int Text::getTabs() {
    checkWidget();
    return tabs;
}

void Text::setTabs(int value) {
    checkWidget();
    if (value < 0) return;
    tabs = value;
    applyTabStops(tabs);
    breakLinesAgain();
}

int Text::measureTabWidth(int count) {
    const long long width = static_cast<long long>(count) * measureText(handle, L" ", DT_SINGLELINE | DT_NOPREFIX).x;
    return static_cast<int>(std::clamp<long long>(width, 0, INT_MAX));
}

int Text::tabStopUnits(int count) {
    // Tab stops are given in dialog units: four per average character.
    const long long base = std::max<long long>(1, LOWORD(GetDialogBaseUnits()));
    return static_cast<int>(std::min<long long>(measureTabWidth(count) * 4LL / base, INT_MAX));
}

void Text::applyTabStops(int count) {
    int stop = tabStopUnits(count);
    SendMessageW(handle, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}

int Text::getTextLimit() {
    checkWidget();
    return static_cast<int>(SendMessageW(handle, EM_GETLIMITTEXT, 0, 0) & LIMIT_MASK);
}

void Text::setTextLimit(int limit) {
    checkWidget();
    if (limit == 0) error(KIT::ERROR_ARGUMENT_ZERO);
    SendMessageW(handle, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
}

int Text::getTopIndex() {
    checkWidget();
    if (style & KIT::SINGLE) return 0;
    return static_cast<int>(SendMessageW(handle, EM_GETFIRSTVISIBLELINE, 0, 0));
}

void Text::setTopIndex(int index) {
    checkWidget();
    if (style & KIT::SINGLE) return;
    const int count = static_cast<int>(SendMessageW(handle, EM_GETLINECOUNT, 0, 0));
    index = std::clamp(index, 0, std::max(count - 1, 0));
    const int top = static_cast<int>(SendMessageW(handle, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(handle, EM_LINESCROLL, 0, index - top);
}

int Text::getTopPixel() {
    checkWidget();
    POINT pos{};
    if (SendMessageW(handle, EM_GETSCROLLPOS_MSG, 0, reinterpret_cast<LPARAM>(&pos)) == 1) return pos.y;
    return getTopIndex() * getLineHeight();
}

int Text::getOrientation() {
    checkWidget();
    return style & (KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT);
}

void Text::setOrientation(int orientation) {
    checkWidget();
    if (OS::WIN32_VERSION < OS::makeVersion(4, 10)) return;
    constexpr int both = KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
    orientation &= both;
    if (orientation == 0 || orientation == both) return;
    style = (style & ~both) | orientation;
    LONG_PTR ex = GetWindowLongPtrW(handle, GWL_EXSTYLE);
    if (orientation == KIT::RIGHT_TO_LEFT)
        ex |= WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
    else
        ex &= ~static_cast<LONG_PTR>(WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR);
    SetWindowLongPtrW(handle, GWL_EXSTYLE, ex);
    updateAlignment();
}

void Text::updateAlignment() {
    if (style & KIT::MIRRORED) return;
    LONG_PTR ex = GetWindowLongPtrW(handle, GWL_EXSTYLE);
    LONG_PTR bits = windowStyle(handle);
    if (style & KIT::LEFT_TO_RIGHT) ex &= ~static_cast<LONG_PTR>(WS_EX_LEFTSCROLLBAR);
    const bool rtl = (style & KIT::RIGHT_TO_LEFT) != 0;
    // In a right-to-left field, "left" is the far end of the reading order.
    const bool farEnd = rtl ? (style & KIT::LEFT) != 0 : (style & KIT::RIGHT) != 0;
    if (style & (KIT::LEFT | KIT::RIGHT)) {
        if (farEnd) {
            ex |= WS_EX_RIGHT;
            bits |= ES_RIGHT;
        } else {
            ex &= ~static_cast<LONG_PTR>(WS_EX_RIGHT);
            bits &= ~static_cast<LONG_PTR>(ES_RIGHT);
        }
    }
    if (style & KIT::CENTER) bits |= ES_CENTER;
    SetWindowLongPtrW(handle, GWL_EXSTYLE, ex);
    SetWindowLongPtrW(handle, GWL_STYLE, bits);
}

std::string Text::getCueBanner() {
    checkWidget();
    return cueBanner;
}

void Text::setCueBanner(std::string_view text) {
    checkWidget();
    cueBanner = std::string(text);
    if (OS::COMCTL32_MAJOR >= 6 && (style & KIT::SEARCH) && !isMultiLine())
        SendMessageW(handle, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(OS::toWidez(cueBanner).c_str()));
}

void Text::setMargins() {
    if (OS::COMCTL32_MAJOR >= 6 && (style & KIT::SEARCH))
        SendMessageW(handle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void Text::setRedraw(bool redraw) {
    checkWidget();
    Scrollable::setRedraw(redraw);
    // Only the outermost switch remembers or compares the selection.
    if (drawCount != (redraw ? 0 : 1)) return;
    auto [start, end] = nativeSelection();
    if (!redraw) {
        oldStart = start;
        oldEnd = end;
    } else if (start != oldStart || end != oldEnd) {
        scrollCaretIntoView(false);
    }
}

bool Text::dragDetect(HWND hwnd, int x, int y, bool filter, bool* detect, bool* consume) {
    if (!filter) return Scrollable::dragDetect(hwnd, x, y, filter, detect, consume);
    if (consume) *consume = false;
    if (detect) *detect = true;
    auto [start, end] = nativeSelection();
    if (start == end) return false;
    const int offset = LOWORD(SendMessageW(handle, EM_CHARFROMPOS, 0, MAKELPARAM(x, y)));
    if (offset < start || offset >= end) return false;
    if (!Scrollable::dragDetect(hwnd, x, y, filter, detect, consume)) return false;
    if (consume) *consume = true;
    return true;
}

void Text::setBoundsFlags(int x, int y, int width, int height, UINT flags) {
    if (!(flags & SWP_NOSIZE) && width != 0) {
        RECT rect{};
        GetWindowRect(handle, &rect);
        const LRESULT margins = SendMessageW(handle, EM_GETMARGINS, 0, 0);
        auto [start, end] = nativeSelection();
        // A field no wider than its margins does not scroll its text; once it
        // has room, reselecting makes it scroll again.
        if (rect.right - rect.left <= LOWORD(margins) + HIWORD(margins) && (start != 0 || end != 0)) {
            setWindowPos(handle, nullptr, x, y, width, height, flags);
            SendMessageW(handle, EM_SETSEL, 0, 0);
            SendMessageW(handle, EM_SETSEL, start, end);
            rethrowPending();
            return;
        }
    }
    Scrollable::setBoundsFlags(x, y, width, height, flags);
}

// ---- Size ----------------------------------------------------------------------------------------------

Point Text::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    int width = 0, height = 0;
    if (wHint == KIT::DEFAULT || hHint == KIT::DEFAULT) {
        const int lines = (style & KIT::SINGLE) ? 1 : static_cast<int>(SendMessageW(handle, EM_GETLINECOUNT, 0, 0));
        height = lines * static_cast<int>(fontMetrics(handle).tmHeight);
        std::string shown = windowText(handle);
        if (!shown.empty()) {
            UINT flags = DT_EDITCONTROL | DT_NOPREFIX;
            const bool wrapping = (style & KIT::MULTI) && (style & KIT::WRAP);
            int startWidth = 0;
            if (wrapping && wHint != KIT::DEFAULT) {
                flags |= DT_WORDBREAK;
                startWidth = wHint;
            }
            Point extent = measureText(handle, OS::toWide(shown), flags, startWidth);
            width = extent.x;
            if (wrapping && hHint == KIT::DEFAULT && extent.y != 0) height = extent.y;
        }
    }
    if (width == 0) width = DEFAULT_EXTENT;
    if (height == 0) height = DEFAULT_EXTENT;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    Rectangle trim = computeTrim(0, 0, width, height);
    return Point(trim.width, trim.height);
}

Rectangle Text::computeTrim(int x, int y, int width, int height) {
    checkWidget();
    Rectangle rect = Scrollable::computeTrim(x, y, width, height);
    const LRESULT margins = SendMessageW(handle, EM_GETMARGINS, 0, 0);
    // Added the way the frame is (Scrollable::computeTrim): a rectangle at
    // the ends of int stays there.
    int left = LOWORD(margins), right = HIWORD(margins), top = 0, bottom = 0;
    if (style & KIT::H_SCROLL) right++;
    if (style & KIT::BORDER) {
        left++;
        top++;
        right++;
        bottom++;
    }
    using kithelper::saturatingAdd;
    using kithelper::saturatingSub;
    return Rectangle(saturatingSub(rect.x, left), saturatingSub(rect.y, top), saturatingAdd(rect.width, left, right),
                     saturatingAdd(rect.height, top, bottom));
}

// ---- Typed keys ----------------------------------------------------------------------------------------

bool Text::sendKeyEventRecord(EventType type, int msg, WPARAM wParam, LPARAM lParam, Event* event) {
    if (!Scrollable::sendKeyEventRecord(type, msg, wParam, lParam, event)) return false;
    if (isReadOnly() || ignoreVerify || type != KIT::KeyDown) return true;
    if (msg != WM_CHAR && msg != WM_KEYDOWN && msg != WM_IME_CHAR) return true;
    if (event->character == 0 || !verifying()) return true;
    const char16_t key = event->character;
    const bool editKey = key == KIT::BS || key == KIT::DEL || key == KIT::CR || key == KIT::TAB || key == KIT::LF;
    if ((msg == WM_KEYDOWN || (msg == WM_CHAR && editKey)) && (event->stateMask & MODIFIERS)) return false;
    if (keyIsDown(VK_LBUTTON) && GetCapture() == handle) return true;  // a mouse selection is under way
    auto [start, end] = nativeSelection();
    std::string proposed;
    if (isSurrogate(static_cast<wchar_t>(key))) {
        // A character beyond the first plane comes as two WM_CHAR halves (two
        // WM_IME_CHARs from the input method): it is offered whole at its
        // first half, and the second half follows that answer (taken out
        // with the first when refused or replaced). A half alone has no
        // UTF-8 form: it goes in natively.
        if (!isHighSurrogate(static_cast<wchar_t>(key)) || (msg != WM_CHAR && msg != WM_IME_CHAR)) return true;
        const UINT half = static_cast<UINT>(msg);
        MSG next{};
        if (!PeekMessageW(&next, handle, half, half, PM_NOREMOVE | PM_NOYIELD) ||
            !isSurrogate(static_cast<wchar_t>(next.wParam)) || isHighSurrogate(static_cast<wchar_t>(next.wParam))) {
            return true;
        }
        if (isDisposed()) return false;
        const wchar_t pair[2] = {static_cast<wchar_t>(key), static_cast<wchar_t>(next.wParam)};
        proposed = OS::fromWide(pair, 2);
        std::string answer = proposed;
        const bool accepted = verifyText(answer, start, end, event);
        if (accepted && answer == proposed) return true;
        if (handle) PeekMessageW(&next, handle, half, half, PM_REMOVE | PM_NOYIELD);  // the second half goes too
        if (!accepted) return false;
        SendMessageW(handle, EM_SETSEL, start, end);
        replaceSelection(Display::withCrLf(answer));
        return false;
    }
    switch (key) {
    case KIT::BS:
        if (start == end) {
            if (start == 0) return true;
            const LRESULT lineStart = SendMessageW(handle, EM_LINEINDEX, static_cast<WPARAM>(-1), 0);
            // At a line start the CR LF before it goes as a whole, and a
            // character of two units goes whole too.
            start = std::max(0, start - (lineStart == start || pairAt(start - 2) ? 2 : 1));
        }
        break;
    case KIT::DEL:
        if (start == end) {
            const int length = GetWindowTextLengthW(handle);
            if (end == length) return true;
            const LRESULT line = SendMessageW(handle, EM_LINEFROMCHAR, end, 0);
            const LRESULT nextLine = SendMessageW(handle, EM_LINEINDEX, line + 1, 0);
            end = std::min(length, end + (nextLine - 2 == end || pairAt(end) ? 2 : 1));
        }
        break;
    case KIT::CR:
        if (!isMultiLine() || (style & KIT::SINGLE)) return true;  // Enter is DefaultSelection
        proposed = DELIMITER;
        break;
    default:
        if (key != KIT::TAB && key < 0x20) return true;
        proposed = OS::fromWide(reinterpret_cast<const wchar_t*>(&key), 1);
        break;
    }
    std::string answer = proposed;
    if (!verifyText(answer, start, end, event)) return false;
    if (answer == proposed) return true;  // the native control makes the edit
    SendMessageW(handle, EM_SETSEL, start, end);
    replaceSelection(Display::withCrLf(answer));
    return false;
}

// ---- Messages ------------------------------------------------------------------------------------------

LRESULT Text::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == EM_UNDO && !isMultiLine()) {
        Result r = verifyEditMessage(msg, wParam, lParam);
        return r ? *r : callWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == Display::RestoreCaretMessage && msg != 0) {
        // Losing and regaining the focus natively rebuilds the caret.
        callWindowProc(hwnd, WM_KILLFOCUS, 0, 0);
        callWindowProc(hwnd, WM_SETFOCUS, 0, 0);
        return 1;
    }
    if (msg == WM_SIZE && hwnd == handle) {
        const auto alive = keepAlive(this);  // Resize listeners may dispose the text
        const LRESULT code = Scrollable::windowProc(hwnd, msg, wParam, lParam);
        if (!isDisposed() && handle) breakLinesAgain();
        return code;
    }
    return Scrollable::windowProc(hwnd, msg, wParam, lParam);
}

Result Text::onChar(WPARAM wParam, LPARAM lParam) {
    if (ignoreCharacter) return std::nullopt;
    Result r = Scrollable::onChar(wParam, lParam);
    if (r) return r;
    if (wParam == 0x7F && keyIsDown(VK_CONTROL)) return OS::ZERO;  // Ctrl+Backspace inserts nothing
    // Backspace takes a character of two units whole (see onKeyDown).
    if (wParam == VK_BACK && !keyIsDown(VK_CONTROL) && handle && !isReadOnly())
        internal::win32::edit::selectPairToDelete(handle, true);
    if (style & KIT::SINGLE) {
        switch (wParam) {
        case KIT::CR: postEvent(KIT::DefaultSelection); return OS::ZERO;
        case KIT::TAB:
        case KIT::ESC: return OS::ZERO;
        default: break;
        }
    }
    return std::nullopt;
}

bool Text::pairAt(int offset) const { return internal::win32::edit::pairAt(handle, offset); }

// The native control moves and deletes one UTF-16 unit at a time: next to a
// character of two units Delete first selects it, so it goes whole, and an
// arrow that leaves the caret between its halves steps on over the second.
// Only plain keys: with Shift the anchor is the control's, with Ctrl it moves
// by words.
Result Text::onKeyDown(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // key listeners may dispose the field
    Result r = Scrollable::onKeyDown(wParam, lParam);
    if (r || isDisposed() || !handle) return r;
    if (keyIsDown(VK_SHIFT) || keyIsDown(VK_CONTROL) || keyIsDown(VK_MENU)) return r;
    if (wParam != VK_LEFT && wParam != VK_RIGHT && wParam != VK_DELETE) return r;
    if (wParam == VK_DELETE) {
        if (!isReadOnly()) internal::win32::edit::selectPairToDelete(handle, false);
        return r;
    }
    // Which way an arrow goes depends on the reading order: see where the
    // control puts the caret, and step on over a half left behind.
    const auto [before, beforeEnd] = nativeSelection();
    const LRESULT code = callWindowProc(handle, WM_KEYDOWN, wParam, lParam);
    if (before == beforeEnd && handle) internal::win32::edit::stepOverHalf(handle, static_cast<DWORD>(before));
    return resultOf(code);
}

Result Text::onImeChar(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // key listeners may dispose the field
    Display* d = display;
    d->lastKey = 0;
    d->lastChar = static_cast<int>(wParam);
    d->lastKeyVirtual = d->lastCharNul = d->lastKeyDead = false;
    // KeyDown goes through verification like a typed character; a veto drops it.
    if (!sendKeyEvent(KIT::KeyDown, WM_IME_CHAR, wParam, lParam) || isDisposed()) return OS::ZERO;
    LRESULT result = 0;
    {
        // The native control turns the character into WM_CHAR messages: they
        // are taken out and dispatched at once, reaching it without a second
        // round of key events.
        const auto character = raised(ignoreCharacter);
        result = callWindowProc(handle, WM_IME_CHAR, wParam, lParam);
        constexpr UINT QUEUED_INPUT = (QS_KEY | QS_MOUSE | QS_POSTMESSAGE | QS_TIMER | QS_HOTKEY) << 16;
        MSG msg;
        while (handle && PeekMessageW(&msg, handle, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD | QUEUED_INPUT)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    rethrowPending();
    if (isDisposed()) return resultOf(result);
    sendKeyEvent(KIT::KeyUp, WM_IME_CHAR, wParam, lParam);
    d->lastKey = d->lastChar = 0;
    return resultOf(result);
}

Result Text::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onEraseBkgnd(wParam, lParam);
    if (!showsThemedBackground()) return r;
    RECT client{};
    GetClientRect(handle, &client);
    fillThemeBackground(reinterpret_cast<HDC>(wParam), findThemeControl(), client);
    return OS::ONE;
}

Result Text::wmColorChild(WPARAM wParam, LPARAM lParam) {
    if (!showsThemedBackground()) return Scrollable::wmColorChild(wParam, lParam);
    auto hdc = reinterpret_cast<HDC>(wParam);
    SetTextColor(hdc, static_cast<COLORREF>(getForegroundPixel()));
    SetBkColor(hdc, static_cast<COLORREF>(getBackgroundPixel()));
    SetBkMode(hdc, BK_TRANSPARENT);
    return resultOf(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
}

Result Text::onGetDlgCode(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onGetDlgCode(wParam, lParam);
    if (r) return r;
    if (!isReadOnly()) return std::nullopt;
    // Tab and Enter traverse out of a read-only field.
    LRESULT code = callWindowProc(handle, WM_GETDLGCODE, wParam, lParam);
    return resultOf(code & ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS));
}

Result Text::onLButtonDblClk(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // MouseDown and MouseDoubleClick listeners may dispose the field
    display->captureChanged = false;
    sendMouseEvent(KIT::MouseDown, mouse::LEFT, handle, WM_LBUTTONDOWN, wParam, lParam);
    const bool doit = sendMouseEvent(KIT::MouseDoubleClick, mouse::LEFT, handle, WM_LBUTTONDBLCLK, wParam, lParam);
    if (isDisposed()) return OS::ZERO;
    if (!display->captureChanged && GetCapture() != handle) SetCapture(handle);
    if (!doit || !doubleClick) return OS::ZERO;  // no native word selection
    // A double click past the end of an empty last line selects nothing.
    auto [start, end] = nativeSelection();
    if (start == end && end == GetWindowTextLengthW(handle) && SendMessageW(handle, EM_LINELENGTH, end, 0) == 0)
        return OS::ZERO;
    return std::nullopt;
}

#define QL_EDIT_MESSAGE(name, base)                     \
    Result Text::name(WPARAM wParam, LPARAM lParam) {   \
        Result r = Scrollable::name(wParam, lParam);    \
        if (r) return r;                                \
        return verifyEditMessage(base, wParam, lParam); \
    }
QL_EDIT_MESSAGE(onClear, WM_CLEAR)
QL_EDIT_MESSAGE(onCut, WM_CUT)
QL_EDIT_MESSAGE(onUndo, WM_UNDO)
#undef QL_EDIT_MESSAGE

Result Text::onPaste(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onPaste(wParam, lParam);
    if (r) return r;
    r = verifyEditMessage(WM_PASTE, wParam, lParam);
    if (r || isReadOnly()) return r;
    // The native paste would cut a text longer than the limit anywhere,
    // even inside a surrogate pair: paste what fits ourselves.
    std::string pasted = getClipboardText();
    const int limit = static_cast<int>(SendMessageW(handle, EM_GETLIMITTEXT, 0, 0) & LIMIT_MASK);
    auto [start, end] = nativeSelection();
    const int room = limit - (GetWindowTextLengthW(handle) - (end - start));
    if (static_cast<int>(OS::toWide(pasted).size()) <= room) return std::nullopt;
    replaceSelection(pasted);
    return OS::ZERO;
}

Result Text::verifyEditMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (isReadOnly() || !verifying()) return std::nullopt;
    auto [start, end] = nativeSelection();
    std::string proposed;
    bool offered = false, deletion = false;
    switch (msg) {
    case WM_CLEAR:
    case WM_CUT:
        offered = start != end;
        deletion = true;
        break;
    case WM_PASTE:
        proposed = getClipboardText();
        offered = true;
        break;
    case WM_UNDO:
    case EM_UNDO:
        if (SendMessageW(handle, EM_CANUNDO, 0, 0) == 0) break;
        {
            // Undo once to see what it would insert, then again to redo:
            // the control keeps a single undo level.
            const auto character = raised(ignoreCharacter), modify = raised(ignoreModify);
            callWindowProc(handle, msg, wParam, lParam);
            auto [undoStart, undoEnd] = nativeSelection();
            proposed = nativeRange(undoStart, undoEnd);
            callWindowProc(handle, msg, wParam, lParam);
        }
        offered = true;
        break;
    default: break;
    }
    auto plainHandling = [&]() -> Result {
        if (msg != WM_UNDO) return std::nullopt;
        const auto character = raised(ignoreCharacter), verify = raised(ignoreVerify);
        callWindowProc(handle, msg, wParam, lParam);
        return OS::ONE;
    };
    if (!offered) return plainHandling();
    std::string answer = proposed;
    if (!verifyText(answer, start, end, nullptr)) return OS::ZERO;
    if (answer == proposed) return plainHandling();
    if (deletion) callWindowProc(handle, msg, wParam, lParam);  // a cut still copies
    replaceSelection(Display::withCrLf(answer));
    return OS::ZERO;
}

Result Text::wmCommandChild(WPARAM wParam, LPARAM lParam) {
    switch (HIWORD(wParam)) {
    case EN_CHANGE:
        if (findImageControl()) InvalidateRect(handle, nullptr, TRUE);
        if (!ignoreModify) {
            sendEventType(KIT::Modify);
            if (isDisposed()) return OS::ZERO;
        }
        break;
    case EN_ALIGN_LTR_EC:
    case EN_ALIGN_RTL_EC: {
        constexpr int both = KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
        style = (style & ~both) | (HIWORD(wParam) == EN_ALIGN_LTR_EC ? KIT::LEFT_TO_RIGHT : KIT::RIGHT_TO_LEFT);
        updateAlignment();
        break;
    }
    default: break;
    }
    return Scrollable::wmCommandChild(wParam, lParam);
}

}  // namespace kit::widgets
