#include "forms/application/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "kit/kithelper/Scopes.h"
#include "forms/base/FormsException.h"
#include "forms/base/ThreadExceptions.h"
#include "forms/control/Control.h"
#include "forms/timer/Timer.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/NativeGuard.h"

namespace forms::application {

using kit::kithelper::captureException;
using kit::kithelper::NativeGuard;

namespace {

thread_local uint32_t tf = 0;  // the calling thread's run flags

// Never destroyed: a form that ends while the program's statics are
// destroyed (one the handle table still held) takes its filter off it.
std::vector<base::IMessageFilter*>& filters() {
    static auto* const list = new std::vector<base::IMessageFilter*>;
    return *list;
}

ApplicationContext* currentContext = nullptr;
bool handlingException = false;  // re-entrancy guard of handleThreadException

// Collection timer: off, armed at the next wait, armed, or else the tick count
// before which no new timer is armed.
constexpr uint32_t COLLECT_OFF = 0;
constexpr uint32_t COLLECT_ARM = 1;
constexpr uint32_t COLLECT_ARMED = 0xFFFFFFFF;
// The collection runs once a wait has lasted this long, and not again sooner
// than the interval after it, so a busy loop does not collect on every wait.
constexpr UINT COLLECT_DELAY_MS = 200;
constexpr DWORD COLLECT_INTERVAL_MS = 4000;
uint32_t collectState = COLLECT_ARM;
UINT_PTR collectTimerId = 0;
std::function<void()>& collectionHook() {
    static std::function<void()> hook;
    return hook;
}

void CALLBACK collectTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
    NativeGuard::run([&] {
        KillTimer(window, collectTimerId);
        collectTimerId = 0;
        // The deadline first: a hook that throws must not leave the timer
        // armed for good, which would stop every later collection.
        collectState = GetTickCount() + COLLECT_INTERVAL_MS;
        if (auto& hook = collectionHook()) hook();
    });
}

kit::Object& currentThreadObject() {
    // The sender of the idle and thread events; the library has no thread
    // objects of its own, so one shared object stands for "this thread".
    static kit::Object* thread = [] {
        auto* o = new kit::Object;
        o->retain();
        return o;
    }();
    return *thread;
}

base::Message toMessage(const MSG& m) {
    base::Message r;
    r.hWnd = m.hwnd;
    r.msg = m.message;
    r.wParam = m.wParam;
    r.lParam = m.lParam;
    r.time = m.time;
    r.pt = m.pt;
    return r;
}

void printError(const kit::Object* error) {
    std::string text = error ? error->toString() : std::string();
    std::printf("Error: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
}

// The modules below the application (timers, data objects) report escaped
// exceptions through ThreadExceptions; this makes them reach
// handleThreadException in every program that links the application, made
// before main runs. The linker keeps this file for every such program (see
// the anchor below and the link option in CMakeLists.txt).
const bool threadExceptionsInstalled = (base::ThreadExceptions::setHandler(&Application::handleThreadException), true);

}  // namespace

// Named by the application library's link option so the linker always keeps
// this file, and with it the installation above.
extern "C" void forms_application_link_anchor() {}

uint32_t Application::runFlags() { return tf; }

Application::ThreadEvent& Application::idle() {
    static ThreadEvent e;
    return e;
}
Application::ThreadEvent& Application::threadExit() {
    static ThreadEvent e;
    return e;
}
Application::ExceptionEvent& Application::threadException() {
    static ExceptionEvent e;
    return e;
}

void Application::setCollectionHook(std::function<void()> hook) { collectionHook() = std::move(hook); }
void Application::setCollectionTimerState(uint32_t state) { collectState = state; }

// No filter stands for none: nothing is added.
void Application::addMessageFilter(base::IMessageFilter* filter) {
    if (filter) filters().push_back(filter);
}

void Application::removeMessageFilter(base::IMessageFilter* filter) {
    auto& list = filters();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == filter) {
            list.erase(it);
            return;
        }
    }
}

bool Application::pumpPending(bool& keepGoing, const std::function<bool()>& done) {
    initialize();
    if (tf & (Stop | Quit)) return false;
    try {
        MSG m{};
        while (internal::utf::peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            dispatchOne(&m);
            if (m.message == WM_QUIT) {
                tf |= Quit;
                return false;
            }
            if (tf & Stop) return false;
            if (!keepGoing || (done && done())) break;
        }
    } catch (...) {
        handleThreadException(captureException(std::current_exception()));
    }
    return !(tf & Quit);
}

void Application::dispatchOne(MSG* msg) {
    // The control-name message carries an address to write to; a posted copy
    // may come from any program and is never dispatched.
    if (msg->message == controlNameMessage() && msg->message != 0) return;
    auto& list = filters();
    if (!list.empty()) {
        base::Message m = toMessage(*msg);
        auto bookkeeping = [&] {
            if (auto* c = lookupControl(m.hWnd)) c->trackWindowState(m);
        };
        // A filter may remove itself or others, and a removed one may be gone
        // (deleted, or a form that its window took along): each is called only
        // while it is still in the list.
        std::vector<base::IMessageFilter*> snapshot = list;
        for (auto* f : snapshot) {
            if (std::find(list.begin(), list.end(), f) == list.end()) continue;
            bool consumed;
            try {
                consumed = f->preFilterMessage(m);
            } catch (...) {
                bookkeeping();
                throw;
            }
            if (consumed) {
                bookkeeping();
                return;
            }
        }
        msg->hwnd = m.hWnd;
        msg->message = m.msg;
        msg->wParam = m.wParam;
        msg->lParam = m.lParam;
    }
    TranslateMessage(msg);
    internal::utf::dispatchPeeked(msg);
    // A window procedure's exception was parked at the native boundary; it
    // continues here, on this side of the dispatch.
    NativeGuard::rethrowPending();
}

