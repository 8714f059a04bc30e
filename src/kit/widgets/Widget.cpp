/*
 * Carries the machinery shared by every widget. It covers the one-time common-control start-up,
 * the thread and disposal checks, a listener front end over an EventTable made on first use, and
 * sendOrPostEvent. That function fills each event and either sends it at once or posts it to the
 * display. It also covers plain and keyed data and the staged release that dispose starts.
 * Failures thrown by listeners during native calls are parked by NativeGuard and rethrown once the
 * call returns, which dispose and setWindowPos both do.
 */
#include "kit/widgets/Widget.h"

#include <cstdio>
#include <mutex>

#include "kit/KIT.h"
#include "kit/events/DisposeListener.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/utils.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/EventTable.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/TypedListener.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
// File-local, so the start-up below runs at most once per process across all widget classes.
std::once_flag commonControlsOnce;
}

void Widget::initStatics() {
    // call_once gives the double-checked flag under a lock, and leaves the
    // flag clear when a step throws so the next constructor tries again.
    std::call_once(commonControlsOnce, [] {
        // The versions are read by the binding's start-up; a program that
        // did not run it yet gets it here (later calls do nothing).
        OS::initialize();
        // An older comctl32 only prints a warning; start-up continues and still initialises the
        // controls.
        if (OS::COMCTL32_VERSION < OS::makeVersion(5, 80)) {
            std::printf("***WARNING: KIT requires comctl32.dll version %d.%d or greater\n", 5, 80);
            std::printf("***WARNING: Detected: %d.%d\n", OS::COMCTL32_MAJOR, OS::COMCTL32_MINOR);
            std::fflush(stdout);
        }
        InitCommonControls();
    });
}

void Widget::rethrowPending() { kithelper::NativeGuard::rethrowPending(); }

// display stays null, so checkWidget and getDisplay raise ERROR_WIDGET_DISPOSED until the subclass
// sets display.
Widget::Widget() { initStatics(); }

Widget::Widget(Widget* parent, int style) {
    // checkSubclass runs before checkParent, so a refused subclass is reported even when the
    // parent is also bad.
    initStatics();
    checkSubclass();
    checkParent(parent);
    this->style = style;
    // Read only after checkParent has passed: a null parent has already raised an error instead of
    // being dereferenced here.
    display = parent->display;
}

Widget::~Widget() = default;

// ---- Checks -------------------------------------------------------------------

void Widget::error(ErrorCode code, std::source_location where) const { KIT::error(code, where); }

void Widget::checkWidget(std::source_location where) const {
    // display is tested first because the next check dereferences it. error never returns, so a
    // null display cannot reach isValidThread.
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED, where);
    if (!display->isValidThread()) error(KIT::ERROR_INVALID_THREAD_ACCESS, where);
    if (state & DISPOSED) error(KIT::ERROR_WIDGET_DISPOSED, where);
}

