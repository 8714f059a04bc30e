/*
 * Runs one display per thread: the display keeps a registry of live displays, a table from window
 * handles to controls, and the hidden window, hooks and window classes that bring native messages
 * back to those controls. Every window procedure and hook finds its display through a per-thread
 * TLS slot and never takes the class monitor, while registry and synchronizer changes from other
 * threads go through that monitor. A call to readAndDispatch draws menu bars, runs pop-ups,
 * filters and dispatches one message, and then delivers deferred events; when there is no message
 * it runs asynchronous runnables. Key messages of an embedded foreign window are copied to the
 * heap by a hook on the foreign thread, posted to the hidden window, and posted back when no
 * control consumes them. Disposal sends Dispose, disposes the shells and tray, drains the queue,
 * runs the dispose runnables and then releases every native resource.
 */
#include "kit/graphics/Cursor.h"
#include "kit/widgets/ImageList.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Tray.h"
#include "kit/widgets/Monitor.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <utility>

#include <ole2.h>

#include "kit/KIT.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Keys.h"
#include "kit/internal/win32/Messages.h"
#include "kit/internal/win32/OS.h"
#include "kit/graphics/GCData.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/utils.h"
#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using internal::win32::OS;
using internal::win32::UniqueKey;
namespace messages = internal::win32::messages;
using kithelper::NativeGuard;
using kithelper::Runnable;
using kithelper::Thread;

namespace {

// The display of this thread, for the window procedures and hooks: they run
// for every message and must not take the class monitor to find it. A system
// TLS slot rather than a C++ thread_local: under the mingw-w64 runtime a
// second emulated thread_local next to one with a destructor can crash the
// thread when it ends.
DWORD displaySlot() {
    // The slot is allocated once per process, on first use; every thread shares the index but
    // holds its own value in it, which is null until setThreadDisplay is called on that thread.
    static const DWORD slot = TlsAlloc();
    return slot;
}
Display* threadDisplay() { return static_cast<Display*>(TlsGetValue(displaySlot())); }
void setThreadDisplay(Display* display) { TlsSetValue(displaySlot(), display); }

// The display that installed the keyboard hook of an embedded window of
// another thread (that thread has no display of its own).
std::atomic<Display*> embeddingDisplay{nullptr};

// Statics of the display class, guarded by the device class monitor.
struct Registry {
    // registerDisplay fills the first null entry and otherwise grows the vector by four, so the
    // size counts slots rather than displays.
    std::vector<Ref<Display>> displays;  // live displays; a free entry is null
    // Set by create() when no default exists yet, and cleared by destroy() when this display is
    // the default.
    Ref<Display> defaultDisplay;
    // Only ever incremented, so each display's window class names carry a number that no earlier
    // display used.
    int windowClassCount = 0;
};
Registry& registry() {
    static Registry r;
    return r;
}

struct Statics {
    // Names the window property in which addControl stores a control's slot index plus one.
    ATOM objectIndexAtom = 0;
    STARTUPINFOW startupInfo{};
    // Cleared by the first readAndDispatch on any display and by forgetStartupInfo; StartupInfo
    // then answers null.
    bool startupInfoValid = false;
};
Statics& statics() {
    static Statics s;
    return s;
}

// What Device::findDevice runs: the calling thread's display, else the default.
class DeviceFinder : public Runnable {
public:
    // The current thread's display wins; getDefault makes a display when none exists, so this
    // always sets some device.
    void run() override {
        Ref<Display> d = Display::getCurrent();
        if (!d) d = Display::getDefault();
        graphics::Device::setCurrentDevice(d);
    }
};

using internal::win32::keys::isModifierOrLock;

// A key message copied to the heap so that it can travel in a posted
// message's lParam (the hook's copy outlives the hook call). Whoever holds the
// OwnedMsg frees it; a successful post hands it to the receiver, which takes
// it back with takePosted.
using OwnedMsg = std::unique_ptr<MSG>;

// The copies in flight. Any program can find the hidden window and send it
// the private key message, so the receivers take back only a copy made here,
// and each once; any other lParam is ignored. The hook posts on the foreign
// window's thread, hence the lock.
std::mutex& keyCopiesLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_set<const MSG*>& keyCopiesInFlight() {
    static std::unordered_set<const MSG*> copies;
    return copies;
}

// Ownership rule: when the post fails the pointer is removed from the set and `copy` still owns
// the record and frees it, and when it succeeds the unique_ptr lets go and the receiver must adopt
// the record through takePosted.
bool postOwned(HWND hwnd, UINT msg, WPARAM wParam, OwnedMsg& copy) {
    {
        // Before the post: the receiver may run before PostMessageW returns.
        std::lock_guard<std::mutex> g(keyCopiesLock());
        keyCopiesInFlight().insert(copy.get());
    }
    if (!PostMessageW(hwnd, msg, wParam, reinterpret_cast<LPARAM>(copy.get()))) {
        std::lock_guard<std::mutex> g(keyCopiesLock());
        keyCopiesInFlight().erase(copy.get());
        return false;
    }
    (void)copy.release();
    return true;
}

// The copy posted as `lParam`, or null when it is not one of ours.
OwnedMsg takePosted(LPARAM lParam) {
    // The set's erase returns the number of entries removed, so a pointer is adopted only when
    // this code posted it and nobody took it yet; any other lParam is never dereferenced.
    auto* copy = reinterpret_cast<MSG*>(lParam);
    std::lock_guard<std::mutex> g(keyCopiesLock());
    if (!copy || keyCopiesInFlight().erase(copy) == 0) return nullptr;
    return OwnedMsg(copy);
}

// embeddedKey checks the keys that type these characters: when such a key is pressed with exactly
// the modifiers VkKeyScanW reports for it, and those modifiers are not empty, the press counts as
// an accent.
constexpr wchar_t kAccents[] = {L'~', L'`', L'\'', L'^', L'"'};

}  // namespace

// ---- Statics and registry -----------------------------------------------------------

void Display::initStatics() {
    // call_once makes concurrent first callers wait until the atom, the startup info and the
    // device finder are all in place, and runs the setup once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        Statics& s = statics();
        // An atom fits in 16 bits; the mask keeps only those bits for the ATOM type.
        s.objectIndexAtom = static_cast<ATOM>(GlobalAddAtomW(L"KIT_OBJECT_INDEX") & 0xFFFF);
        s.startupInfo.cb = sizeof(STARTUPINFOW);
        GetStartupInfoW(&s.startupInfo);
        s.startupInfoValid = true;
        graphics::Device::setDeviceFinder(make<DeviceFinder>());
    });
}

ATOM Display::ObjectIndexAtom() {
    initStatics();
    return statics().objectIndexAtom;
}

// Answers a pointer into the process-wide statics, or null once the first readAndDispatch or
// forgetStartupInfo has cleared the flag.
const STARTUPINFOW* Display::StartupInfo() {
    initStatics();
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    return statics().startupInfoValid ? &statics().startupInfo : nullptr;
}

void Display::forgetStartupInfo() {
    initStatics();
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    statics().startupInfoValid = false;
}

// The display is created without its synchronizer; the synchronizer is attached before
// createDevice so that any thread that can see the new display can already post runnables to it.
Ref<Display> Display::newDisplay(const graphics::DeviceData* data) {
    initStatics();
    Ref<Display> display(new Display());
    // Before registration: another thread may post to it at once.
    display->synchronizer_ = make<Synchronizer>(display.get());
    display->createDevice(data);
    return display;
}

