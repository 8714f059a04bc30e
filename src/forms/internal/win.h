// The forms library's wrappers of wide-character system calls: text arguments
// go in as zero-terminated UTF-16, text results come back as UTF-8; every other
// argument and result passes through. They throw nothing: a failure shows as
// the system's own result.
#pragma once

#include <windows.h>

#include <string>

#include "forms/internal/utf.h"

namespace forms::internal::utf {

// Zero-terminated wide form of a UTF-8 text, for direct use at a call.
std::wstring wide(std::string_view text);
std::string fromWide(const wchar_t* text);  // null gives an empty text

// How many of the first `n` units of `text` a cut after them keeps: one
// less when the cut would fall inside a surrogate pair.
size_t unitsBeforeCut(const wchar_t* text, size_t n);

// ANSI code page conversions.
std::string utf8ToAnsiz(const std::string& text);
std::string wideToAnsi(const wchar_t* text, int units);  // units count the terminating zero
std::string ansizToUtf8(const char* text);
std::string widezToUtf8(const wchar_t* text);

// A window class to register: the system record plus its name as text.
struct ClassRecord {
    WNDCLASSW wc{};
    std::string className;
};

// A font: the system record plus its face name as text.
struct FontRecord {
    LOGFONTW lf{};
    std::string faceName;
};

HWND createWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
std::string getWindowText(HWND w);
bool setWindowText(HWND w, const std::string& text);
std::string getSelectedText(HWND edit);
LRESULT sendMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT sendMessageText(HWND w, UINT msg, WPARAM wp, const std::string& text);
LRESULT callWindowProc(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT defWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT defDlgProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT defMdiChildProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT defFrameProc(HWND w, HWND client, UINT msg, WPARAM wp, LPARAM lp);
LRESULT dispatchMessage(const MSG* m);
bool isDialogMessage(HWND w, MSG* m);
bool setMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOW* info);
bool insertMenuItem(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOW* info);
ATOM registerClass(ClassRecord& record);
bool getClassInfo(HINSTANCE instance, const std::string& className, ClassRecord& record);
UINT registerClipboardFormat(const std::string& name);
std::string getClipboardFormatName(UINT format);
int drawTextEx(HDC dc, const std::string& text, RECT* rect, UINT format, DRAWTEXTPARAMS* params);

// Peeks with the character set that matches the message's window: wide for a
// Unicode window, narrow for an ANSI window or a thread message.
bool peekMessage(MSG* m, HWND w, UINT first, UINT last, UINT remove);
// Dispatches a message that peekMessage took, in the form it took it with: a
// narrow message dispatched as a wide one would have its characters
// converted a second time.
LRESULT dispatchPeeked(const MSG* m);

// A REG_SZ or REG_EXPAND_SZ value (unexpanded), or an empty text.
std::string regQueryString(HKEY key, const std::string& valueName, DWORD* type);

// The face name goes into the record's LOGFONTW, cut to at most 31 units
// (never inside a surrogate pair).
HFONT createFont(FontRecord& record);
int getFont(HFONT font, FontRecord& record);

}  // namespace forms::internal::utf
