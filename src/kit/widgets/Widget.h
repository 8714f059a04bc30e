// The root of every user-interface object: controls, items, menus, carets,
// tray items and tool tips.
//
// A widget carries five things: its style bits, its state bits, the display
// it lives on, its event table and the application's data. It owns the
// thread and disposal checks every public operation starts with, the
// listener front end, the one path by which events are filled and emitted,
// keyed data and the three-step dispose protocol.
//
// Widgets are made in two phases (see Object.h): the constructor stores
// fields, the class's static create runs the virtual creation. The display
// (through its control table) and the parents keep widgets alive; the
// widget's own pointer to its display is non-owning, since the display
// outlives every widget made on it.
//
// Dispose protocol, run once for the widget being disposed (destroy true)
// and for each descendant (destroy false):
//   1. the Dispose event, at most once per widget, while it still works;
//   2. releaseChildren;
//   3. releaseParent, releaseWidget and destroyWidget (destroy true), or
//      releaseWidget and releaseHandle (destroy false: the native handle dies
//      with the ancestor's).
// Each step is guarded by a state bit, so a listener that disposes the widget
// from inside its Dispose event does not run anything twice.
#pragma once

#include <initializer_list>
#include <source_location>
#include <string>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Win32.h"
#include "kit/kithelper/Object.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/EventTable.h"

namespace kit::graphics {
class GC;
class GCData;
}  // namespace kit::graphics
namespace kit::events {
class DisposeListener;
}
namespace kit::internal {
class KITEventListener;
}

namespace kit::widgets {

class Display;
class EventTable;
class Listener;
class Menu;
class Widget;

// A handler's answer: none lets the default processing run.
using Result = std::optional<LRESULT>;
// A handler answer carrying `value`.
constexpr Result resultOf(LRESULT value) { return value; }

class Widget : public Object {
public:
    // State bits, one meaning per bit for every widget class.
    static constexpr int DISPOSED = 0x1;
    static constexpr int TOOLKIT_DRAWN = 0x2;
    static constexpr int HAS_KEYED_DATA = 0x4;
    static constexpr int DISABLED = 0x8;
    static constexpr int HIDDEN = 0x10;
    static constexpr int LAYOUT_REQUESTED = 0x20;
    static constexpr int SIZES_CHANGED = 0x40;
    static constexpr int CHILD_LAYOUT_REQUESTED = 0x80;
    static constexpr int SHOWS_THEME_BACKGROUND = 0x100;
    static constexpr int DRAWS_INHERITED_BACKGROUND = 0x200;
    static constexpr int INHERITS_BACKGROUND = 0x400;
    static constexpr int RELEASED = 0x800;
    static constexpr int DISPOSE_EVENT_SENT = 0x1000;
    static constexpr int WANTS_MOUSE_TRACKING = 0x2000;
    static constexpr int FOREIGN_WINDOW = 0x4000;
    static constexpr int DRAG_DETECT_ON = 0x8000;
    static constexpr int MOVE_PENDING = 0x10000;
    static constexpr int HOLD_MOVE = 0x20000;
    static constexpr int RESIZE_PENDING = 0x40000;
    static constexpr int HOLD_RESIZE = 0x80000;
    static constexpr int SWALLOW_UI_STATE = 0x100000;

    ~Widget() override;

    std::string toString() const override;

    // ---- Checks ------------------------------------------------------------
    // The raised error names the caller (`where`), not this check.
    virtual void checkWidget(std::source_location where = std::source_location::current()) const;
    virtual bool isValidThread() const;
    virtual bool isDisposed() const { return (state & DISPOSED) != 0; }
    // Any thread; error 24 once disposed.
    virtual Display* getDisplay() const;
    virtual int getStyle() const;

    // ---- Listeners -----------------------------------------------------------
    // A listener that is also an Object is kept alive by the widget's table.
    virtual void addListenerInternal(EventType type, Listener* listener);
    virtual void addListener(EventType type, Listener* listener);
    virtual void addDisposeListener(events::DisposeListener* listener);
    virtual void removeListener(EventType type, Listener* listener);
    virtual void removeTypedListener(EventType type, internal::KITEventListener* listener);
    virtual void removeDisposeListener(events::DisposeListener* listener);
    virtual std::vector<Listener*> getListeners(EventType type) const;
    virtual bool hooks(EventType type) const;
    virtual bool isListening(EventType type) const;
    virtual bool filters(EventType type) const;