// Clears the TLS slot only on the display's own thread, because TLS values of other threads cannot
// be reached from here.
Display::~Display() {
    // Only the display's own thread can see it in its slot.
    if (GetCurrentThreadId() == threadId && threadDisplay() == this) setThreadDisplay(nullptr);
}

// Walks every live display: with `multiple` false the first live one raises not-implemented, and
// with it true a display that already runs on `thread` raises invalid thread access.
void Display::checkDisplay(const Thread* thread, bool multiple, std::source_location where) {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    for (const auto& d : registry().displays) {
        if (!d) continue;
        if (!multiple) KIT::errorWithDetail(KIT::ERROR_NOT_IMPLEMENTED, nullptr, " [multiple displays]", where);
        if (d->thread_.get() == thread) KIT::error(KIT::ERROR_INVALID_THREAD_ACCESS, where);
    }
}

// Reuses the first null slot; when there is none the vector grows by four, for example from four
// full slots to eight, with the display in slot 4 and slots 5 to 7 left null for later displays.
void Display::registerDisplay(Display* display) {
    initStatics();
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    auto& list = registry().displays;
    for (auto& entry : list) {
        if (!entry) {
            entry = Ref<Display>(display);
            return;
        }
    }
    const size_t old = list.size();
    list.resize(old + 4);
    list[old] = Ref<Display>(display);
}

void Display::deregisterDisplay(Display* display) {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    // Dropping the registry's reference may destroy the display; keep it
    // alive until the lock is released.
    std::vector<Ref<Display>> dropped;
    for (auto& entry : registry().displays) {
        // Every entry that holds the display is nulled, so its slot can be reused by
        // registerDisplay; the references move into `dropped`, which is destroyed after the lock
        // guard because it is declared later.
        if (entry.get() == display) dropped.push_back(std::exchange(entry, nullptr));
    }
}

// Counts only the non-null slots of each reusable table; eventQueue_ and keys_ have no free slots,
// so their sizes are used as they are.
Display::Holdings Display::holdings() const {
    const auto used = [](const auto& slots) {
        return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s != nullptr; }));
    };
    Holdings h;
    h.controls = used(controlTable_);
    h.timers = used(timerList_);
    h.disposeRunnables = used(disposeList_);
    h.events = static_cast<int>(eventQueue_.size());
    h.popUps = used(popups_);
    h.menuBars = used(bars_);
    h.menuItems = used(items_);
    h.filters = filterTable_ ? filterTable_->size() : 0;
    h.listeners = eventTable_ ? eventTable_->size() : 0;
    h.dataKeys = static_cast<int>(keys_.size());
    return h;
}

// The number of slots, free ones included, not the number of live displays.
int Display::registrySlots() {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    return static_cast<int>(registry().displays.size());
}

Ref<Display> Display::findDisplay(const Thread* thread) {
    initStatics();
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    for (const auto& d : registry().displays) {
        // Compares Thread objects by identity, so a thread is found only through the object its
        // display recorded in create().
        if (d && d->thread_.get() == thread) return d;
    }
    return nullptr;
}

Ref<Display> Display::getCurrent() {
    initStatics();
    // By thread id: asking for the current display must not give every
    // foreign thread that asks a thread object of its own.
    const DWORD id = GetCurrentThreadId();
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    for (const auto& d : registry().displays) {
        if (d && d->threadId == id) return d;
    }
    return nullptr;
}

// create() sets the default when none exists; the monitor is recursive, so the display made here
// can take it again on this thread while it is being created.
Ref<Display> Display::getDefault() {
    initStatics();
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (!registry().defaultDisplay) newDisplay();
    return registry().defaultDisplay;
}

// Matches the window's class name against both classes of each display, which lets windows on a
// thread without a display (the embedding window) still reach the display that owns the class; a
// class name longer than the buffer is cut off and then matches nothing.
Display* Display::forWindowClass(HWND hwnd) {
    wchar_t name[64];
    const int n = GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    if (n <= 0) return nullptr;
    const std::wstring cls(name, static_cast<size_t>(n));
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    for (const auto& d : registry().displays) {
        if (d && (d->windowClass == cls || d->windowShadowClass == cls)) return d.get();
    }
    return nullptr;
}

// ---- Creation -----------------------------------------------------------------------

void Display::create(const graphics::DeviceData* data) {
    // Order matters: hasThis is read before getThis, which gives an unknown thread a Thread
    // object, so threadAdopted_ records whether this display caused that adoption and must end it
    // in releaseDisplay.
    checkSubclass();
    threadAdopted_ = !Thread::hasThis();
    thread_ = Thread::getThis();
    // Raises when this thread already has a display, before any native resource is made.
    checkDisplay(thread_.get(), true);
    threadId = GetCurrentThreadId();
    // The thread id is set before createDisplay so that init() and the window procedures it
    // triggers already pass checkDevice.
    createDisplay(data);
    registerDisplay(this);
    setThreadDisplay(this);
    // Under the class lock like every other reader and writer of the
    // default: displays may be made on several threads at once.
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (!registry().defaultDisplay) registry().defaultDisplay = Ref<Display>(this);
}

// Every class of every display uses windowProcCallback; RegisterClassW's result is not checked
// here.
void Display::registerClass(const std::wstring& name, UINT style) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = &windowProcCallback;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    RegisterClassW(&wc);
}

// Display number n registers classes such as KIT_Window0 and KIT_WindowShadow0 for n = 0; the
// shadow class differs only by CS_DROPSHADOW, which is added only on Windows 5.1 and later.
void Display::init() {
    Device::init();
    threadId = GetCurrentThreadId();
    int number;
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        number = registry().windowClassCount++;
    }
    windowClass = L"KIT_Window" + std::to_wstring(number);
    windowShadowClass = L"KIT_WindowShadow" + std::to_wstring(number);
    UINT style = CS_BYTEALIGNWINDOW | CS_DBLCLKS;
    registerClass(windowClass, style);
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 1)) style |= CS_DROPSHADOW;
    registerClass(windowShadowClass, style);

    // The hidden window is made with the ordinary window class and then subclassed, so from then
    // on its messages go to messageProc and never search the control table.
    hwndMessage = CreateWindowExW(0, windowClass.c_str(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (hwndMessage) SetWindowLongPtrW(hwndMessage, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&messageProcCallback));

    // Both hooks watch only this display's thread; the idle hook keeps asynchronous runnables
    // moving while a native modal loop owns the thread.
    filterHook_.reset(SetWindowsHookExW(WH_MSGFILTER, &msgFilterCallback, nullptr, threadId));
    idleHook_.reset(SetWindowsHookExW(WH_FOREGROUNDIDLE, &foregroundIdleCallback, nullptr, threadId));

    // The returned ids are per session and not constant, which is why messageProc compares
    // TaskbarCreatedMessage in its default branch.
    TaskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    RestoreCaretMessage = RegisterWindowMessageW(L"KIT_RESTORECARET");
    DragImageMessage = RegisterWindowMessageW(L"ShellGetDragImage");

    // Only a successful initialisation is paired with an uninitialisation.
    ole_ = internal::win32::OleInit::start();
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && OS::BufferedPaintInit) OS::BufferedPaintInit();

    // Builds the free list over the control table: indexTable_ holds the next free slot, -1 ends
    // the list and -2 marks a used slot, so a fresh table links 0 to 1 and so on up to GROW_SIZE -
    // 1, which links to -1.
    std::lock_guard<std::mutex> g(controlLock_);
    controlTable_.assign(GROW_SIZE, nullptr);
    indexTable_.resize(GROW_SIZE);
    for (int i = 0; i < GROW_SIZE - 1; i++) indexTable_[static_cast<size_t>(i)] = i + 1;
    indexTable_[GROW_SIZE - 1] = -1;
    freeSlot_ = 0;
}