void Widget::checkParent(Widget* parent) {
    if (!parent) error(KIT::ERROR_ARGUMENT_NULL);
    // isDisposed is asked before parent->checkWidget, so a disposed parent reports
    // ERROR_ARGUMENT_NOT_VALID rather than ERROR_WIDGET_DISPOSED.
    if (parent->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    parent->checkWidget();
    parent->checkOpened();
}

void Widget::checkSubclass(std::source_location where) {
    if (!isValidSubclass()) error(KIT::ERROR_SUBCLASSING_NOT_ALLOWED, where);
}

// This goes through getDisplay, so on a released widget it raises ERROR_WIDGET_DISPOSED instead of
// returning false.
bool Widget::isValidThread() const { return getDisplay()->isValidThread(); }

Display* Widget::getDisplay() const {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    return display;
}

int Widget::getStyle() const {
    checkWidget();
    return style;
}

// ---- Listeners ------------------------------------------------------------------

void Widget::addListenerInternal(EventType type, Listener* listener) {
    // The table is made on the first hook; a widget nobody listens to has none, and
    // sendOrPostEvent relies on that to skip all work.
    if (!eventTable) eventTable = make<EventTable>();
    eventTable->hook(type, listener);
}

// The public entry checks thread, disposal and null; addListenerInternal skips those checks.
void Widget::addListener(EventType type, Listener* listener) {
    checkWidget();
    if (!listener) error(KIT::ERROR_ARGUMENT_NULL);
    addListenerInternal(type, listener);
}

void Widget::addTypedListeners(internal::KITEventListener* listener, std::initializer_list<EventType> types) {
    checkWidget();
    if (!listener) error(KIT::ERROR_ARGUMENT_NULL);
    // One wrapper serves every type in `types`. The local Ref ends at return, and the wrapper
    // lives on through the hooks in the table. With an empty list, the wrapper is made and
    // dropped.
    auto typed = make<TypedListener>(listener);
    for (EventType type : types) addListener(type, typed.get());
}

void Widget::removeTypedListeners(internal::KITEventListener* listener, std::initializer_list<EventType> types) {
    checkWidget();
    if (!listener) error(KIT::ERROR_ARGUMENT_NULL);
    // Without a table nothing was ever hooked, so there is nothing to unhook and no error.
    if (!eventTable) return;
    for (EventType type : types) eventTable->unhookTyped(type, listener);
}

void Widget::addDisposeListener(events::DisposeListener* listener) { addTypedListeners(listener, {KIT::Dispose}); }

void Widget::removeListener(EventType type, Listener* listener) {
    checkWidget();
    if (!listener) error(KIT::ERROR_ARGUMENT_NULL);
    if (!eventTable) return;
    eventTable->unhook(type, listener);
}

void Widget::removeTypedListener(EventType type, internal::KITEventListener* listener) {
    removeTypedListeners(listener, {type});
}

void Widget::removeDisposeListener(events::DisposeListener* listener) {
    removeTypedListeners(listener, {KIT::Dispose});
}

std::vector<Listener*> Widget::getListeners(EventType type) const {
    checkWidget();
    // No table yields an empty vector rather than an error.
    if (!eventTable) return {};
    return eventTable->getListeners(type);
}

// No checks here, so internal code can ask on a released widget: releaseWidget nulls eventTable,
// which makes this false.
bool Widget::hooks(EventType type) const { return eventTable && eventTable->hooks(type); }

bool Widget::isListening(EventType type) const {
    checkWidget();
    return hooks(type);
}

// A released widget has a null display and so filters nothing.
bool Widget::filters(EventType type) const { return display && display->filters(type); }

// ---- Events -----------------------------------------------------------------------

void Widget::sendOrPostEvent(EventType type, Ref<Event> event, bool send) {
    // Nothing listens: no event object is made at all.
    if (!eventTable && !filters(type)) return;
    // A caller's event is reused, but type, display and widget are always overwritten.
    if (!event) event = make<Event>();
    event->type = type;
    event->display = display;
    event->widget = this;
    // A nonzero time set by the caller is kept; zero takes the display's last event time.
    if (event->time == 0 && display) event->time = display->getLastEventTime();
    if (send) {
        sendEvent(event.get());
    } else if (display) {
        display->postEvent(std::move(event));
    }
}

void Widget::sendEvent(Event* event) {
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
    Display* d = event->display.get();
    // A filter that returns true has consumed the event, and the widget's own listeners never see
    // it.
    if (d && d->filterEvent(event)) return;
    // Hold the table: a listener may dispose the widget, which drops it.
    Ref<EventTable> table = eventTable;
    if (table) table->sendEvent(event);
}

void Widget::notifyListeners(EventType type, Ref<Event> event) {
    checkWidget();
    // checkWidget guards only this application entry; the type is stored by sendOrPostEvent.
    if (!event) event = make<Event>();
    sendEventRecord(type, std::move(event));
}

bool Widget::sendFocusEvent(EventType type) {
    // The result is always true, whatever the listeners do.
    sendEventType(type);
    return true;
}

bool Widget::sendDragEvent(int button, int x, int y) {
    auto event = make<Event>();
    event->button = button;
    event->x = x;
    event->y = y;
    // setInputState fills the modifier and button state from the current input.
    // sendDragEventWithState takes a caller-given stateMask instead.
    setInputState(event.get(), KIT::DragDetect);
    postEventRecord(KIT::DragDetect, event);
    // A widget disposed by a listener answers false regardless of doit; otherwise the event's doit
    // is returned.
    if (isDisposed()) return false;
    return event->doit;
}

bool Widget::sendDragEventWithState(int button, int stateMask, int x, int y) {
    auto event = make<Event>();
    event->button = button;
    event->stateMask = stateMask;
    event->x = x;
    event->y = y;
    postEventRecord(KIT::DragDetect, event);
    if (isDisposed()) return false;
    return event->doit;
}

// ---- Data ---------------------------------------------------------------------------

Ref<Object> Widget::getData() const {
    checkWidget();
    return data;
}

void Widget::setData(Ref<Object> value) {
    checkWidget();
    data = std::move(value);
}

Ref<Object> Widget::getKeyedData(std::string_view key) const {
    checkWidget();
    // Linear search in insertion order; the first matching key wins.
    for (const auto& [k, v] : keyed_)
        if (k == key) return v;
    return nullptr;
}

void Widget::setKeyedData(std::string_view key, Ref<Object> value) {
    checkWidget();
    // it ends at end() when the key is absent.
    auto it = keyed_.begin();
    while (it != keyed_.end() && it->first != key) ++it;
    // A non-null value replaces an existing entry or appends a new one. A null value removes the
    // key, and removing an absent key does nothing.
    if (value) {
        if (it != keyed_.end())
            it->second = std::move(value);
        else
            keyed_.emplace_back(std::string(key), std::move(value));
        state |= HAS_KEYED_DATA;
    } else if (it != keyed_.end()) {
        keyed_.erase(it);
        // The flag is cleared only when the last key goes.
        if (keyed_.empty()) state &= ~HAS_KEYED_DATA;
    }
}

// ---- Disposal -------------------------------------------------------------------------

void Widget::dispose() {
    // A second dispose returns at once, before even the thread check.
    if (isDisposed()) return;
    if (!isValidThread()) error(KIT::ERROR_INVALID_THREAD_ACCESS);
    // destroy true marks this widget as the root of the disposal; descendants are released with
    // false.
    release(true);
    // The first Dispose listener failure, raised once everything is released.
    rethrowPending();
}

void Widget::release(bool destroy) {
    // The reference held here lasts until release returns, so state and members stay valid through
    // every step below.
    const auto alive = keepAlive(this);  // Dispose listeners or the control table may drop the last reference
    if (!(state & DISPOSE_EVENT_SENT)) {
        state |= DISPOSE_EVENT_SENT;
        // A Dispose listener that fails must not leave this widget, or the
        // ancestors being released with it, half released: its failure is
        // kept and raised when the release is over (by dispose, or by the
        // native call during which the window went).
        kithelper::NativeGuard::run([this] { sendEventType(KIT::Dispose); });
    }
    // Skipped when a listener already disposed this widget from inside its Dispose event.
    if (!(state & DISPOSED)) releaseChildren(destroy);
    if (!(state & RELEASED)) {
        state |= RELEASED;
        if (destroy) {
            releaseParent();
            releaseWidget();
            destroyWidget();
        } else {
            releaseWidget();
            releaseHandle();
        }
    }
}

void Widget::releaseWidget() {
    // sendEvent holds its own reference to the table, so a listener running when this happens
    // keeps it alive until dispatch ends.
    eventTable = nullptr;
    data = nullptr;
    keyed_.clear();
    state &= ~HAS_KEYED_DATA;
}

void Widget::releaseHandle() {
    state |= DISPOSED;
    display = nullptr;
}

// The base version only marks the widget disposed and drops its display.
void Widget::destroyWidget() { releaseHandle(); }

// ---- Names ------------------------------------------------------------------------------

std::string Widget::getName() const {
    std::string name = className();
    // Keeps the text after the last dot: "a.b.Button" gives "Button"; a name with no dot is
    // returned whole.
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string Widget::getNameText() const { return {}; }

std::string Widget::toString() const {
    std::string detail;
    // Disposal is tested before the thread, and getNameText is called only on a live widget on its
    // own thread.
    if (isDisposed())
        detail = "*Disposed*";
    else if (!display || !display->isValidThread())
        detail = "*Wrong Thread*";
    else
        detail = getNameText();
    return getName() + " {" + detail + "}";
}

// ---- Neutral hooks ---------------------------------------------------------------------------

LRESULT Widget::callWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
Widget* Widget::findItem(intptr_t) { return nullptr; }
Menu* Widget::getMenu() const { return nullptr; }
void Widget::mapEvent(HWND, Event* event) {
    // The base version only rejects a null event.
    if (!event) error(KIT::ERROR_ARGUMENT_NULL);
}

// ---- Platform utilities --------------------------------------------------------------------------

bool Widget::setWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // SetWindowPos returns nonzero on success, which becomes true here.
    bool ok = SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags) != 0;
    // Move and Resize listeners ran inside the call.
    kithelper::NativeGuard::rethrowPending();
    return ok;
}

