// Pieces shared by the standard controls' tests: a solid image, what a
// control paints of itself, and one pixel of an image.
#pragma once

#include <gtest/gtest.h>

#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/RGB.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"

namespace kit::widgets::test {

// Events a widget posts outside a dispatched message (a click made by the
// program) wait for the next message; one is queued so the pump delivers them.
inline void deliver(Display* display) {
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    for (int i = 0; i < 1000 && display->readAndDispatch(); ++i) {
    }
}

// A COLORREF value: 0x00BBGGRR.
inline int pixelAt(graphics::Image* image, int x, int y) {
    Ref<graphics::ImageData> data = image->getImageData();
    graphics::RGB rgb = data->palette->getRGB(data->getPixel(x, y));
    return rgb.blue << 16 | rgb.green << 8 | rgb.red;
}

// What a control draws of itself, through its printing.
inline Ref<graphics::Image> printed(Display* display, Control* control, int width, int height) {
    auto image = graphics::Image::withSize(display, width, height);
    auto gc = graphics::GC::create(image.get());
    EXPECT_TRUE(control->print(gc.get()));
    gc->dispose();
    return image;
}

inline Ref<graphics::Image> solidImage(Display* display, int width, int height, COLORREF colour) {
    auto image = graphics::Image::withSize(display, width, height);
    auto gc = graphics::GC::create(image.get());
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{0, 0, width, height};
    FillRect(gc->handle, &rect, brush);
    DeleteObject(brush);
    gc->dispose();
    return image;
}

}  // namespace kit::widgets::test