    // ---- Events --------------------------------------------------------------
    // The single path by which a widget emits an event.
    virtual void sendOrPostEvent(EventType type, Ref<Event> event, bool send);
    void sendEventType(EventType type) { sendOrPostEvent(type, nullptr, true); }
    void sendEventRecord(EventType type, Ref<Event> event) { sendOrPostEvent(type, std::move(event), true); }
    void postEvent(EventType type) { sendOrPostEvent(type, nullptr, false); }
    void postEventRecord(EventType type, Ref<Event> event) { sendOrPostEvent(type, std::move(event), false); }
    // Delivers a filled event: the display's filters, then the event table.
    virtual void sendEvent(Event* event);
    // Application entry point; a null event becomes a new one.
    virtual void notifyListeners(EventType type, Ref<Event> event);
    virtual bool sendFocusEvent(EventType type);

    // ---- Data ------------------------------------------------------------------
    virtual Ref<Object> getData() const;
    virtual void setData(Ref<Object> value);
    virtual Ref<Object> getKeyedData(std::string_view key) const;
    virtual void setKeyedData(std::string_view key, Ref<Object> value);

    // ---- Disposal ----------------------------------------------------------------
    virtual void dispose();
    // The dispose protocol. Object::release (the reference count) stays
    // visible next to it; the two differ by their argument.
    using Object::release;
    virtual void release(bool destroy);

    // ---- Names -----------------------------------------------------------------
    // The short class name.
    virtual std::string getName() const;
    // The text shown between the braces of toString.
    virtual std::string getNameText() const;

    // ---- Neutral hooks, overridden by controls and items ------------------------
    virtual LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual Widget* findItem(intptr_t id);
    virtual Menu* getMenu() const;
    virtual void mapEvent(HWND hwnd, Event* event);

