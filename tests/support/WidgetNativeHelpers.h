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

// The controls of the table (short names), whose own versions of the helpers
// below check the widget and their arguments first.
inline const std::set<std::string>& widgetControls() {
    // A function-local static, built on the first call and shared by every later one. Being a
    // std::set, it keeps the names sorted and drops any repeated one. Both createGC entries below
    // pass this whole set as their class list, so a control added here changes those two entries
    // as well.
    static const std::set<std::string> c = {"Button", "Canvas", "Composite",   "CoolBar", "Label",
                                            "Link",   "List",   "ProgressBar", "Sash",    "Shell",
                                            "Table",  "Text",   "ToolBar",     "Tree"};
    // The reference stays valid for the rest of the program, because the set it names is static.
    return c;
}

// Maps each call, spelled as "Class.method(parameter types)", to the excuse that says how it
// behaves on a disposed widget. Some entries add a third element: a list of short class names
// taken from the table's controls.
inline const Exceptions& widgetNativeHelpersOfDisposed() {
    // Static locals are initialized in the order they are declared, so the shared excuses exist
    // before the table that names them is built. Editing the text of one shared excuse changes
    // every entry that uses it; handle is shared by all the internal window accessors, from
    // Control.getHandle() to ToolTip.hwndToolTip().
    static const Excuse handle(Expect::works(), "an internal accessor of a window: a disposed widget has none, null");
    // For helpers that take an HWND, HDC or message record as an argument. They act on what they
    // are given, so a disposed widget does not change what they do.
    static const Excuse givenWindow(Expect::works(),
                                    "acts on the window or context it is given, never on the widget's own");
    // Its `why` text is also reused on its own, in the translateAccelerator and toolTipText
    // entries that carry their own class lists. Rewording it therefore changes those entries too,
    // not only the four translate entries that use the whole excuse.
    static const Excuse loop(Expect::works(),
                             "a step of the message loop: a disposed widget takes no message and answers false");
    // Shared by Control.applyBackgroundImage and Shell.setItemEnabled. Both are steps on the
    // widget's own window, so with no window they do nothing.
    static const Excuse nothing(Expect::works(), "an internal step on the widget's window: with none it does nothing");
    // Function-local static, filled once on the first call. Each entry is either a named shared
    // excuse or an inline brace list of an Expect, a reason and, where given, a list of classes.
    static const Exceptions e = {
        {"Control.getHandle()", handle},
        {"Control.topHandle()", handle},
        {"Control.borderHandle()", handle},
        {"Control.windowClass()",
         {Expect::works(),
          "the class name is fixed by the widget's kind, window or not",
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
        {"Widget.createGC(Ref<GCData>)",
         {Expect::works(), "an item has no context of its own: null", widgetControls()}},
        {"Widget.mapEvent(HWND, Event*)", givenWindow},
        {"Widget.setWindowPos(HWND, HWND, int, int, int, int, UINT)", givenWindow},
        {"Widget.deferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT)", givenWindow},
        {"Widget.sendKeyEventRecord(EventType, int, WPARAM, LPARAM, Event*)",
         {Expect::works(), "a disposed widget sends no event: the key goes on (the record's doit)", {"Shell"}}},
    };
    // The table is static, so the returned reference never dangles.
    return e;
}

// Null arguments the widgets' native helpers are not called with; these
// take the place of a layer's general excuse for the same call.
inline const Exceptions& widgetNativeHelpersNotGivenNull() {
    // Each key ends with the name of the parameter that is null, here lParam. These excuses are
    // built from a reason only, with no Expect. As the comment above says, they take the place of
    // a layer's general excuse for the same call. Both entries are right-button handlers whose
    // system behaviour waits on the real pointer or on the user.
    static const Exceptions e = {
        {"Control.onRButtonDown(WPARAM, LPARAM) lParam=null",
         Excuse("a right press on a table runs the list view's own tracking, which waits for the real button to be "
                "released whatever the point (the input tests press it with the real pointer); the other classes "
                "take it as the left press, which is called")},
        {"Control.onRButtonUp(WPARAM, LPARAM) lParam=null",
         Excuse("a right release on a text opens the edit control's own menu, which waits for the user whatever the "
                "point; the other classes take it as the left release, which is called")},
    };
    // Returns the static table built on the first call.
    return e;
}

// The widgets' native helpers given a null window, context or record: each
// is judged to refuse it or to do nothing, as the system does with the null.
inline const Exceptions& widgetNativeHelpersTakeNull() {
    // Shared by Control.windowProc, Widget.callWindowProc, TrayItem.messageProc and every wm*
    // handler given hwnd=null. All of them answer as the system does for a message sent to no
    // window.
    static const Excuse noWindow(Expect::works(),
                                 "a message for no window: the system answers it by default (0), nothing is done");
    // Used for each draw and fill helper whose hdc argument is null.
    static const Excuse noContext(Expect::works(), "no context: returns without drawing, as the system refuses it");
    // Used where the thing drawn from is null rather than the context: a null bitmap, hwnd or
    // control.
    static const Excuse nothingToDraw(Expect::works(), "nothing to draw from: returns without drawing");
    // Shared by printWidget, setToolTipText, setToolTipTitle, setWindowPos and deferWindowPos when
    // the window, or for deferWindowPos the hdwp, is null.
    static const Excuse systemRefuses(Expect::works(), "the system refuses the null window: nothing is done");
    // Only for the insertAfter parameter of setWindowPos and deferWindowPos. A null HWND there is
    // read as the top of the z-order, not as a missing window.
    static const Excuse zTop(Expect::works(), "null places the window at the top of the z-order");
    // Shared by sendMouseEvent and sendMouseEventDetailed given hwnd=null.
    static const Excuse mouseNoWindow(Expect::works(),
                                      "the event is sent at the point given; no window takes the capture");
    // Used only for Composite.toolTipText with hwndFrom=null. The text=null case of the same call
    // has its own entry, tied to ToolBar.
    static const Excuse notOwnTip(Expect::works(), "a tip that is not the widget's own: false");
    // One signature may appear several times, once for each parameter given null. For example,
    // drawImageBackground has separate entries for bitmap, hdc and hwnd, and each is judged on its
    // own.
    static const Exceptions e = {
        {"Composite.resizeChildrenDeferred(bool, vector<WINDOWPOS>*) positions=null",
         {Expect::works(), "no positions: nothing to move, true"}},
        {"Composite.resizeEmbeddedHandle(HWND, int, int) embedded=null",
         {Expect::works(), "no embedded window: nothing to resize"}},
        {"Composite.toolTipText(UINT, HWND, UINT_PTR, string*) hwndFrom=null", notOwnTip},
        {"Composite.toolTipText(UINT, HWND, UINT_PTR, string*) text=null",
         {Expect::works(),
          "a tip that is not the widget's own is answered false before the text is written",
          {"ToolBar"}}},
        {"Control.applyBackgroundImage(HBITMAP) bitmap=null",
         {Expect::works(), "null is no image: the control is only redrawn"}},
        {"Control.drawBackground(HDC) hdc=null", noContext},
        {"Control.drawBackgroundPixel(HDC, const RECT&, OptionalPixel) hdc=null", noContext},
        {"Control.drawBackgroundRect(HDC, const RECT&) hdc=null", noContext},
        {"Control.drawImageBackground(HDC, HWND, HBITMAP, const RECT&) bitmap=null", nothingToDraw},
        {"Control.drawImageBackground(HDC, HWND, HBITMAP, const RECT&) hdc=null", noContext},
        {"Control.drawImageBackground(HDC, HWND, HBITMAP, const RECT&) hwnd=null", nothingToDraw},
        {"Control.drawThemeBackground(HDC, HWND, const RECT&) hdc=null", noContext},
        {"Control.drawThemeBackground(HDC, HWND, const RECT&) hwnd=null", nothingToDraw},
        {"Control.fillBackground(HDC, int, const RECT&) hdc=null", noContext},
        {"Control.fillImageBackground(HDC, Control*, const RECT&) control=null", nothingToDraw},
        {"Control.fillImageBackground(HDC, Control*, const RECT&) hdc=null", noContext},
        {"Control.fillThemeBackground(HDC, Control*, const RECT&) control=null", nothingToDraw},
        {"Control.fillThemeBackground(HDC, Control*, const RECT&) hdc=null", noContext},
        {"Control.ownsHandle(HWND) hwnd=null", {Expect::works(), "no window is the widget's: false"}},
        {"Control.printWidget(HWND, GC*) hwnd=null", systemRefuses},
        {"Control.windowProc(HWND, UINT, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Control.wmNotifyChild(NMHDR*, WPARAM, LPARAM) hdr=null",
         {Expect::works(), "a notification without its record is answered as one the widget does not handle"}},
        {"Decorations.findMenu(HMENU) hMenu=null", {Expect::works(), "no menu handle is the shell's: null"}},
        {"Shell.create(Display*, int) display=null", {Expect::works(), "null is the current thread's display"}},
        {"Shell.create(Shell*, int) parent=null", {Expect::works(), "a shell without a parent is a top-level shell"}},
        {"Shell.getCurrentToolTipOf(HWND) hwnd=null", {Expect::works(), "no window has a tip: null"}},
        {"Shell.isTipWindow(HWND) hwnd=null", {Expect::works(), "no window is a tip: false"}},
        {"Shell.setToolTipText(HWND, const string*) hwnd=null", systemRefuses},
        {"Shell.setToolTipText(HWND, const string*) text=null", {Expect::works(), "null clears the text"}},
        {"Shell.setToolTipTitle(HWND, const string*, int) hwnd=null", systemRefuses},
        {"Shell.setToolTipTitle(HWND, const string*, int) text=null", {Expect::works(), "null clears the title"}},
        {"Shell.setTrackedToolTip(HWND, int) hwnd=null", {Expect::works(), "no tip: none is tracked"}},
        {"Tray.create(Display*, int) display=null", {Expect::works(), "null is the current thread's display"}},
        {"TrayItem.messageProc(HWND, UINT, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.callWindowProc(HWND, UINT, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.createGC(Ref<GCData>) data=null",
         {Expect::works(), "an item has no context of its own: null", widgetControls()}},
        {"Widget.deferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT) hdwp=null", systemRefuses},
        {"Widget.deferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT) hwnd=null", systemRefuses},
        {"Widget.deferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT) insertAfter=null", zTop},
        {"Widget.mapEvent(HWND, Event*) hwnd=null",
         {Expect::works(), "the widget's own events need no mapping: the window is not read"}},
        {"Widget.sendMouseEvent(EventType, int, HWND, int, WPARAM, LPARAM) hwnd=null", mouseNoWindow},
        {"Widget.sendMouseEventDetailed(EventType, int, int, int, bool, HWND, int, WPARAM, LPARAM) hwnd=null",
         mouseNoWindow},
        {"Widget.setWindowPos(HWND, HWND, int, int, int, int, UINT) hwnd=null", systemRefuses},
        {"Widget.setWindowPos(HWND, HWND, int, int, int, int, UINT) insertAfter=null", zTop},
        {"Widget.wmCaptureChanged(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmChar(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmContextMenu(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmIMEChar(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmKeyDown(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmKeyUp(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmKillFocus(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmLButtonDblClk(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmLButtonDown(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmLButtonUp(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmMButtonDblClk(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmMButtonDown(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmMButtonUp(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmMouseHover(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmMouseLeave(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmMouseMove(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmMouseWheel(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmNCPaint(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmPaint(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmPrint(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmRButtonDblClk(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmRButtonDown(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmRButtonUp(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmSetFocus(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmSysChar(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmSysKeyDown(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmSysKeyUp(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmXButtonDblClk(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmXButtonDown(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
        {"Widget.wmXButtonUp(HWND, WPARAM, LPARAM) hwnd=null", noWindow},
    };
    // Returns the static table built on the first call.
    return e;
}

}  // namespace api_calls
