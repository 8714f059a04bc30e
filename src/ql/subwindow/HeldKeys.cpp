#include "ql/subwindow/HeldKeys.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"

namespace ql::subwindow {

using kit::kithelper::NativeGuard;

namespace {

// While a menu is open or a window is moved, the keys belong to that loop:
// it reads them from the queue itself (and may take one it has already
// acted on), so none is held, and none is handed on.
bool inMenuOrMove() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    constexpr DWORD modal = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE | GUI_INMOVESIZE;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & modal) != 0;
}

// How soon a key held while a menu was open is tried again.
constexpr int kAfterMenuMs = 100;

// The holds of this thread and its one message hook, there while any hold is.
struct ThreadHolds {
    kit::internal::win32::UniqueHook hook;
    std::vector<HeldKeys*> holds;  // non-owning: each removes itself as it stops
};

// Made with the thread's first hold and gone with its last, so none outlives
// the holds (a thread's own objects end before the program's: a hold that
// ended after them would find them gone).
ThreadHolds*& threadHolds() {
    thread_local ThreadHolds* holds = nullptr;
    return holds;
}

LRESULT CALLBACK onMessageTaken(int code, WPARAM wParam, LPARAM lParam) {
    // Messages only looked at (PM_NOREMOVE) stay in the queue: a key is held
    // as it is taken.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        NativeGuard::run([&] {
            auto* msg = reinterpret_cast<MSG*>(lParam);
            if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP) return;
            // The list read afresh at each turn: a hold may stop while it
            // takes the key.
            for (size_t i = 0; threadHolds() && i < threadHolds()->holds.size(); ++i) {
                const auto hold = kit::kithelper::keepAlive(threadHolds()->holds[i]);  // its test may drop its owner
                if (!hold->take(*msg)) continue;
                // The loop goes on with a message that does nothing.
                msg->message = WM_NULL;
                msg->wParam = 0;
                msg->lParam = 0;
                return;
            }
        });
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

HeldKeys::HeldKeys(HWND window, std::function<bool()> waits)
    : window_(window), thread_(GetCurrentThreadId()), waits_(std::move(waits)) {}

Ref<HeldKeys> HeldKeys::hold(HWND window, std::function<bool()> waits) {
    Ref<HeldKeys> keys(new HeldKeys(window, std::move(waits)));
    ThreadHolds*& thread = threadHolds();
    if (!thread) thread = new ThreadHolds;
    if (!thread->hook)
        thread->hook.reset(SetWindowsHookExW(WH_GETMESSAGE, &onMessageTaken, nullptr, GetCurrentThreadId()));
    // Without the hook nothing is held: keys act at once, as they always could.
    if (thread->hook)
        thread->holds.push_back(keys.get());
    else if (thread->holds.empty())
        delete std::exchange(thread, nullptr);
    return keys;
}

HeldKeys::~HeldKeys() { stop(); }

void HeldKeys::stop() {
    held_.clear();
    if (stopped_) return;
    stopped_ = true;
    // The hook that knows this hold is its thread's.
    QL_INVARIANT(GetCurrentThreadId() == thread_);
    ThreadHolds*& thread = threadHolds();
    if (!thread) return;
    const auto at = std::find(thread->holds.begin(), thread->holds.end(), this);
    if (at != thread->holds.end()) thread->holds.erase(at);
    if (thread->holds.empty()) delete std::exchange(thread, nullptr);  // and its hook
}

bool HeldKeys::take(const MSG& msg) {
    if (stopped_ || !msg.hwnd) return false;
    // The first key held is one for the window that waits; once keys are
    // held, every later one waits behind them, whichever window it is for.
    if (held_.empty() && msg.hwnd != window_) return false;
    const bool waiting = waits_();
    if (held_.empty() && !waiting) return false;
    if (inMenuOrMove()) return false;
    held_.push_back(msg);
    if (!waiting) schedule(0);
    return true;
}

void HeldKeys::handOn() { schedule(0); }

void HeldKeys::schedule(int delayMs) {
    if (scheduled_ || stopped_) return;
    auto display = kit::widgets::Display::getCurrent();
    if (!display || display->isDisposed()) return;
    auto next = kit::kithelper::Runnable::fromDelegate([weak = kit::kithelper::WeakRef<HeldKeys>(this)] {
        if (auto keys = weak.lock()) keys->step();
    });
    if (delayMs > 0)
        display->timerExec(delayMs, std::move(next));
    else
        display->asyncExec(std::move(next));
    scheduled_ = true;
}

void HeldKeys::step() {
    scheduled_ = false;
    if (stopped_ || held_.empty() || waits_()) return;
    auto display = kit::widgets::Display::getCurrent();
    if (!display || display->isDisposed()) return;
    if (inMenuOrMove()) {
        schedule(kAfterMenuMs);
        return;
    }
    MSG msg = held_.front();
    held_.pop_front();
    // The next key runs as a later step, after the characters this one posts.
    if (!held_.empty()) schedule(0);
    // To the window that has the keyboard now, as the system hands a key to
    // the window that has it when the key is read (a Tab held before them
    // moves the later keys on); without one, to the window it was typed into.
    if (HWND focus = GetFocus()) msg.hwnd = focus;
    if (!IsWindow(msg.hwnd)) return;
    // What the event loop does with a key it reads.
    if (!display->filterMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    NativeGuard::rethrowPending();
    display->runDeferredEvents();
}

}  // namespace ql::subwindow