// ---- Thread and checks ------------------------------------------------------------------

bool Display::isValidThread() const { return thread_ && GetCurrentThreadId() == threadId; }

// Under the class monitor because releaseDisplay nulls thread_ under it, and other threads may
// call this.
Ref<Thread> Display::getThread() const {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (isDisposed()) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
    return thread_;
}

// Order of checks: a released display (thread_ null) reports widget disposed, a foreign thread
// reports invalid thread access, and only then is the disposed state tested.
void Display::checkDevice(std::source_location where) const {
    if (!thread_) KIT::error(KIT::ERROR_WIDGET_DISPOSED, where);
    if (GetCurrentThreadId() != threadId) KIT::error(KIT::ERROR_INVALID_THREAD_ACCESS, where);
    if (isDisposed()) KIT::error(KIT::ERROR_DEVICE_DISPOSED, where);
}

void Display::error(ErrorCode code, std::source_location where) const { KIT::error(code, where); }

// ---- Data ---------------------------------------------------------------------------------

Ref<Object> Display::getData() const {
    checkDevice();
    return data_;
}

void Display::setData(Ref<Object> value) {
    checkDevice();
    data_ = std::move(value);
}

// The two reserved keys are not stored; each call answers a new Boolean built from the live flag,
// and every other key is looked up in keys_ and values_, two vectors kept index for index.
Ref<Object> Display::getKeyedData(std::string_view key) const {
    checkDevice();
    if (key == RUN_MESSAGES_IN_IDLE_KEY) return make<kithelper::Boolean>(runMessagesInIdle);
    if (key == RUN_MESSAGES_IN_MESSAGE_PROC_KEY) return make<kithelper::Boolean>(runMessagesInMessageProc);
    for (size_t i = 0; i < keys_.size(); i++) {
        if (keys_[i] == key) return values_[i];
    }
    return nullptr;
}

// For a reserved key anything but a Boolean holding true clears the flag, null included; for any
// other key null removes the entry, an existing key is replaced in place, and a new key is
// appended.
void Display::setKeyedData(std::string_view key, Ref<Object> value) {
    checkDevice();
    auto flag = [&] {
        auto* b = dynamic_cast<kithelper::Boolean*>(value.get());
        return b && b->value;
    };
    if (key == RUN_MESSAGES_IN_IDLE_KEY) {
        runMessagesInIdle = flag();
        return;
    }
    if (key == RUN_MESSAGES_IN_MESSAGE_PROC_KEY) {
        runMessagesInMessageProc = flag();
        return;
    }
    auto it = std::find(keys_.begin(), keys_.end(), key);
    // Computed before any erase; it equals keys_.size() when the key is absent, and then it is
    // used only on the branches that return early or append.
    const size_t i = static_cast<size_t>(it - keys_.begin());
    if (!value) {
        if (it == keys_.end()) return;
        keys_.erase(it);
        values_.erase(values_.begin() + static_cast<ptrdiff_t>(i));
        return;
    }
    if (it != keys_.end()) {
        values_[i] = std::move(value);
        return;
    }
    keys_.emplace_back(key);
    values_.push_back(std::move(value));
}

// ---- Closing and disposal -------------------------------------------------------------------

void Display::close() {
    // Any Close listener can veto by clearing doit; then the display stays alive.
    checkDevice();
    auto event = make<Event>();
    sendEvent(KIT::Close, event);
    if (event->doit) dispose();
}

// Queued in order; releaseDevice runs them after every shell has been disposed.
void Display::disposeExec(Ref<Runnable> runnable) {
    checkDevice();
    disposeList_.push_back(std::move(runnable));
}

void Display::dispose() {
    if (isDisposed()) return;
    checkDevice();
    // Held across Device::dispose so that deregisterDisplay, which may drop the last registry
    // reference, cannot destroy the object while this frame still uses it.
    const auto alive = keepAlive(this);  // deregistering drops the registry's reference, maybe the last
    Device::dispose();
    // A dispose runnable that failed stopped neither the others nor the
    // release: its failure comes out once the display is gone.
    if (std::exception_ptr failure = std::exchange(disposeFailure_, nullptr)) std::rethrow_exception(failure);
}

// Release order: listeners hear Dispose while every shell still exists, the shells and tray go
// next, pending messages and runnables are drained, and only then are the dispose runnables run
// and the native resources released.
void Display::releaseDevice() {
    sendEvent(KIT::Dispose, make<Event>());
    for (const Ref<Shell>& shell : getShells()) {
        if (!shell->isDisposed()) shell->dispose();
    }
    if (tray_ && !tray_->isDisposed()) tray_->dispose();
    tray_ = nullptr;
    // Loops until readAndDispatch finds neither a message nor an asynchronous runnable, so work
    // queued by the disposals above is done before the dispose runnables.
    while (readAndDispatch()) {
    }
    // Runnables added by a dispose runnable run too; each runs once, and the
    // first failure waits for the end of the release (dispose raises it).
    for (size_t i = 0; i < disposeList_.size(); i++) {
        Ref<Runnable> r = disposeList_[i];
        if (!r) continue;
        try {
            r->run();
        } catch (...) {
            if (!disposeFailure_) disposeFailure_ = std::current_exception();
        }
    }
    disposeList_.clear();
    // Other threads read the synchronizer under the class lock.
    Ref<Synchronizer> synchronizer;
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        synchronizer = std::exchange(synchronizer_, nullptr);
    }
    // Released outside the class monitor; synchronizer_ is already null, so asyncExec and syncExec
    // from other threads report a disposed device.
    if (synchronizer) synchronizer->releaseSynchronizer();
    releaseDisplay();
    Device::releaseDevice();
}

void Display::releaseDisplay() {
    // embeddedHwnd was created on the foreign thread in getMsgProc and only that thread can
    // destroy it, so it is asked to destroy itself through embeddedProc.
    if (embeddedHwnd) PostMessageW(embeddedHwnd, MSG_DESTROY, 0, 0);
    embeddedHwnd = nullptr;
    // The hooks are removed before the hidden window and classes go, so no hook call lands on a
    // half-released display.
    msgHook.reset();
    filterHook_.reset();
    idleHook_.reset();
    if (hwndMessage) DestroyWindow(hwndMessage);
    hwndMessage = nullptr;
    // Runs after the hidden window is destroyed, because a class cannot be unregistered while
    // windows of it exist.
    UnregisterClassW(windowClass.c_str(), GetModuleHandleW(nullptr));
    UnregisterClassW(windowShadowClass.c_str(), GetModuleHandleW(nullptr));
    if (systemFont) systemFont->dispose();
    systemFont = nullptr;
    hasLfSystemFont_ = false;
    releaseAppearance();
    ole_.reset();
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && OS::BufferedPaintUnInit) OS::BufferedPaintUnInit();

    // A thread the runtime did not start got its Thread object for this
    // display: it ends with the display, not with the process.
    if (std::exchange(threadAdopted_, false)) Thread::endAdoption(thread_.get());
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());  // getThread reads it from any thread
        thread_ = nullptr;
    }
    msg_ = MSG{};
    hookMsg_ = MSG{};
    modalDialog_ = nullptr;
    modalShells.clear();
    data_ = nullptr;
    keys_.clear();
    values_.clear();
    eventQueue_.clear();
    popups_.clear();
    bars_.clear();
    items_.clear();
    timerIds_.clear();
    timerList_.clear();
    {
        std::lock_guard<std::mutex> g(controlLock_);
        controlTable_.clear();
        indexTable_.clear();
        // With empty tables and no free slot, a later addControl grows the table from size zero.
        freeSlot_ = -1;
    }
    dispatched_.forget();
    lookedUp_.forget();
    absent_.forget();
    focusControl = nullptr;
    shownColumns_.reset();
    filterTable_ = nullptr;
    eventTable_ = nullptr;
    threadId = 0;
}

