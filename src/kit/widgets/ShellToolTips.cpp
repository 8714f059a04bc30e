// Shell: its standard and balloon tool-tip windows, the registry of its
// ToolTips and the tip titles.

#include "kit/KIT.h"
#include "kit/internal/win32/Utf16.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/ToolTip.h"

namespace kit::widgets {

using internal::win32::OS;

namespace {

constexpr int FIRST_TOOL_ID = 108;
constexpr UINT_PTR AUTO_HIDE_TIMER = 100;
const LPWSTR TEXT_CALLBACK = LPSTR_TEXTCALLBACKW;  // the tip asks for its text

TOOLINFOW toolInfo(HWND shell, UINT_PTR id, UINT flags = 0) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = flags;
    ti.hwnd = shell;
    ti.uId = id;
    return ti;
}

}  // namespace

HWND Shell::createToolTipHandle() { return createTipWindow(TTS_ALWAYSTIP | TTS_NOPREFIX); }

HWND Shell::createBalloonTipHandle() { return createTipWindow(TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON); }

// Each tip window is owned by the shell's handle. The tip class's own procedure is taken once,
// from the first window made, so that unsubclass can put it back. The window is then registered
// with the display under this shell and given the display's procedure, so its messages reach
// windowProc below.
HWND Shell::createTipWindow(DWORD tipStyle) {
    HWND hwnd = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, tipStyle, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, handle,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) error(KIT::ERROR_NO_MORE_HANDLES);
    if (!toolTipProc) toolTipProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    // Multi-line tips.
    SendMessageW(hwnd, TTM_SETMAXTIPWIDTH, 0, 0x7FFF);
    display->addControl(hwnd, this);
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Display::getWindowProc()));
    return hwnd;
}

// The window is made on the first call and kept until the shell releases it; a shell whose display
// is gone fails with the disposed error first.
HWND Shell::toolTipHandle() {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    if (!toolTipWindow) toolTipWindow = createToolTipHandle();
    return toolTipWindow;
}

HWND Shell::balloonTipHandle() {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    if (!balloonTipWindow) balloonTipWindow = createBalloonTipHandle();
    return balloonTipWindow;
}

// A control's tool is keyed by the control's window handle (TTF_IDISHWND) under the shell, and its
// text is never stored in the tip: the tip asks for it each time through the callback text.
void Shell::setToolTipText(HWND hwnd, const std::string* text) {
    HWND tip = toolTipHandle();
    TOOLINFOW ti = toolInfo(handle, reinterpret_cast<UINT_PTR>(hwnd));
    if (!text) {
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        return;
    }
    // The tool already exists, so it is not added a second time; TTM_UPDATE makes the tip ask for
    // its text again.
    if (SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)) != 0) {
        SendMessageW(tip, TTM_UPDATE, 0, 0);
        return;
    }
    ti = toolInfo(handle, reinterpret_cast<UINT_PTR>(hwnd), TTF_IDISHWND | TTF_SUBCLASS);
    ti.lpszText = TEXT_CALLBACK;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// The tip reads the text after the notification returns: it lives in the
// shell until the next request or the shell's release. Outside the client
// area (over the title bar, say) the tip gets an empty text, never the one
// it would have had. The tip copies at most INFOTIPSIZE - 1 units of it: the
// text is cut to that here, between whole characters.
void Shell::setToolTipTextWide(NMTTDISPINFOW* info, std::wstring_view text) {
    if (!info) error(KIT::ERROR_ARGUMENT_NULL);
    text = text.substr(0, internal::win32::utf16::fittingLength<wchar_t>(text, INFOTIPSIZE - 1));
    // When the pointer is outside the client area, an empty text is stored here, whatever the
    // caller passed in.
    tipTextWide_.assign(isPointerInside() ? text : std::wstring_view());
    // The text points into the member buffer. szText is emptied and hinst set to null so that the
    // tip reads lpszText as a string, not as a resource id.
    info->lpszText = tipTextWide_.data();
    info->szText[0] = 0;
    info->hinst = nullptr;
}

void Shell::setToolTipTextAnsi(NMTTDISPINFOA* info, std::string_view bytes) {
    if (!info) error(KIT::ERROR_ARGUMENT_NULL);
    // Unlike the wide version, the bytes are not cut to INFOTIPSIZE here; the length the caller
    // passes stands.
    tipTextAnsi_.assign(isPointerInside() ? bytes : std::string_view());
    info->lpszText = tipTextAnsi_.data();
    info->szText[0] = 0;
    info->hinst = nullptr;
}

