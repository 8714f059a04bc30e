// One monitor of the desktop: its rectangle and its work area (without task
// bars), in virtual-screen pixels. A plain value made by the display.
#pragma once

#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Win32.h"
#include "kit/kithelper/Object.h"

namespace kit::widgets {

class Monitor : public Object {
public:
    Monitor() = default;

    // The rectangle and work area the system reports for `handle`.
    static Ref<Monitor> fromHandle(HMONITOR handle) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(handle, &info);
        auto monitor = make<Monitor>();
        monitor->handle = handle;
        monitor->x = info.rcMonitor.left;
        monitor->y = info.rcMonitor.top;
        monitor->width = info.rcMonitor.right - info.rcMonitor.left;
        monitor->height = info.rcMonitor.bottom - info.rcMonitor.top;
        monitor->clientX = info.rcWork.left;
        monitor->clientY = info.rcWork.top;
        monitor->clientWidth = info.rcWork.right - info.rcWork.left;
        monitor->clientHeight = info.rcWork.bottom - info.rcWork.top;
        return monitor;
    }

    // Two monitors are equal when they name the same system monitor.
    uint32_t toHash() const override {
        auto h = reinterpret_cast<uintptr_t>(handle);
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    bool opEquals(const Object* other) const override {
        if (other == this) return true;
        auto* monitor = dynamic_cast<const Monitor*>(other);
        return monitor && monitor->handle == handle;
    }
    virtual graphics::Rectangle getBounds() const { return graphics::Rectangle(x, y, width, height); }
    virtual graphics::Rectangle getClientArea() const {
        return graphics::Rectangle(clientX, clientY, clientWidth, clientHeight);
    }

    HMONITOR handle = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    int clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0;
};

}  // namespace kit::widgets