// Unhooks the display from every lookup point first, the default, the TLS slot and the embedding
// pointer, and removes it from the registry last.
void Display::destroy() {
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        if (registry().defaultDisplay.get() == this) {
            // The registry below still holds the display.
            registry().defaultDisplay = nullptr;
        }
    }
    if (threadDisplay() == this) setThreadDisplay(nullptr);
    Display* self = this;
    // Clears the embedding pointer only when it still names this display, so an embedding set by
    // another display is left alone.
    embeddingDisplay.compare_exchange_strong(self, nullptr);
    destroyDisplay();
    deregisterDisplay(this);
}

// ---- Control table ------------------------------------------------------------------------------

void Display::addControl(HWND handle, Control* control) {
    // A reused handle may still be cached as absent; forgetting it lets lookups find the new
    // control.
    if (!handle) return;
    absent_.forget(handle);
    std::lock_guard<std::mutex> g(controlLock_);
    // An empty free list grows both tables by GROW_SIZE: with n slots, slots n to n + GROW_SIZE -
    // 1 are linked in order and the head becomes n.
    if (freeSlot_ == -1) {
        const int n = static_cast<int>(controlTable_.size());
        controlTable_.resize(static_cast<size_t>(n + GROW_SIZE));
        indexTable_.resize(static_cast<size_t>(n + GROW_SIZE));
        for (int i = n; i < n + GROW_SIZE - 1; i++) indexTable_[static_cast<size_t>(i)] = i + 1;
        indexTable_[static_cast<size_t>(n + GROW_SIZE - 1)] = -1;
        freeSlot_ = n;
    }
    // The property holds the slot plus one, so an answer of zero from GetPropW always means the
    // window has no entry; slot 0 is stored as 1.
    SetPropW(handle, MAKEINTATOM(ObjectIndexAtom()), reinterpret_cast<HANDLE>(static_cast<intptr_t>(freeSlot_ + 1)));
    const int slot = freeSlot_;
    // The head of the free list is a free slot, and the next it links to is
    // another slot or the end.
    QL_INVARIANT(indexTable_[static_cast<size_t>(slot)] != -2 &&
                 indexTable_[static_cast<size_t>(slot)] < static_cast<int>(indexTable_.size()));
    freeSlot_ = indexTable_[static_cast<size_t>(slot)];
    indexTable_[static_cast<size_t>(slot)] = -2;
    controlTable_[static_cast<size_t>(slot)] = Ref<Control>(control);
}

// Every cached answer is dropped and the handle is marked absent before the property is removed; a
// window without the property gives index -1 and changes nothing in the table.
Ref<Control> Display::removeControl(HWND handle) {
    if (!handle) return nullptr;
    // A control may have more windows than this one, under any of the answers.
    dispatched_.forget();
    lookedUp_.forget();
    absent_.remember(handle, nullptr);
    const intptr_t index = reinterpret_cast<intptr_t>(RemovePropW(handle, MAKEINTATOM(ObjectIndexAtom()))) - 1;
    Ref<Control> control;
    std::lock_guard<std::mutex> g(controlLock_);
    if (index >= 0 && index < static_cast<intptr_t>(controlTable_.size())) {
        const size_t i = static_cast<size_t>(index);
        QL_INVARIANT(indexTable_[i] == -2);  // a window's index names a used slot
        control = std::move(controlTable_[i]);
        controlTable_[i] = nullptr;
        // The freed slot becomes the head of the free list, so the next addControl reuses it
        // first.
        indexTable_[i] = freeSlot_;
        freeSlot_ = static_cast<int>(index);
    }
    return control;
}

// Reads the table without controlLock_: this is the display thread's path, and hasControlForeign
// takes the lock around its own call.
Control* Display::tableEntry(HWND handle) const {
    const intptr_t index = reinterpret_cast<intptr_t>(GetPropW(handle, MAKEINTATOM(ObjectIndexAtom()))) - 1;
    if (index < 0 || index >= static_cast<intptr_t>(controlTable_.size())) return nullptr;
    return controlTable_[static_cast<size_t>(index)].get();
}

Control* Display::getControl(HWND handle) {
    if (!handle) return nullptr;
    // The window procedure remembers the control that gets a window's
    // messages, which may be a window the control does not own (the tool
    // tip of a shell): that answer counts only when the control owns it.
    if (const auto known = dispatched_.findNewest(handle)) return (*known)->ownsHandle(handle) ? *known : nullptr;
    // Cache order: dispatched_ answers first, then lookedUp_, then absent_, and only then the
    // table through the window property.
    if (const auto known = lookedUp_.find(handle)) return *known;
    if (absent_.find(handle)) return nullptr;
    Control* control = tableEntry(handle);
    // Absence is remembered only when there is no entry at all; an entry whose control does not
    // own the handle is not cached and is checked again next time.
    if (!control) absent_.remember(handle, nullptr);
    if (control && control->ownsHandle(handle)) {
        lookedUp_.remember(handle, control);
        return control;
    }
    return nullptr;
}

// Walks from the window towards the top level and answers the first window with a control, for
// example the control that owns a native child window.
Control* Display::findControl(HWND handle) {
    while (handle) {
        if (Control* control = getControl(handle)) return control;
        HWND owner = GetWindow(handle, GW_OWNER);
        handle = GetParent(handle);
        // GetParent answers the owner of a top-level window: not an ancestor.
        if (handle == owner) break;
    }
    return nullptr;
}

// Holds controlLock_ for the whole walk and skips every cache, because this runs on a foreign
// thread while the display thread may change the table.
bool Display::hasControlForeign(HWND handle) {
    std::lock_guard<std::mutex> g(controlLock_);
    while (handle) {
        Control* control = tableEntry(handle);
        if (control && control->ownsHandle(handle)) return true;
        HWND owner = GetWindow(handle, GW_OWNER);
        handle = GetParent(handle);
        if (handle == owner) break;
    }
    return false;
}

Widget* Display::findWidget(HWND handle) {
    checkDevice();
    return getControl(handle);
}

Widget* Display::findWidgetByItem(HWND handle, intptr_t id) {
    checkDevice();
    Control* control = getControl(handle);
    return control ? control->findItem(id) : nullptr;
}

Widget* Display::findWidgetByControlItem(Widget* widget, intptr_t id) {
    checkDevice();
    auto* control = dynamic_cast<Control*>(widget);
    return control ? findWidgetByItem(control->getHandle(), id) : nullptr;
}

// A shell may hold several slots, one per window it owns, so each is added only on its first slot;
// the result follows slot order.
std::vector<Ref<Shell>> Display::getShells() {
    checkDevice();
    std::vector<Ref<Shell>> result;
    for (const auto& control : controlTable_) {
        auto* shell = dynamic_cast<Shell*>(control.get());
        if (shell && std::find(result.begin(), result.end(), Ref<Shell>(shell)) == result.end())
            result.emplace_back(shell);
    }
    return result;
}

std::string Display::getWindowClass() const { return OS::fromWide(windowClass.c_str()); }

// ---- Window procedure ----------------------------------------------------------------------------