HDWP Widget::deferWindowPos(HDWP hdwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // No pending listener failure is rethrown here, unlike in setWindowPos.
    return DeferWindowPos(hdwp, hwnd, insertAfter, x, y, cx, cy, flags);
}

bool Widget::dragDetect(HWND hwnd, int x, int y, bool, bool* detect, bool* consume) {
    // Both out parameters are optional; when given, consume becomes false and detect becomes true.
    if (consume) *consume = false;
    if (detect) *detect = true;
    POINT pt{x, y};
    // DragDetect expects screen coordinates, while x and y are relative to hwnd's client area.
    ClientToScreen(hwnd, &pt);
    return DragDetect(hwnd, pt) != 0;
}

bool Widget::showMenu(int x, int y) {
    auto event = make<Event>();
    event->x = x;
    event->y = y;
    // Sent at once, so doit, x and y already hold the listeners' answers when the call returns.
    sendEventRecord(KIT::MenuDetect, event);
    // A listener set doit false: the request counts as consumed and no menu opens.
    if (!event->doit) return true;
    // A MenuDetect listener that disposed the widget consumed the request.
    if (isDisposed()) return true;
    Menu* menu = getMenu();
    // With no usable menu, false tells the caller the request was not consumed.
    if (!menu || menu->isDisposed()) return false;
    // A listener may have moved the point the menu opens at.
    if (event->x != x || event->y != y) menu->setLocation(event->x, event->y);
    menu->setVisible(true);
    return true;
}

