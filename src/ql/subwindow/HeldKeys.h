// Keys held back while the window they were typed into waits for what they
// act on.
//
// The catalog tree opens a row with the children the catalog gives. While
// they are still being read on another thread (the first level, or the
// programs of the row the user has just opened), the row cannot open, and a
// key pressed meanwhile would act on the tree as it is, not as the user sees
// it coming: Down right after Right on a category would skip its programs
// and land on the next category, and a key pressed before the first level
// arrived would find no row at all. Such keys are held back, in order, and
// handed on once the rows are there, each as the event loop would have
// handed it.
//
// Only plain key presses and releases are held. Keys with Alt, F10 and the
// keys of an open menu pass at once: the menus, the accelerators and Alt+F4
// never wait for the catalog.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "kit/kithelper/Object.h"

namespace ql::subwindow {

using kit::kithelper::Ref;

class HeldKeys : public kit::kithelper::Object {
public:
    // From now on holds back the keys this thread's message loop takes for
    // `window` while `waits` answers true, and after that every key for any
    // window of the thread while some are held, so none overtakes another.
    // `waits` is asked as messages are taken from the queue: it must be
    // quick, and must neither pump messages nor touch a window.
    static Ref<HeldKeys> hold(HWND window, std::function<bool()> waits);
    ~HeldKeys() override;
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    // Hands the held keys on in order, one per step of the event loop (so
    // that what a key posts, its characters, comes before the next key), to
    // the window that has the keyboard then, as the system would have. Stops
    // while `waits` answers true again: a key after which the window waits
    // anew keeps the rest held until it is called again.
    void handOn();
    // Holds nothing more; keys still held are dropped. Harmless twice.
    void stop();

    // The thread's hook: true when the message was taken (held).
    bool take(const MSG& msg);

private:
    HeldKeys(HWND window, std::function<bool()> waits);
    void schedule(int delayMs);
    void step();

    HWND window_;
    DWORD thread_;  // the thread whose loop it holds keys of, the one it is made, used and ended on
    std::function<bool()> waits_;
    std::deque<MSG> held_;
    bool scheduled_ = false;
    bool stopped_ = false;
};

}  // namespace ql::subwindow