LRESULT CALLBACK Display::windowProcCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Any failure inside the lambda is held by NativeGuard and comes out later through
    // rethrowPending, so it never unwinds through native code.
    return NativeGuard::run(LRESULT(0), [&]() -> LRESULT {
        // The thread's display (cleared when it is destroyed); the embedding
        // window is made with the class on another thread, which has none.
        Display* display = threadDisplay();
        if (!display) display = forWindowClass(hwnd);
        if (!display) return DefWindowProcW(hwnd, msg, wParam, lParam);
        return display->windowProc(hwnd, msg, wParam, lParam);
    });
}

// While the scope lives, display-info queries that the parent window gets for hidden columns are
// answered with 0 before any control sees them; the destructor ends that.
Display::ShownColumnsScope::ShownColumnsScope(Display* display, HWND parent, std::vector<bool> shown)
    : display_(display) {
    display_->shownColumns_ = ShownColumns{parent, std::move(shown)};
}

Display::ShownColumnsScope::~ShownColumnsScope() { display_->shownColumns_.reset(); }

// With shown = {true, false}, subitem 1 is hidden, while subitem 2 is out of range and is passed
// on as normal.
bool Display::hidesCell(HWND hwnd, LPARAM lParam) const {
    if (!shownColumns_ || hwnd != shownColumns_->parent) return false;
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code != LVN_GETDISPINFOW && hdr->code != LVN_GETDISPINFOA) return false;
    // The ANSI and wide records differ only after iSubItem, so reading the field through the wide
    // type gives the right value for both codes.
    const int sub = reinterpret_cast<const NMLVDISPINFOW*>(lParam)->item.iSubItem;
    const std::vector<bool>& shown = shownColumns_->shown;
    return sub >= 0 && static_cast<size_t>(sub) < shown.size() && !shown[static_cast<size_t>(sub)];
}

LRESULT Display::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // These messages carry a record at lParam, which the toolkit's handlers
    // and the native procedures behind them read. Any window of any process
    // can send one without it: there is nothing to answer then.
    if (lParam == 0 && (msg == WM_NOTIFY || msg == WM_HELP || msg == WM_DRAWITEM || msg == WM_MEASUREITEM)) return 0;
    if (msg == WM_NOTIFY && hidesCell(hwnd, lParam)) return 0;
    if (msg == WM_NCHITTEST) {
        // A flood of hit tests (a stuck mouse hook) must not starve the thread.
        if (hitCount++ >= 1024) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
        hitCount = 0;
    }
    // A shell that disposes itself on WM_CLOSE leaves the table during the call.
    if (const auto known = dispatched_.find(hwnd)) {
        const auto alive = keepAlive(*known);  // the control may leave the table while it handles the message
        return alive->windowProc(hwnd, msg, wParam, lParam);
    }
    // Windows already known to have no control skip the table; a hit is cached in dispatched_ for
    // the next message of that window.
    if (Control* control = absent_.find(hwnd) ? nullptr : tableEntry(hwnd)) {
        dispatched_.remember(hwnd, control);
        const auto alive = keepAlive(control);  // the control may leave the table while it handles the message
        return control->windowProc(hwnd, msg, wParam, lParam);
    }
    // Unknown windows go to the default procedure and are cached as absent until addControl
    // forgets them.
    absent_.remember(hwnd, nullptr);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- Event loop -------------------------------------------------------------------------------------

bool Display::readAndDispatch() {
    // The startup info is dropped on the first step of any loop, so StartupInfo answers null
    // afterwards.
    checkDevice();
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        statics().startupInfoValid = false;
    }
    // Menu bars are redrawn and pending pop-ups shown before each message is taken.
    drawMenuBars();
    runPopups();
    if (PeekMessageW(&msg_, nullptr, 0, 0, PM_REMOVE)) {
        // A message eaten by an accelerator, mnemonic or traversal is neither translated nor
        // dispatched.
        if (!filterMessage(&msg_)) {
            TranslateMessage(&msg_);
            DispatchMessageW(&msg_);
        }
        // A failure in a callback comes out here, before the deferred events,
        // which stay queued for the next step.
        NativeGuard::rethrowPending();
        runDeferredEvents();
        return true;
    }
    NativeGuard::rethrowPending();
    // False only when there was no message and no runnable ran; the usual loop then calls sleep.
    return runMessages && runAsyncMessages(false);
}

bool Display::sleep() {
    checkDevice();
    // Pending runnables count as work, so the thread does not block while they wait.
    if (runMessages && getMessageCount() != 0) return true;
    const bool result = WaitMessage() != 0;
    NativeGuard::rethrowPending();
    return result;
}

// On the display's own thread there is nothing to wake; from another thread a posted WM_NULL ends
// the wait in sleep.
void Display::wake() {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (isDisposed()) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
    if (isValidThread()) return;
    wakeThread();
}

void Display::wakeThread() { PostThreadMessageW(threadId, WM_NULL, 0, 0); }

void Display::postEvent(Ref<Event> event) { eventQueue_.push_back(std::move(event)); }

// Delivery is first in, first out, and an event whose widget or item has been disposed since it
// was posted is dropped; always answers true.
bool Display::runDeferredEvents() {
    // Events posted while delivering are appended and delivered in this run.
    while (!eventQueue_.empty()) {
        Ref<Event> event = std::move(eventQueue_.front());
        eventQueue_.erase(eventQueue_.begin());
        if (!event) continue;
        Widget* widget = event->widget.get();
        Widget* item = event->item.get();
        if (widget && !widget->isDisposed() && (!item || !item->isDisposed())) widget->sendEvent(event.get());
    }
    return true;
}

// A null menu is no pop-up: holding it would stop the next run at its entry.
void Display::addPopup(Menu* menu) {
    if (!menu) return;
    if (std::find(popups_.begin(), popups_.end(), menu) == popups_.end()) popups_.push_back(menu);
}

// Closes the gap: a hole in the list must not hide the pop-ups queued behind it.
void Display::removePopup(Menu* menu) {
    auto it = std::find(popups_.begin(), popups_.end(), menu);
    if (it != popups_.end()) popups_.erase(it);
}

// runPopups, drawMenuBars and translateAccelerator live with the menus
// (DisplayMenus.cpp).

void Display::addBar(Menu* menu) {
    if (std::find(bars_.begin(), bars_.end(), menu) == bars_.end()) bars_.push_back(menu);
}

void Display::removeBar(Menu* menu) {
    auto it = std::find(bars_.begin(), bars_.end(), menu);
    if (it != bars_.end()) bars_.erase(it);
}

// Only keyboard messages are filtered, and the first of accelerator, mnemonic and traversal that
// takes the key wins; the key state is then reset so that the consumed key does not carry over
// into the next one.
bool Display::filterMessage(MSG* msg) {
    if (!msg) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
    Control* control = findControl(msg->hwnd);
    if (!control) return false;
    if (translateAccelerator(msg, control) || translateMnemonic(msg, control) || translateTraversal(msg, control)) {
        lastChar = lastKey = 0;
        lastKeyVirtual = lastCharNul = lastKeyDead = false;
        return true;
    }
    return false;
}

bool Display::translateMnemonic(MSG* msg, Control* control) {
    if (!msg || !control) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (msg->message != WM_CHAR && msg->message != WM_SYSCHAR) return false;
    return control->translateMnemonic(msg);
}

bool Display::translateTraversal(MSG* msg, Control* control) {
    if (!msg || !control) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Only these keys can start a traversal, Return and Escape included, so other key-downs never
    // reach control->translateTraversal.
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_TAB:
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT: return control->translateTraversal(msg);
        default: return false;
        }
    }
    // Alt pressed alone reaches traversal, which lets the control handle a menu bar key.
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_MENU) return control->translateTraversal(msg);
    return false;
}

