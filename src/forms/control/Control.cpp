#include "forms/control/Control.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "forms/base/FormsException.h"
#include "forms/internal/win.h"

namespace forms::control {

namespace {
// Each dialog-code query advances the guard's clock this far; more queries
// than fit into the real clock's last second mean that a loop keeps asking.
constexpr uint32_t DialogCodeStep = 50;
constexpr uint32_t DialogCodeWindow = 1000;
constexpr uint32_t DialogCodeSlack = 20;
// Posted calls waiting in some window's queue. The invoke message carries the
// block's address as a token; a block runs only after its token is found
// here, so a message forged by another program (or by a bug) can never make
// the window call an address of its choosing.
// Both are never destroyed: a window that ends while the program's statics
// are destroyed still drops its blocks.
std::mutex& postedLockOf() {
    static auto* const lock = new std::mutex;
    return *lock;
}
std::unordered_map<LPARAM, std::unique_ptr<PostedBlock>>& postedBlocks() {
    static auto* const map = new std::unordered_map<LPARAM, std::unique_ptr<PostedBlock>>;
    return *map;
}

}  // namespace

UINT Control::invokeMessage() {
    // A fixed private id when the system will not register the name.
    static const UINT id = [] {
        UINT r = RegisterWindowMessageA("WM_FORMS");
        return r ? r : 0xBCD;
    }();
    return id;
}

std::unique_ptr<PostedBlock> Control::takePosted(LPARAM token) {
    std::lock_guard<std::mutex> g(postedLockOf());
    auto& map = postedBlocks();
    auto it = map.find(token);
    if (it == map.end()) return nullptr;
    std::unique_ptr<PostedBlock> b = std::move(it->second);
    map.erase(it);
    return b;
}

size_t Control::postedCount() {
    std::lock_guard<std::mutex> g(postedLockOf());
    return postedBlocks().size();
}

void Control::dropPosted(HWND window) {
    std::vector<std::unique_ptr<PostedBlock>> dropped;  // released after the lock: each may hold the last reference
    {
        std::lock_guard<std::mutex> g(postedLockOf());
        auto& map = postedBlocks();
        for (auto it = map.begin(); it != map.end();) {
            if (it->second->window == window) {
                dropped.push_back(std::move(it->second));
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool Control::delayInvoke(PostedCall fn, std::initializer_list<uintptr_t> words) {
    if (!hwnd_) throw base::FormsException("Must invoke with created handle");
    std::unique_ptr<PostedBlock> block;
    try {
        block.reset(new PostedBlock{fn, kit::Ref<Control>(this), words, hwnd_});
    } catch (const std::bad_alloc&) {
        throw base::OomException();
    }
    auto token = reinterpret_cast<LPARAM>(block.get());
    {
        std::lock_guard<std::mutex> g(postedLockOf());
        postedBlocks()[token] = std::move(block);
    }
    if (PostMessageW(hwnd_, invokeMessage(), InvokePosted, token)) return true;
    (void)takePosted(token);  // never delivered: freed here
    return false;
}

UINT Control::controlNameMessage() {
    static const UINT id = RegisterWindowMessageA("WM_GETCONTROLNAME");
    return id;
}

bool Control::invokeRequired() const {
    return hwnd_ && GetWindowThreadProcessId(hwnd_, nullptr) != GetCurrentThreadId();
}

void Control::onGetDialogCode(base::Message& m) {
    // The tick count starts near 0 at boot and wraps every 49.7 days: the
    // guard compares how far its clock is behind the real one (modulo 2^32),
    // never the two values themselves.
    const uint32_t now = tickCount();
    uint32_t& t = dialogCodeClock_;
    switch (dialogCodeGuard_) {
    case DialogCodeGuard::Tripped:
        // One runaway query was swallowed already: this one is reported, and
        // the next starts after a quiet second again.
        dialogCodeGuard_ = DialogCodeGuard::Quiet;
        throw base::WindowsHungFormsException("Windows hung");
    case DialogCodeGuard::Quiet:
        dialogCodeGuard_ = DialogCodeGuard::Counting;
        t = now - DialogCodeWindow;
        break;
    case DialogCodeGuard::Counting:
        if (const uint32_t behind = now - t; behind > DialogCodeWindow + DialogCodeSlack) {
            t = now - DialogCodeWindow;
        } else {
            t += DialogCodeStep;
            if (behind < DialogCodeStep) {  // the guard's clock ran ahead of the real one
                dialogCodeGuard_ = DialogCodeGuard::Tripped;
                m.result = 0;
                return;
            }
        }
        break;
    }
    defWndProc(m);
    if (getStyleBit(ControlStyles::WantsAllKeys)) m.result |= DLGC_WANTALLKEYS;
    if (!isKeyDown(VK_MENU)) m.result |= DLGC_WANTCHARS;
}

void Control::onGetControlName(base::Message& m) {
    // The buffer is an address in the sender's memory. A message sent from
    // another thread may come from another process, where that address means
    // nothing here, so only senders on this window's own thread are answered.
    // (Posted copies never reach here: the message loop drops them.)
    auto* buffer = reinterpret_cast<wchar_t*>(m.lParam);
    if (m.wParam == 0 || !buffer || name_.empty() || InSendMessageEx(nullptr) != ISMEX_NOSEND) {
        defWndProc(m);
        return;
    }
    std::wstring wide = internal::utf::wide(name_);
    size_t n = std::min<size_t>(wide.size(), m.wParam - 1);
    if (n < wide.size()) n = internal::utf::unitsBeforeCut(wide.data(), n);
    std::memcpy(buffer, wide.data(), n * sizeof(wchar_t));
    buffer[n] = L'\0';
    m.result = static_cast<LRESULT>(n + 1);
}

}  // namespace forms::control
