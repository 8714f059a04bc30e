// The root of every window of the forms library: its window handle, its name,
// and the steps every message goes through.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "forms/base/DObject.h"
#include "forms/base/Interfaces.h"
#include "forms/base/Message.h"

namespace forms::control {

class Control;

// A call waiting in some window's queue: what runs, on which control, with
// which words.
struct PostedBlock {
    void (*fn)(Control* target, const uintptr_t* words, size_t count);
    kit::Ref<Control> target;
    std::vector<uintptr_t> words;
};

class Control : public base::DObject, public base::IWindow {
public:
    using PostedCall = decltype(PostedBlock::fn);

    HWND handle() const override { return hwnd_; }
    void setHandle(HWND h) { hwnd_ = h; }

    // Answered to the registered control-name message.
    const std::string& name() const { return name_; }
    void setName(std::string value) { name_ = std::move(value); }

    // True when the window belongs to another thread than the caller's.
    [[nodiscard]] bool invokeRequired() const;

    // Runs fn(this, words) later, from the queue of the window's thread; may
    // be called from any thread. Throws "Must invoke with created handle"
    // without a window; false when the system refused the post.
    [[nodiscard]] bool delayInvoke(PostedCall fn, std::initializer_list<uintptr_t> words);

    // The registered "WM_FORMS" message that carries posted calls, and the
    // code of a posted call in its wParam.
    static UINT invokeMessage();
    static constexpr WPARAM InvokePosted = 80;
    // The posted call a token stands for, taken out of the table; null when
    // the token is none of ours.
    [[nodiscard]] static std::unique_ptr<PostedBlock> takePosted(LPARAM token);

    // Runs for every message, also for one that a message filter consumed,
    // so the control can keep its state.
    virtual void bookkeeping(base::Message&) {}
    // True when the message has been fully handled here.
    virtual bool preProcessMessage(base::Message&) { return false; }
    // The message handler: the dialog-code guard and the control-name
    // message here, everything else to defWndProc.
    virtual void wndProc(base::Message& m);
    // The system's default processing of a message.
    virtual void defWndProc(base::Message& m) { m.result = DefWindowProcW(m.hWnd, m.msg, m.wParam, m.lParam); }

    // The window went away: the common window procedure forgets it.
    virtual void onHandleDestroyed() { hwnd_ = nullptr; }

    // The registered "WM_GETCONTROLNAME" message.
    static UINT controlNameMessage();

protected:
    // The clock of the dialog-code guard (GetTickCount); tests replace it.
    virtual uint32_t tickCount() const { return GetTickCount(); }

private:
    void onGetDialogCode(base::Message& m);
    void onGetControlName(base::Message& m);

    HWND hwnd_ = nullptr;
    std::string name_ = "forms.control.Control";
    uint32_t dialogCodeClock_ = 0;  // runs ahead of the real clock by 50 ms per dialog-code query
};

}  // namespace forms::control