void Display::addListener(EventType type, Listener* listener) {
    checkDevice();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (!eventTable_) eventTable_ = make<EventTable>();
    eventTable_->hook(type, listener);
}

void Display::removeListener(EventType type, Listener* listener) {
    checkDevice();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (eventTable_) eventTable_->unhook(type, listener);
}

void Display::addFilter(EventType type, Listener* listener) {
    checkDevice();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (!filterTable_) filterTable_ = make<EventTable>();
    filterTable_->hook(type, listener);
}

void Display::removeFilter(EventType type, Listener* listener) {
    checkDevice();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (!filterTable_) return;
    filterTable_->unhook(type, listener);
    // An empty filter table is dropped, so filters() answers false at once and sendEvent can
    // return early when there are no listeners either.
    if (filterTable_->size() == 0) filterTable_ = nullptr;
}

// Always answers false, so listeners still run after every filter has seen the event.
bool Display::filterEvent(Event* event) {
    if (filterTable_) {
        Ref<EventTable> table = filterTable_;  // a filter may remove the last filter
        table->sendEvent(event);
    }
    return false;
}

bool Display::filters(EventType type) const { return filterTable_ && filterTable_->hooks(type); }

void Display::sendEvent(EventType type, Ref<Event> event) {
    // With no listeners and no filters no Event is made at all, not even for a null `event`.
    if (!eventTable_ && !filterTable_) return;
    if (!event) event = make<Event>();
    event->display = this;
    event->type = type;
    // A zero time is replaced with the time of the last message taken from the queue.
    if (event->time == 0) event->time = static_cast<int>(GetMessageTime());
    if (!filterEvent(event.get()) && eventTable_) {
        Ref<EventTable> table = eventTable_;
        table->sendEvent(event.get());
    }
}

// The lock is held across the call, so disposal cannot null synchronizer_ in between.
void Display::asyncExec(Ref<Runnable> runnable) {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (isDisposed() || !synchronizer_) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
    synchronizer_->asyncExec(std::move(runnable));
}

// A reference is taken under the lock and the call is made outside it, so a disposal that clears
// synchronizer_ meanwhile does not destroy the object while this call is still using it.
void Display::syncExec(Ref<Runnable> runnable) {
    Ref<Synchronizer> synchronizer;
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        if (isDisposed() || !synchronizer_) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
        synchronizer = synchronizer_;
    }
    synchronizer->syncExec(std::move(runnable));
}

bool Display::runAsyncMessages(bool all) {
    // A runnable that disposes the display drops synchronizer_ under the run.
    const Ref<Synchronizer> synchronizer = synchronizer_;
    return synchronizer && synchronizer->runAsyncMessages(all);
}

int Display::getMessageCount() { return synchronizer_ ? synchronizer_->getMessageCount() : 0; }

Ref<Synchronizer> Display::getSynchronizer() {
    checkDevice();
    return synchronizer_;
}

// After the swap the old synchronizer runs all its pending runnables, so none queued before the
// change is lost.
void Display::setSynchronizer(Ref<Synchronizer> synchronizer) {
    checkDevice();
    if (!synchronizer) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (synchronizer == synchronizer_) return;
    Ref<Synchronizer> old;
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        old = std::exchange(synchronizer_, std::move(synchronizer));
    }
    if (old) old->runAsyncMessages(true);
}

Ref<Thread> Display::getSyncThread() {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (isDisposed() || !synchronizer_) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
    return synchronizer_->getSyncThread();
}

// When the system reports the hidden window as hung, removing a MSG_NULL message from its queue
// shows the thread is taking messages again.
void Display::update() {
    checkDevice();
    if (OS::WIN32_VERSION >= OS::makeVersion(4, 10) && OS::IsHungAppWindow && OS::IsHungAppWindow(hwndMessage)) {
        MSG m;
        PeekMessageW(&m, hwndMessage, MSG_NULL, MSG_NULL, PM_REMOVE | PM_NOYIELD);
    }
    // Paints every shell and all its children now; a paint listener's
    // failure comes out of this call, not out of some later loop step.
    for (const Ref<Shell>& shell : getShells()) {
        // Shells disposed by an earlier paint listener in this loop are skipped.
        if (shell->isDisposed()) continue;
        RedrawWindow(shell->getHandle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        NativeGuard::rethrowPending();
    }
}

// ---- Hidden window and timers ---------------------------------------------------------------------------

LRESULT CALLBACK Display::messageProcCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return NativeGuard::run(LRESULT(0), [&]() -> LRESULT {
        Display* display = threadDisplay();
        if (!display) return DefWindowProcW(hwnd, msg, wParam, lParam);
        return display->messageProc(hwnd, msg, wParam, lParam);
    });
}

// Most cases fall through to DefWindowProcW; only the key, tray and end-session paths answer on
// their own.
LRESULT Display::messageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Posted by foregroundIdleProc when runnables should run from the message procedure instead of
    // the hook.
    case MSG_RUNASYNC:
        if (runMessagesInIdle) runAsyncMessages(false);
        break;
    case MSG_KEY: embeddedKey(wParam, lParam); return 0;
    case MSG_TRAYICON: return trayMessage(hwnd, msg, wParam, lParam);
    case WM_ACTIVATEAPP:
        if (wParam != 0) activateModal();
        break;
    case WM_ENDSESSION:
        if (wParam != 0) {
            // wParam true means the session really ends; the whole display is disposed, its hidden
            // window with it.
            dispose();
            // The hidden window is gone with the display.
            return 0;
        }
        break;
    // A Close listener that clears doit answers 0, which refuses the end of the session.
    case WM_QUERYENDSESSION: {
        auto event = make<Event>();
        sendEvent(KIT::Close, event);
        if (!event->doit) return 0;
        break;
    }
    // Colour, theme and setting changes restart the same settings timer, so a burst of messages
    // leads to one runSettings call after SETTINGS_DELAY.
    case WM_DWMCOLORIZATIONCOLORCHANGED: SetTimer(hwndMessage, SETTINGS_ID, SETTINGS_DELAY, nullptr); break;
    case WM_THEMECHANGED:
        // Only the themed common controls (version 6) report theme changes.
        if (OS::COMCTL32_MAJOR >= 6) closeThemes();
        break;
    case WM_SETTINGCHANGE:
        if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) || wParam == 0 || wParam == 1 || wParam == SPI_SETHIGHCONTRAST)
            SetTimer(hwndMessage, SETTINGS_ID, SETTINGS_DELAY, nullptr);
        break;
    // Settings and runnable timers share the hidden window; any id other than SETTINGS_ID goes to
    // runTimer.
    case WM_TIMER:
        if (wParam == SETTINGS_ID) {
            KillTimer(hwndMessage, SETTINGS_ID);
            runSettings();
        } else {
            runTimer(wParam);
        }
        break;
    default:
        // The taskbar was recreated, so tray icons are added again.
        if (msg == TaskbarCreatedMessage) recreateTrayItems();
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The application comes to the front while a modal shell is open: make sure
// the user lands on the modal shell (or the foreign dialog it opened), not on
// a window it disables.
void Display::activateModal() {
    // Nothing is done when isXMouseActive finds bit 0 of the desktop preference mask set, or when
    // the active window is enabled, meaning no modal shell blocks it.
    if (isXMouseActive()) return;
    HWND active = GetActiveWindow();
    if (active && IsWindowEnabled(active)) return;
    // With a native modal dialog open the dialog's parent shell is used, otherwise the top of the
    // modal stack.
    Shell* modal = modalDialog_ ? getModalDialogParent() : getModalShell();
    if (!modal || modal->isDisposed()) return;
    HWND handle = modal->getHandle();
    if (IsWindowEnabled(handle)) {
        modal->bringToTop();
        // bringToTop can run listeners that dispose the shell.
        if (modal->isDisposed()) return;
    }
    HWND popup = GetLastActivePopup(handle);
    // Only a last active pop-up that has no control, such as a foreign dialog, is activated
    // directly.
    if (popup && popup != handle && !getControl(popup) && IsWindowEnabled(popup)) SetActiveWindow(popup);
}