namespace {
struct PumpTick {
    timer::Timer* timer;
    bool* keepGoing;
    static void onTick(void* ctx, timer::Timer*, event::EventArgs&) {
        auto* self = static_cast<PumpTick*>(ctx);
        self->timer->stop();
        *self->keepGoing = false;
    }
};
}  // namespace

bool Application::pumpEventsFor(uint32_t milliseconds, const std::function<bool()>& done) {
    if (done && done()) return true;
    if (milliseconds <= 3) {
        bool keepGoing = true;
        return pumpPending(keepGoing, done);
    }
    bool keepGoing = true;
    kit::Ref<timer::Timer> t = kit::make<timer::Timer>();
    kit::kithelper::OnExit disposer([t = t.get()] { t->dispose(); });
    PumpTick tick{t.get(), &keepGoing};
    t->setInterval(milliseconds);
    t->tick.add(&tick, &PumpTick::onTick);
    t->start();
    while (keepGoing && !(done && done())) {
        waitForMessage();
        if (!pumpPending(keepGoing, done)) return false;
    }
    return true;
}

void Application::waitForMessage() {
    if (collectState == COLLECT_OFF) {
        raiseIdleAndWait();
        return;
    }
    if (collectState == COLLECT_ARM) {
        collectState = COLLECT_ARMED;
        collectTimerId = SetTimer(nullptr, 0, COLLECT_DELAY_MS, &collectTimerProc);
    }
    raiseIdleAndWait();
    if (GetTickCount() > collectState) collectState = COLLECT_ARM;
}

void Application::raiseIdleAndWait() {
    if (tf & (Stop | Quit)) return;
    idle().raise(&currentThreadObject(), event::EventArgs::empty());
    WaitMessage();
}

void Application::handleThreadException(kit::Ref<kit::Object> error) {
    // A runaway dialog-code loop was already cut short; nothing to show.
    if (dynamic_cast<const base::WindowsHungFormsException*>(error.get())) return;
    if (handlingException) {
        printError(error.get());
        std::abort();
    }
    handlingException = true;
    if (!threadException().empty()) {
        event::ThreadExceptionEventArgs args(error);
        try {
            threadException().raise(&currentThreadObject(), args);
        } catch (...) {
            // The handler of the last failure failed itself: nothing is left
            // that could handle this one.
            printError(captureException(std::current_exception()).get());
            std::abort();
        }
        handlingException = false;
        return;
    }
    bool continueChosen = showErrorForm(error ? *error : currentThreadObject());
    if (continueChosen) {
        handlingException = false;
        return;
    }
    printError(error.get());
    std::exit(1);
}

void Application::run(ApplicationContext& context, void (*waitOperation)()) {
    if (tf & (Running | Quit)) std::abort();  // run loops do not nest, nor start after quit
    struct StopOnExit {
        static void fn(void*, kit::Object*, event::EventArgs&) { tf |= Stop; }
    };
    currentContext = &context;
    context.threadExitEvent.add(nullptr, &StopOnExit::fn);
    tf |= Running;
    kit::kithelper::OnExit cleanup([&context] {
        tf &= ~(Running | Stop);
        currentContext = nullptr;
        context.threadExitEvent.remove(nullptr, &StopOnExit::fn);
    });
    if (context.mainForm) context.mainForm->setVisible(true);  // its window is made now if need be
    for (;;) {
        if (tf & (Stop | Quit)) break;
        try {
            MSG m{};
            bool leave = false;
            while (internal::utf::peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                dispatchOne(&m);
                if (m.message == WM_QUIT) {
                    tf |= Quit;
                    leave = true;
                    break;
                }
                if (tf & (Stop | Quit)) {
                    leave = true;
                    break;
                }
            }
            if (leave) break;
            if (waitOperation)
                waitOperation();
            else
                WaitMessage();
            if (tf & (Stop | Quit)) break;
        } catch (...) {
            handleThreadException(captureException(std::current_exception()));
        }
    }
    threadExit().raise(&currentThreadObject(), event::EventArgs::empty());
}

std::string Application::shellFolderPath(const std::string& name) {
    kit::internal::win32::UniqueKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, key.put()) != ERROR_SUCCESS)
        throw base::FormsException("Unable to obtain " + name + " directory information");
    std::string value = internal::utf::regQueryString(key.get(), name, nullptr);
    if (value.empty()) throw base::FormsException("Unable to obtain " + name + " directory information");
    return value;
}

base::Resources& Application::resources() {
    static std::mutex lock;
    static base::Resources* shared = nullptr;
    std::lock_guard<std::mutex> g(lock);
    if (!shared) {
        shared = new base::Resources(registerBaseClasses(), 0, false);
        shared->retain();
    }
    return *shared;
}

Application::Holdings Application::holdings() {
    Holdings h;
    h.controls = boundControlCount();
    h.filters = filters().size();
    h.postedCalls = control::Control::postedCount();
    h.timers = timer::Timer::runningCount();
    h.menus = menu::MenuTable::count();
    return h;
}

}  // namespace forms::application