int Widget::checkBits(int style, int b0, int b1, int b2, int b3, int b4, int b5) {
    // Example: style 0 with b0 = LEFT_TO_RIGHT and b1 = RIGHT_TO_LEFT. No bit of the mask is set,
    // so LEFT_TO_RIGHT is added and returned. If both bits are set, LEFT_TO_RIGHT is kept and
    // RIGHT_TO_LEFT is cleared.
    int mask = b0 | b1 | b2 | b3 | b4 | b5;
    if ((style & mask) == 0) style |= b0;
    for (int b : {b0, b1, b2, b3, b4, b5})
        if (b != 0 && (style & b) != 0) return (style & ~mask) | b;
    return style;
}

void Widget::checkOrientation(Widget* parent) {
    style &= ~KIT::MIRRORED;
    constexpr int both = KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
    // The parent's direction is inherited only when the style names none.
    if ((style & both) == 0 && parent) style |= parent->style & both;
    // After this, exactly one of LEFT_TO_RIGHT and RIGHT_TO_LEFT is set.
    style = checkBits(style, KIT::LEFT_TO_RIGHT, KIT::RIGHT_TO_LEFT, 0, 0, 0, 0);
}

// Example: "&File && Edit" gives "File & Edit", or "File   Edit" when spaces is true.
std::string Widget::fixMnemonicSpaces(std::string_view text, bool spaces) const {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += spaces ? ' ' : '&';
            ++i;
        }
    }
    return out;
}

}  // namespace kit::widgets