// The same runnable keeps its slot and timer id, so calling again reschedules it and a negative
// delay cancels it; a new runnable takes the first null slot, the tables grow by four when none is
// free, and a negative delay for an unknown runnable does nothing.
void Display::timerExec(int milliseconds, Ref<Runnable> runnable) {
    checkDevice();
    if (!runnable) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (timerList_.empty()) {
        timerList_.resize(4);
        timerIds_.assign(4, 0);
    }
    size_t index = 0;
    while (index < timerList_.size() && timerList_[index] != runnable) index++;
    UINT_PTR id;
    if (index < timerList_.size()) {
        if (milliseconds < 0) {
            KillTimer(hwndMessage, static_cast<UINT_PTR>(timerIds_[index]));
            timerIds_[index] = 0;
            timerList_[index] = nullptr;
            return;
        }
        id = static_cast<UINT_PTR>(timerIds_[index]);
    } else {
        if (milliseconds < 0) return;
        index = 0;
        while (index < timerList_.size() && timerList_[index]) index++;
        // Ids come from a counter, so a new runnable never gets the id of a timer that is still
        // live.
        id = static_cast<UINT_PTR>(nextTimerId_++);
        if (index == timerList_.size()) {
            timerList_.resize(timerList_.size() + 4);
            timerIds_.resize(timerIds_.size() + 4, 0);
        }
    }
    const UINT_PTR newId = SetTimer(hwndMessage, id, static_cast<UINT>(milliseconds), nullptr);
    // A failed SetTimer answers 0 and leaves the tables unchanged.
    if (newId != 0) {
        timerList_[index] = std::move(runnable);
        timerIds_[index] = static_cast<int>(newId);
    }
}

// Timers fire once: the timer is killed and the slot cleared before the run, so the runnable can
// schedule itself again through timerExec and get a fresh slot.
bool Display::runTimer(UINT_PTR id) {
    for (size_t i = 0; i < timerIds_.size(); i++) {
        if (static_cast<UINT_PTR>(timerIds_[i]) != id) continue;
        KillTimer(hwndMessage, id);
        timerIds_[i] = 0;
        Ref<Runnable> runnable = std::exchange(timerList_[i], nullptr);
        if (runnable) runnable->run();
        return true;
    }
    return false;
}

// ---- Hooks ----------------------------------------------------------------------------------------------------

LRESULT CALLBACK Display::msgFilterCallback(int code, WPARAM wParam, LPARAM lParam) {
    return NativeGuard::run(LRESULT(0), [&]() -> LRESULT {
        Display* display = threadDisplay();
        if (!display) return CallNextHookEx(nullptr, code, wParam, lParam);
        return display->msgFilterProc(code, wParam, lParam);
    });
}

LRESULT CALLBACK Display::foregroundIdleCallback(int code, WPARAM wParam, LPARAM lParam) {
    return NativeGuard::run(LRESULT(0), [&]() -> LRESULT {
        Display* display = threadDisplay();
        if (!display) return CallNextHookEx(nullptr, code, wParam, lParam);
        return display->foregroundIdleProc(code, wParam, lParam);
    });
}

LRESULT Display::msgFilterProc(int code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
    case MSGF_COMMCTRL_BEGINDRAG: {
        // While the toolkit is not running a drag itself, the first mouse move of a common-control
        // drag cancels it, and dragCancelled keeps this from happening again.
        if (!runDragDrop && !dragCancelled) {
            hookMsg_ = *reinterpret_cast<MSG*>(lParam);
            if (hookMsg_.message == WM_MOUSEMOVE) {
                dragCancelled = true;
                SendMessageW(hookMsg_.hwnd, WM_CANCELMODE, 0, 0);
            }
        }
        break;
    }
    case MSGF_DIALOGBOX:
    case MSGF_MESSAGEBOX:
    case MSGF_MENU:
    case messages::MSGF_MOVE_LOOP:
    case messages::MSGF_SIZE_LOOP:
    case MSGF_SCROLLBAR:
    case MSGF_NEXTWINDOW:
    case messages::MSGF_MAIN_LOOP: {
        if (!runMessages) break;
        hookMsg_ = *reinterpret_cast<MSG*>(lParam);
        // A WM_NULL message from one of these modal loops lets runnables run; when one ran the
        // thread is woken so that the loop comes back here.
        if (hookMsg_.message == WM_NULL) {
            MSG probe;
            // Input and posted messages first: the modal loop keeps priority.
            if (!PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD | PM_QS_INPUT | PM_QS_POSTMESSAGE)) {
                if (runAsyncMessages(false)) wakeThread();
            }
        }
        break;
    }
    default: break;
    }
    return CallNextHookEx(filterHook_.get(), code, wParam, lParam);
}

LRESULT Display::foregroundIdleProc(int code, WPARAM wParam, LPARAM lParam) {
    // Negative codes are only passed on; with runnables pending they run now or are posted to the
    // hidden window, as runMessagesInMessageProc decides, and the thread is woken in both cases.
    if (code >= 0 && runMessages && getMessageCount() != 0) {
        if (runMessagesInIdle) {
            if (runMessagesInMessageProc)
                PostMessageW(hwndMessage, MSG_RUNASYNC, 0, 0);
            else
                runAsyncMessages(false);
        }
        wakeThread();
    }
    return CallNextHookEx(idleHook_.get(), code, wParam, lParam);
}

LRESULT CALLBACK Display::getMsgCallback(int code, WPARAM wParam, LPARAM lParam) {
    return NativeGuard::run(LRESULT(0), [&]() -> LRESULT {
        // This hook runs on the foreign thread, which has no display in its TLS slot, so the
        // display is taken from the atomic set by hookEmbedded.
        Display* display = embeddingDisplay.load();
        if (!display) return CallNextHookEx(nullptr, code, wParam, lParam);
        return display->getMsgProc(code, wParam, lParam);
    });
}

// The latest caller becomes the embedding display, but the hook is installed only once, for the
// first foreign thread given.
void Display::hookEmbedded(DWORD foreignThreadId) {
    checkDevice();
    embeddingDisplay.store(this);
    if (!msgHook) msgHook.reset(SetWindowsHookExW(WH_GETMESSAGE, &getMsgCallback, nullptr, foreignThreadId));
}

LRESULT Display::getMsgProc(int code, WPARAM wParam, LPARAM lParam) {
    // Created on the foreign thread, which then owns it; during creation its messages go through
    // windowProcCallback and forWindowClass, and afterwards to embeddedProc.
    if (!embeddedHwnd) {
        embeddedHwnd = CreateWindowExW(0, windowClass.c_str(), nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
        if (embeddedHwnd) SetWindowLongPtrW(embeddedHwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&embeddedProc));
    }
    // Only messages being removed from the queue are taken, so a message that is only peeked is
    // not copied twice.
    if (code >= 0 && (wParam & PM_REMOVE)) {
        auto* msg = reinterpret_cast<MSG*>(lParam);
        switch (msg->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // This runs on the foreign window's thread: read the table
            // under its lock, never through the display thread's caches.
            if (hasControlForeign(msg->hwnd)) {
                OwnedMsg copy(new (std::nothrow) MSG(*msg));
                // Only a copy that was posted takes the key from the foreign window; modifier and
                // lock keys reach the foreign window too, and a failed allocation or post leaves
                // the message as it was.
                if (copy && postOwned(hwndMessage, MSG_KEY, wParam, copy) && !isModifierOrLock(msg->wParam))
                    msg->message = WM_NULL;
            }
            break;
        default: break;
        }
    }
    return CallNextHookEx(msgHook.get(), code, wParam, lParam);
}

