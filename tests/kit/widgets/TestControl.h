// A control without a parent, for the display's tests: it makes a plain
// window of the display's class, registers it in the control table and
// records the messages the display's window procedure hands it.
#pragma once

#include <vector>

#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"

namespace testing_support {

class TestControl : public kit::widgets::Control {
public:
    static constexpr UINT kPing = WM_APP + 7;

    static kit::Ref<TestControl> open(kit::widgets::Display* display) {
        kit::Ref<TestControl> c(new TestControl());
        c->display = display;
        c->handle = CreateWindowExW(0, display->windowClass.c_str(), L"test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        display->addControl(c->handle, c.get());
        return c;
    }
    // Unmaps and destroys the window.
    void close() {
        if (!handle) return;
        kit::Ref<Object> keep = display->removeControl(handle);
        DestroyWindow(handle);
        handle = nullptr;
    }

    std::wstring windowClass() override { return display->windowClass; }
    WNDPROC windowClassProc() override { return kit::widgets::Display::getWindowProc(); }
    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kPing || msg == WM_KEYDOWN || msg == WM_NOTIFY) {
            seen.push_back(msg);
            if (onPing) onPing();
            return 1;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    std::vector<UINT> seen;
    std::function<void()> onPing;

private:
    TestControl() = default;
};

}  // namespace testing_support
