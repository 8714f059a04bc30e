// A listener of a colour or font registry may drop the last reference to it
// while a put tells of the change; the put finishes on the registry, which
// goes afterwards. Every object freed in this program is overwritten first,
// so a put that went on with a freed registry stops the program.
#include <gtest/gtest.h>

#include "kit/graphics/FontData.h"
#include "kit/graphics/RGB.h"
#include "kit/widgets/Display.h"
#include "kitx/ui/resource/ColorRegistry.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/ResourceRegistry.h"
#include "support/FreedMemoryPoison.h"
#include "support/PropertyListeners.h"

using namespace kitx::ui::resource;
using kit::Ref;
using kit_test::PropertyListener;

TEST(RegistryPutLifetime, AListenerThatDropsTheRegistryLeavesItAliveToTheEndOfThePut) {
    Ref<kit::widgets::Display> display = kit::widgets::Display::getDefault();
    {
        Ref<ColorRegistry> colours = ColorRegistry::createWithDisplay(display.get(), OnDisplayDispose::Keep);
        colours->put("accent", kit::graphics::RGB(10, 20, 30));
        ASSERT_TRUE(colours->get("accent"));  // a colour made: the put retires it
        colours->addListener(kit::make<PropertyListener>([&](const auto&) { colours = nullptr; }));
        ColorRegistry* raw = colours.get();
        raw->put("accent", kit::graphics::RGB(40, 50, 60));
        EXPECT_EQ(colours, nullptr);
    }
    {
        Ref<FontRegistry> fonts = FontRegistry::createForDisplay(display.get(), OnDisplayDispose::Keep);
        fonts->put("heading", {kit::make<kit::graphics::FontData>("Tahoma", 9, 0)});
        ASSERT_TRUE(fonts->get("heading"));  // a font made: the put retires it
        fonts->addListener(kit::make<PropertyListener>([&](const auto&) { fonts = nullptr; }));
        FontRegistry* raw = fonts.get();
        raw->put("heading", {kit::make<kit::graphics::FontData>("Tahoma", 11, 0)});
        EXPECT_EQ(fonts, nullptr);
    }
}