LRESULT CALLBACK Display::embeddedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return NativeGuard::run(LRESULT(0), [&]() -> LRESULT {
        if (msg == MSG_KEY) {
            // Runs on the foreign thread: keys that no control took are translated and dispatched
            // there, and the copy is freed when this scope ends.
            if (const OwnedMsg copy = takePosted(lParam)) {
                TranslateMessage(copy.get());
                DispatchMessageW(copy.get());
            }
        } else if (msg == MSG_DESTROY) {
            DestroyWindow(hwnd);
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    });
}

// Runs on the display thread for each copy the hook posted; copies not made by postOwned are
// ignored.
void Display::embeddedKey(WPARAM wParam, LPARAM lParam) {
    OwnedMsg owned = takePosted(lParam);
    if (!owned) return;
    MSG* record = owned.get();
    bool consumed = false;
    Control* control = findControl(record->hwnd);
    if (control) {
        bool accent = false;
        const bool keyDown = record->message == WM_KEYDOWN || record->message == WM_SYSKEYDOWN;
        if (keyDown && !isModifierOrLock(record->wParam)) {
            const UINT mapKey = MapVirtualKeyW(static_cast<UINT>(record->wParam), MAPVK_VK_TO_CHAR);
            if (mapKey != 0) {
                accent = internal::win32::keys::isDeadKey(mapKey);
                if (!accent) {
                    for (wchar_t c : kAccents) {
                        // The cast sign-extends, so VkKeyScanW's "no key" answer becomes -1; the
                        // low byte is the virtual key and the high byte its shift state.
                        const int value = static_cast<int16_t>(VkKeyScanW(c));
                        if (value == -1 || static_cast<WPARAM>(value & 0xFF) != record->wParam) continue;
                        namespace keys = internal::win32::keys;
                        const int state = value >> 8;
                        if ((GetKeyState(VK_SHIFT) < 0) == ((state & keys::SCAN_SHIFT) != 0) &&
                            (GetKeyState(VK_CONTROL) < 0) == ((state & keys::SCAN_CONTROL) != 0) &&
                            (GetKeyState(VK_MENU) < 0) == ((state & keys::SCAN_ALT) != 0)) {
                            accent = (state & keys::SCAN_MODIFIERS) != 0;
                            break;
                        }
                    }
                }
            }
        }
        // An accent key, or the key right after one, is not given to the control.
        if (!accent && !ignoreNextKey) {
            record->hwnd = control->getHandle();
            // Also drains further key messages already queued for the same window, each through
            // the same filter and dispatch.
            do {
                consumed |= filterMessage(record);
                if (!consumed) {
                    TranslateMessage(record);
                    // A window procedure that answers 1 counts as having consumed the key.
                    consumed |= DispatchMessageW(record) == 1;
                    NativeGuard::rethrowPending();
                }
            } while (PeekMessageW(record, record->hwnd, WM_KEYFIRST, WM_KEYLAST,
                                  PM_REMOVE | PM_NOYIELD | PM_QS_INPUT | PM_QS_POSTMESSAGE));
        }
        // Only a non-modifier key-down updates the flag, so the key after an accent is skipped
        // once and then delivery goes on.
        if ((record->message == WM_KEYDOWN || record->message == WM_SYSKEYDOWN) && !isModifierOrLock(record->wParam))
            ignoreNextKey = accent;
    }
    // Modifier and lock keys were already left to the foreign window by getMsgProc, so they are
    // never posted back.
    if (isModifierOrLock(record->wParam)) consumed = true;
    // Not consumed: the embedding window dispatches it, and owns it from then on.
    if (!consumed && embeddedHwnd) postOwned(embeddedHwnd, MSG_KEY, wParam, owned);
}

bool Display::isXMouseActive() {
    // UniqueKey closes the registry key on every return path.
    UniqueKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD size = sizeof(value);
    return RegQueryValueExW(key.get(), L"UserPreferencesMask", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                            &size) == ERROR_SUCCESS &&
           (value & 1) != 0;
}

// ---- Focus, modality, time ------------------------------------------------------------------------------------

Control* Display::getFocusControl() {
    checkDevice();
    // The tracked focus control wins while it is alive; otherwise the control is found from the
    // native focus window.
    if (focusControl && !focusControl->isDisposed()) return focusControl;
    return getFocusControlInternal();
}

Control* Display::getFocusControlInternal() { return findControl(GetFocus()); }

Shell* Display::getActiveShell() {
    checkDevice();
    Control* control = findControl(GetActiveWindow());
    return control ? control->getShell() : nullptr;
}

int Display::getLastEventTime() { return static_cast<int>(GetMessageTime()); }

// Modal shells form a stack without duplicates; after a change every shell updates its modal
// state.
void Display::setModalShell(Shell* shell) {
    if (std::find(modalShells.begin(), modalShells.end(), shell) != modalShells.end()) return;
    modalShells.push_back(shell);
    for (const Ref<Shell>& s : getShells()) s->updateModal();
}

void Display::clearModal(Shell* shell) {
    auto it = std::find(modalShells.begin(), modalShells.end(), shell);
    if (it == modalShells.end()) return;
    modalShells.erase(it);
    for (const Ref<Shell>& s : getShells()) s->updateModal();
}

Shell* Display::getModalShell() { return modalShells.empty() ? nullptr : modalShells.back(); }

HFONT Display::getSystemFontHandle() { return getSystemFont()->handle; }

// ---- Device ---------------------------------------------------------------------------------------------------------

Ref<graphics::Font> Display::getSystemFont() {
    // The font is made once and cached until releaseDisplay; the message font from the non-client
    // metrics comes first, then the stock fonts, and lfSystemFont_ is valid only when the metrics
    // font was created.
    checkDevice();
    if (systemFont) return systemFont;
    HFONT font = nullptr;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    hasLfSystemFont_ = false;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0)) {
        font = CreateFontIndirectW(&metrics.lfMessageFont);
        if (font) {
            lfSystemFont_ = metrics.lfMessageFont;
            hasLfSystemFont_ = true;
        }
    }
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    systemFont = graphics::Font::createFromHandle(this, font);
    return systemFont;
}

// Answers a screen DC; when the style already names an orientation, layout becomes 1 for
// right-to-left and 0 otherwise, and a style with neither bit gets left-to-right added.
HDC Display::internalNewGC(graphics::GCData* data) {
    if (isDisposed()) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
    HDC hdc = GetDC(nullptr);
    if (!hdc) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    if (data) {
        const int mask = KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
        if (data->style & mask)
            data->layout = (data->style & KIT::RIGHT_TO_LEFT) ? 1 : 0;
        else
            data->style |= KIT::LEFT_TO_RIGHT;
        data->device = this;
        data->font = getSystemFont();
    }
    return hdc;
}

// Pairs with internalNewGC, which took the DC of the screen with GetDC(nullptr).
void Display::internalDisposeGC(HDC hdc, graphics::GCData* data) { ReleaseDC(nullptr, hdc); }

}  // namespace kit::widgets
