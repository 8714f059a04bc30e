// The widgets' native helpers on a disposed widget: the steps the window
// procedure, the display's message loop and the widgets' own code call with
// a window, a drawing context or a message record. A disposed widget takes
// no message and has no window, so they answer as for a widget without one
// (null, false or nothing done) and raise nothing.
#pragma once

#include <set>
#include <string>

#include "support/DisposedCalls.h"

namespace api_calls {

inline const Exceptions& widgetNativeHelpersOfDisposed() {
    static const Excuse handle(Expect::works(), "an internal accessor of a window: a disposed widget has none, null");
    static const Excuse givenWindow(Expect::works(),
                                    "acts on the window or context it is given, never on the widget's own");
    static const Excuse loop(Expect::works(),
                             "a step of the message loop: a disposed widget takes no message and answers false");
    static const Excuse nothing(Expect::works(), "an internal step on the widget's window: with none it does nothing");
    // The controls, whose own versions check the widget first.
    static const std::set<std::string> controls = {"Button", "Canvas", "Composite", "CoolBar", "Label",
                                                   "Link",   "List",   "ProgressBar", "Sash", "Shell",
                                                   "Table",  "Text",   "ToolBar",   "Tree"};
    static const Exceptions e = {
        {"Control.getHandle()", handle},
        {"Control.topHandle()", handle},
        {"Control.borderHandle()", handle},
        {"Control.windowClass()", {Expect::works(), "the class name is fixed by the widget's kind, window or not",
                                   {"Canvas", "Composite", "Sash", "Shell"}}},
        {"Control.windowClassProc()",
         {Expect::works(), "the class procedure is fixed by the widget's kind", {"Canvas", "Composite"}}},
        {"Control.findBrush(intptr_t, int)", {Expect::works(), "a disposed control has no parent: no brush, null"}},
        {"Control.ownsHandle(HWND)", {Expect::works(), "a disposed control owns no window: false"}},
        {"Control.printWidget(HWND, GC*)", givenWindow},
        {"Control.drawThemeBackground(HDC, HWND, const RECT&)", givenWindow},
        {"Control.applyBackgroundImage(HBITMAP)", nothing},
        {"Control.translateAccelerator(MSG*)", {Expect::works(), loop.why, {"Shell"}}},
        {"Control.translateMnemonic(MSG*)", loop},
        {"Control.translateTraversal(MSG*)", loop},
        {"Decorations.translateMenuAccelerator(MSG*)", loop},
        {"Decorations.translateMDIAccelerator(MSG*)", loop},
        {"Decorations.findMenu(HMENU)", {Expect::works(), "a disposed shell has no menus: null"}},
        {"Composite.resizeEmbeddedHandle(HWND, int, int)", givenWindow},
        {"Composite.resizeChildrenDeferred(bool, vector<WINDOWPOS>*)", givenWindow},
        {"Composite.toolTipText(UINT, HWND, UINT_PTR, string*)",
         {Expect::works(), loop.why, {"Canvas", "Composite", "CoolBar", "Shell", "Table", "Tree"}}},
        {"Scrollable.scrolledHandle()", handle},
        {"ScrollBar.hwndScrollBar()", handle},
        {"ScrollBar.readScrollInfo(UINT)", {Expect::works(), "without a window the system answers empty values"}},
        {"Menu.getHandle()", handle},
        {"MenuItem.fillAccel(ACCEL*)", {Expect::works(), "a disposed item has no accelerator: false"}},
        {"Shell.hwndMDIClient()", handle},
        {"Shell.setItemEnabled(UINT, bool)", nothing},
        {"Shell.isTipWindow(HWND)", {Expect::works(), "a disposed shell has no tips: false"}},
        {"Shell.getCurrentToolTipOf(HWND)", {Expect::works(), "a disposed shell has no tips: null"}},
        {"Shell.setTrackedToolTip(HWND, int)", givenWindow},
        {"Shell.setToolTipTitle(HWND, const string*, int)", givenWindow},
        {"Shell.setToolTipTextAnsi(NMTTDISPINFOA*, string_view)", givenWindow},
        {"Shell.setToolTipTextWide(NMTTDISPINFOW*, wstring_view)", givenWindow},
        {"Table.getHeaderHandle()", handle},
        {"Table.getHeaderToolTipHandle()", handle},
        {"Tree.getAnchorHandle()", handle},
        {"Tree.getHeaderHandle()", handle},
        {"Tree.getHeaderToolTipHandle()", handle},
        {"Tree.getItemToolTipHandle()", handle},
        {"TreeItem.getHandle()", handle},
        {"ToolTip.hwndToolTip()", handle},
        {"Widget.createGC(Ref<GCData>)", {Expect::works(), "an item has no context of its own: null", controls}},
        {"Widget.mapEvent(HWND, Event*)", givenWindow},
        {"Widget.setWindowPos(HWND, HWND, int, int, int, int, UINT)", givenWindow},
        {"Widget.deferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT)", givenWindow},
        {"Widget.sendKeyEventRecord(EventType, int, WPARAM, LPARAM, Event*)",
         {Expect::works(), "a disposed widget sends no event: the key goes on (the record's doit)", {"Shell"}}},
    };
    return e;
}

// Null arguments the widgets' native helpers are not called with; these
// take the place of a layer's general excuse for the same call.
inline const Exceptions& widgetNativeHelpersNotGivenNull() {
    static const Exceptions e = {
        {"Control.onRButtonDown(WPARAM, LPARAM) lParam=null",
         Excuse("a right press on a table runs the list view's own tracking, which waits for the real button to be "
                "released whatever the point (the input tests press it with the real pointer); the other classes "
                "take it as the left press, which is called")},
    };
    return e;
}

}  // namespace api_calls
