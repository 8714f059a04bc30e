/*
 * Manages the tips of header items through tooltip control messages. A tool is named by the header
 * window and an id, both filled by toolInfo, and covers the item's rectangle from HDM_GETITEMRECT;
 * its text is LPSTR_TEXTCALLBACKW, so the tip asks the control for it each time it shows. Create,
 * add, move and remove each send one message.
 */
#include "kit/widgets/HeaderToolTips.h"

#include "kit/KIT.h"
#include "kit/internal/win32/Messages.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include <commctrl.h>

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
bool itemRect(HWND header, int index, RECT* rect) {
    // False for a null header and when the header gives no rectangle for the index.
    return header &&
           SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)) != 0;
}

TTTOOLINFOW toolInfo(HWND header, int id) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = header;
    info.uId = static_cast<UINT_PTR>(id);
    return info;
}
}  // namespace

HWND createHeaderToolTipWindow(Control* owner) {
    DWORD exStyle = 0;
    // Right-to-left layout only for a right-to-left owner, and only from system version 4.10 on.
    if (OS::WIN32_VERSION >= OS::makeVersion(4, 10) && (owner->getStyle() & KIT::RIGHT_TO_LEFT)) {
        exStyle |= WS_EX_LAYOUTRTL;
    }
    HWND tips = CreateWindowExW(exStyle, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                owner->getHandle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tips) owner->error(KIT::ERROR_NO_MORE_HANDLES);
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, internal::win32::messages::TIP_WIDTH_UNLIMITED);
    return tips;
}

int addHeaderTool(Control* owner, HWND tips, HWND header, int index) {
    RECT rect{};
    if (!itemRect(header, index, &rect)) return 0;
    // Pre-increment, so the first id is 1 and 0 is left to mean no tool; an id is used up even
    // when the add then fails and 0 comes back.
    const int id = ++owner->getDisplay()->nextToolTipId;
    TTTOOLINFOW info = toolInfo(header, id);
    // TTF_SUBCLASS lets the tip watch the header's mouse messages itself.
    info.uFlags = TTF_SUBCLASS;
    info.rect = rect;
    info.lpszText = LPSTR_TEXTCALLBACKW;
    return SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) ? id : 0;
}

void moveHeaderTool(HWND tips, HWND header, int id, int index) {
    RECT rect{};
    // The tool stays where it was when the item has no rectangle.
    if (!itemRect(header, index, &rect)) return;
    TTTOOLINFOW info = toolInfo(header, id);
    info.rect = rect;
    SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void removeHeaderTool(HWND tips, HWND header, int id) {
    TTTOOLINFOW info = toolInfo(header, id);
    SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace kit::widgets