void Shell::setToolTipTitle(HWND hwnd, const std::string* text, int icon) {
    std::string* title;
    bool* set;
    int* lastIcon;
    // Each tip window keeps its own cached title, set flag and icon; a window that is neither of
    // the two is ignored.
    if (hwnd && hwnd == toolTipWindow) {
        title = &toolTitle, set = &toolTitleSet, lastIcon = &toolIcon;
    } else if (hwnd && hwnd == balloonTipWindow) {
        title = &balloonTitle, set = &balloonTitleSet, lastIcon = &balloonIcon;
    } else {
        return;
    }
    // A null text matches only a window with no title set, and a text matches only an equal set
    // title. For example, setting "Info" with icon 1 twice sends TTM_SETTITLEW once.
    const bool same = text ? (*set && *title == *text) : !*set;
    if (same && icon == *lastIcon) return;
    *set = text != nullptr;
    *title = text ? *text : std::string();
    *lastIcon = icon;
    if (!text) {
        // A null title pointer clears the window's title.
        SendMessageW(hwnd, TTM_SETTITLEW, 0, 0);
        return;
    }
    const std::wstring wide = OS::toWidez(*text);
    SendMessageW(hwnd, TTM_SETTITLEW, static_cast<WPARAM>(icon), reinterpret_cast<LPARAM>(wide.c_str()));
}

