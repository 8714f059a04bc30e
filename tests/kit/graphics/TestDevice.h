// A device over the screen, for the graphics tests that need one. The
// display is the toolkit's real device; these tests only need device
// contexts and the tracking the base class gives.
#pragma once

#include "kit/graphics/Device.h"

namespace testing_support {

class ScreenDevice : public kit::graphics::Device {
public:
    static kit::Ref<ScreenDevice> open(const kit::graphics::DeviceData* data = nullptr) {
        kit::Ref<ScreenDevice> d(new ScreenDevice());
        d->createDevice(data);
        return d;
    }
    HDC internalNewGC(kit::graphics::GCData*) override { return GetDC(nullptr); }
    void internalDisposeGC(HDC hdc, kit::graphics::GCData*) override { ReleaseDC(nullptr, hdc); }

    int destroyed = 0;

protected:
    void destroy() override { ++destroyed; }
};

}  // namespace testing_support