    // ---- Platform utilities ------------------------------------------------------
    virtual bool setWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    virtual HDWP deferWindowPos(HDWP hdwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    // Keeps exactly one bit of a group of mutually exclusive bits: the first
    // of b0..b5 present in style, or b0 when none is.
    [[nodiscard]] static int checkBits(int style, int b0, int b1, int b2, int b3, int b4, int b5);
    // Drops single '&'; "&&" becomes one '&', or one space with `spaces`.
    virtual std::string fixMnemonic(std::string_view text) const { return fixMnemonicSpaces(text, false); }
    virtual std::string fixMnemonicSpaces(std::string_view text, bool spaces) const;

    // Raises the toolkit error `code`; never returns.
    [[noreturn]] virtual void error(ErrorCode code, std::source_location where = std::source_location::current()) const;

    // The raw state word; read by subclasses, the display and tests.
    int getState() const { return state; }

    // ---- Key, mouse, focus and paint messages -------------------------------------
    // Each handler turns one message of `hwnd` into zero, one or two events
    // and answers a result, or null to let the default processing run. Key
    // and wheel events are sent at once and can veto the message; button,
    // move, hover and exit events are posted and delivered after it.
    virtual Result wmCaptureChanged(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmChar(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmContextMenu(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmIMEChar(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmKeyUp(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmKillFocus(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmLButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmLButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmMButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmMButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmMButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmMouseHover(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmMouseLeave(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmMouseWheel(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmNCPaint(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmPaint(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmPrint(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmRButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmRButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmRButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmSetFocus(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmSysChar(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmSysKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmSysKeyUp(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmXButtonDblClk(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmXButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
    virtual Result wmXButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam);

    // Fills key code and character from the display's key record; false
    // when there is nothing to report.
    virtual bool setKeyState(Event* event, EventType type, WPARAM wParam, LPARAM lParam);
    // True when nothing was sent; otherwise whether the message may go on.
    virtual bool sendKeyEvent(EventType type, int msg, WPARAM wParam, LPARAM lParam);
    virtual bool sendKeyEventRecord(EventType type, int msg, WPARAM wParam, LPARAM lParam, Event* event);
    virtual bool sendMouseEvent(EventType type, int button, HWND hwnd, int msg, WPARAM wParam, LPARAM lParam);
    virtual bool sendMouseEventDetailed(EventType type, int button, int count, int detail, bool send, HWND hwnd,
                                        int msg, WPARAM wParam, LPARAM lParam);
    // A graphics context on this widget's window for `data`; null here.
    virtual Ref<graphics::GC> createGC(Ref<graphics::GCData> data);

protected:
    // The add/remove pair behind every typed listener interface: one
    // TypedListener wraps `listener` and is hooked for each of `types`;
    // removing unhooks one registration per type.
    void addTypedListeners(internal::KITEventListener* listener, std::initializer_list<EventType> types);
    void removeTypedListeners(internal::KITEventListener* listener, std::initializer_list<EventType> types);

    // Zero fields, for subclasses that set display and style themselves.
    Widget();
    // Checks the parent (null: error 4; disposed: error 5; then its own checks)
    // and takes its display.
    Widget(Widget* parent, int style);

    // Releases the children `held` lists (a fresh list of references on each
    // call), pass after pass until one finds none alive: releasing one runs
    // Dispose listeners, which may dispose a sibling or make a new child.
    template <typename Held>
    static void releaseEvery(Held&& held) {
        for (bool released = true; released;) {
            released = false;
            for (const auto& child : held()) {
                if (!child || child->isDisposed()) continue;
                child->release(false);
                released = true;
            }
        }
    }

    virtual void checkOrientation(Widget* parent);
    virtual void checkOpened() {}
    virtual void checkParent(Widget* parent);
    // Raises ERROR_SUBCLASSING_NOT_ALLOWED when isValidSubclass says no; the
    // error names the caller (`where`). Overrides keep the same default.
    virtual void checkSubclass(std::source_location where = std::source_location::current());
    // True in Widget: applications may derive from any widget unless a class
    // says otherwise.
    virtual bool isValidSubclass() const { return true; }

    virtual void releaseChildren(bool destroy) {}
    virtual void releaseParent() {}
    virtual void releaseWidget();
    virtual void releaseHandle();
    virtual void destroyWidget();

    // Posts a DragDetect; false when the widget died or a listener vetoed.
    virtual bool sendDragEvent(int button, int x, int y);
    virtual bool sendDragEventWithState(int button, int stateMask, int x, int y);
    // Fills the modifier and button state of an input event, as it was
    // before the event itself.
    virtual bool setInputState(Event* event, EventType type);
    virtual bool dragDetect(HWND hwnd, int x, int y, bool filter, bool* detect, bool* consume);
    // Sends MenuDetect, then shows the widget's menu unless vetoed; true when
    // the request was consumed.
    virtual bool showMenu(int x, int y);

    // Throws what a listener threw inside the native call that just
    // returned (the window procedure parked it at the native boundary).
    static void rethrowPending();

    // One-time start-up of the common controls, run by every constructor.
    static void initStatics();
    // Sets or clears `bits` in another widget's state word (a control marks
    // its parent while its native window is made).
    static void markState(Widget* widget, int bits, bool on) {
        if (on)
            widget->state |= bits;
        else
            widget->state &= ~bits;
    }

    int style = 0;
    int state = 0;
    Display* display = nullptr;  // non-owning; null once released
    Ref<EventTable> eventTable;
    Ref<Object> data;

private:
    // The shared steps of the button messages.
    Result buttonDown(int button, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    Result buttonDoubleClick(int button, HWND hwnd, UINT downMsg, UINT msg, WPARAM wParam, LPARAM lParam);
    Result buttonUp(int button, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void captureAfterDown(HWND hwnd);

    // Keyed data, in the order the keys were first set. Kept apart from
    // `data` so the plain data never moves; HAS_KEYED_DATA tells whether any
    // key is set.
    std::vector<std::pair<std::string, Ref<Object>>> keyed_;
};

}  // namespace kit::widgets