void Shell::createToolTip(ToolTip* toolTip) {
    if (!toolTip) error(KIT::ERROR_ARGUMENT_NULL);
    // The first empty slot is reused. With slots [A, null, B, C], the new tip takes index 1 and
    // gets id 109. With all four slots full, the list grows to 8 and the tip takes index 4, so id
    // 112.
    size_t index = 0;
    while (index < toolTips.size() && toolTips[index]) ++index;
    if (index == toolTips.size()) toolTips.resize(toolTips.size() + 4);
    toolTips[index] = Ref<ToolTip>(toolTip);
    toolTip->id = static_cast<int>(index) + FIRST_TOOL_ID;
    // A TTF_TRACK tool is shown only through TTM_TRACKACTIVATE. It is added to whichever window
    // the tip's hwndToolTip returns.
    TOOLINFOW ti = toolInfo(handle, static_cast<UINT_PTR>(toolTip->id), TTF_TRACK);
    ti.lpszText = TEXT_CALLBACK;
    SendMessageW(toolTip->hwndToolTip(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void Shell::destroyToolTip(ToolTip* toolTip) {
    // An id below 108, such as the -1 an earlier destroy leaves, means the tip is not registered,
    // so a second call does nothing.
    if (toolTips.empty() || toolTip->id < FIRST_TOOL_ID) return;
    const size_t index = static_cast<size_t>(toolTip->id - FIRST_TOOL_ID);
    TOOLINFOW ti = toolInfo(handle, static_cast<UINT_PTR>(toolTip->id));
    // The tool lives in the window it was added to. A tip still up (its
    // release leaves one that does not hide itself) goes down with it, and
    // its id stops being the window's tracked one: the next tip given the id
    // starts hidden.
    for (HWND tip : {toolTipWindow, balloonTipWindow}) {
        if (!tip) continue;
        int& tracked = tip == toolTipWindow ? toolTrackId : balloonTrackId;
        if (tracked == toolTip->id) {
            tracked = -1;
            SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
            SendMessageW(tip, TTM_POP, 0, 0);
            KillTimer(tip, AUTO_HIDE_TIMER);
        }
        // The tool is deleted from both windows, since the shell does not record which window it
        // went to.
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    toolTip->id = -1;
    // The slot is emptied only while it still holds this tip.
    if (index < toolTips.size() && toolTips[index].get() == toolTip) toolTips[index] = nullptr;
}

ToolTip* Shell::findToolTip(int id) {
    // An id outside the registry gives null, and so does an empty slot.
    if (id < FIRST_TOOL_ID || static_cast<size_t>(id - FIRST_TOOL_ID) >= toolTips.size()) return nullptr;
    return toolTips[static_cast<size_t>(id - FIRST_TOOL_ID)].get();
}

void Shell::setTrackedToolTip(HWND hwnd, int id) {
    if (hwnd && hwnd == toolTipWindow)
        toolTrackId = id;
    else if (hwnd && hwnd == balloonTipWindow)
        balloonTrackId = id;
}

ToolTip* Shell::getCurrentToolTipOf(HWND hwnd) {
    if (!hwnd) return nullptr;
    TOOLINFOW ti = toolInfo(nullptr, 0);
    // The first message, with no buffer, only asks whether a tool is current; the second fills ti.
    if (SendMessageW(hwnd, TTM_GETCURRENTTOOLW, 0, 0) != 0 &&
        SendMessageW(hwnd, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0) {
        // A control's tool is keyed by a window handle, not by a ToolTip id, so it has no ToolTip.
        if (ti.uFlags & TTF_IDISHWND) return nullptr;
        return findToolTip(static_cast<int>(ti.uId));
    }
    // No current tool reported: the tracking tip, while its window shows.
    const int tracked = hwnd == toolTipWindow ? toolTrackId : hwnd == balloonTipWindow ? balloonTrackId : -1;
    return tracked != -1 && IsWindowVisible(hwnd) ? findToolTip(tracked) : nullptr;
}

ToolTip* Shell::getCurrentToolTip() {
    if (ToolTip* tip = getCurrentToolTipOf(toolTipWindow)) return tip;
    return getCurrentToolTipOf(balloonTipWindow);
}

void Shell::fixToolTip() {
    // The re-add happens only with comctl32 6 or later, and only once the standard tip window
    // exists.
    if (OS::COMCTL32_MAJOR < 6 || !toolTipWindow) return;
    TOOLINFOW ti = toolInfo(nullptr, 0);
    if (SendMessageW(toolTipWindow, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) == 0) return;
    // Only a control's tool is re-added. Deleting and then adding the same TOOLINFOW registers it
    // again under the same window and id.
    if (!(ti.uFlags & TTF_IDISHWND)) return;
    SendMessageW(toolTipWindow, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(toolTipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

LRESULT Shell::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Once the shell's handle is gone, messages are answered with 0 and the tip class's procedure
    // is not called.
    if (!handle) return 0;
    if (!isTipWindow(hwnd)) return Decorations::windowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_TIMER:
        if (wParam == AUTO_HIDE_TIMER) {
            ToolTip* tip = getCurrentToolTipOf(hwnd);
            // The auto-hide timer hides the current tip only when that tip allows auto-hide.
            if (tip && tip->getAutoHide()) tip->setVisible(false);
        }
        break;
    case WM_LBUTTONDOWN:
        if (ToolTip* tip = getCurrentToolTipOf(hwnd)) {
            const auto alive = keepAlive(tip);  // hiding sends messages whose handlers may dispose the tip
            tip->setVisible(false);
            // Selection is posted only if the tip survived being hidden.
            if (!tip->isDisposed()) tip->postEvent(KIT::Selection);
        }
        break;
    default: break;
    }
    // Both the timer and the click still reach the tip class's own procedure after being handled
    // here.
    return callWindowProc(hwnd, msg, wParam, lParam);
}

Result Shell::onMove(WPARAM wParam, LPARAM lParam) {
    Result r = Decorations::onMove(wParam, lParam);
    // A result from the base class, or a shell disposed while moving, ends the handling here;
    // otherwise the tip is hidden and no result of the shell's own is returned.
    if (r || isDisposed()) return r;
    if (ToolTip* tip = getCurrentToolTip()) tip->setVisible(false);
    return std::nullopt;
}

void Shell::registerControl() {
    Decorations::registerControl();
    // Tip windows are registered along with the shell, so their messages keep reaching windowProc.
    for (HWND tip : {toolTipWindow, balloonTipWindow})
        if (tip) display->addControl(tip, this);
}

void Shell::deregister() {
    Decorations::deregister();
    if (!display) return;
    for (HWND tip : {toolTipWindow, balloonTipWindow})
        if (tip) display->removeControl(tip);
}

void Shell::subclass() {
    Decorations::subclass();
    // A null toolTipProc means no tip window was ever made, so there is nothing to redirect.
    if (!toolTipProc) return;
    for (HWND tip : {toolTipWindow, balloonTipWindow})
        if (tip) SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Display::getWindowProc()));
}

void Shell::unsubclass() {
    Decorations::unsubclass();
    if (!toolTipProc) return;
    // The tip class's own procedure is put back, reversing createTipWindow's redirection.
    for (HWND tip : {toolTipWindow, balloonTipWindow})
        if (tip) SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(toolTipProc));
}

void Shell::releaseToolTips() {
    // Any text a tip was given to read goes with the shell's release.
    tipTextWide_.clear();
    tipTextAnsi_.clear();
    // Held first: releasing a tip unregisters it from the list.
    std::vector<Ref<ToolTip>> tips;
    for (const auto& tip : toolTips)
        if (tip) tips.push_back(tip);
    for (auto& tip : tips)
        if (!tip->isDisposed()) tip->release(false);
    // The list is cleared after the tips are released, because releasing a tip empties its own
    // slot.
    toolTips.clear();
}

}  // namespace kit::widgets
