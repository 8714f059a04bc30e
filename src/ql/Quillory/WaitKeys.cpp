#include "ql/Quillory/WaitKeys.h"

#include <windows.h>

#include "forms/application/Application.h"
#include "forms/base/Interfaces.h"
#include "kit/widgets/Display.h"

namespace ql::Quillory::WaitKeys {

namespace {

class DisplayKeys final : public forms::base::IMessageFilter {
public:
    bool preFilterMessage(forms::base::Message& m) override {
        if (m.msg < WM_KEYFIRST || m.msg > WM_KEYLAST) return false;
        auto display = kit::widgets::Display::getCurrent();
        if (!display || display->isDisposed()) return false;
        MSG msg{};
        msg.hwnd = m.hWnd;
        msg.message = m.msg;
        msg.wParam = m.wParam;
        msg.lParam = m.lParam;
        msg.time = m.time;
        msg.pt = m.pt;
        // The display's answer is the toolkit loop's: a translated key is
        // not dispatched, and the events it raised (a pressed button's
        // Selection) are delivered now, as that loop delivers them after
        // each message, not once the wait is over.
        if (!display->filterMessage(&msg)) return false;
        display->runDeferredEvents();
        return true;
    }
};

DisplayKeys& filter() {
    static DisplayKeys instance;
    return instance;
}

bool& routed() {
    static bool value = false;
    return value;
}

}  // namespace

void route() {
    if (routed()) return;
    forms::application::Application::addMessageFilter(&filter());
    routed() = true;
}

void unroute() {
    if (!routed()) return;
    forms::application::Application::removeMessageFilter(&filter());
    routed() = false;
}

}  // namespace ql::Quillory::WaitKeys
