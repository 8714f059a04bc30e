// A text layout changed by random sequences of ordinary operations answers as
// one made with its final settings (support/ResultTextLayout.h).
#include <gtest/gtest.h>

#include "TestDevice.h"
#include "kit/graphics/Font.h"
#include "kit/internal/win32/OS.h"
#include "support/ResultTextLayout.h"

namespace kit::graphics {
namespace {

struct TextLayoutResult : ::testing::Test {
    void SetUp() override {
        internal::win32::OS::initialize();
        device = testing_support::ScreenDevice::open();
        fonts = {Font::create(device.get(), "Tahoma", 14, KIT::NORMAL),
                 Font::create(device.get(), "Courier New", 8, KIT::BOLD)};
    }
    void TearDown() override {
        for (const auto& f : fonts) f->dispose();
        device->dispose();
    }
    Ref<testing_support::ScreenDevice> device;
    std::vector<Ref<Font>> fonts;
};

TEST_F(TextLayoutResult, RandomSequencesAnswerAsAFreshLayout) {
    const auto check = result::textLayoutCheck(device.get(), fonts);
    for (const std::string& f : result::failures(check, result::seeds(1, 120))) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace kit::graphics
