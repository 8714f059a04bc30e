// A display for each test, disposed at its end, and small image checks.
#pragma once

#include <gtest/gtest.h>

#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"

struct DisplayTest : ::testing::Test {
    kit::Ref<kit::widgets::Display> display;
    void SetUp() override {
        kit::internal::win32::OS::initialize();
        display = kit::widgets::Display::getDefault();
    }
    void TearDown() override {
        if (display && !display->isDisposed()) display->dispose();
    }
};

// Whether every pixel of the image reads back as pure red, at 6 x 6: the
// framework's missing image.
inline bool isMissingImage(kit::graphics::Image* image) {
    if (!image) return false;
    auto data = image->getImageData();
    if (data->width != 6 || data->height != 6) return false;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            kit::graphics::RGB rgb = data->palette->getRGB(data->getPixel(x, y));
            if (!(rgb == kit::graphics::RGB(255, 0, 0))) return false;
        }
    }
    return true;
}
