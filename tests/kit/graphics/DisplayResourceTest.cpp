// Graphics resources on the toolkit's real device, the display: made without
// a device they land on the calling thread's display, and contexts for the
// display and its controls read their defaults from it.
#include <gtest/gtest.h>

#include "support/KitErrors.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"

using namespace kit::graphics;
using kit::KIT;
using kit::Ref;
using kit::widgets::Display;
using kit::widgets::Shell;

TEST(GraphicsOnTheDisplay, ResourcesWithoutADeviceUseTheThreadsDisplay) {
    kit::internal::win32::OS::initialize();
    Ref<Display> display = Display::getDefault();
    auto color = Color::create(nullptr, 1, 2, 3);
    auto font = Font::create(nullptr, "Tahoma", 10, KIT::ITALIC);
    EXPECT_EQ(color->getDevice().get(), display.get());
    EXPECT_EQ(font->getDevice().get(), display.get());
    EXPECT_EQ(font->getFontData()[0]->getHeight(), 10);
    EXPECT_EQ(font->getFontData()[0]->getStyle(), KIT::ITALIC);

    // A context on the display itself starts with the system font.
    auto gc = GC::create(display.get());
    EXPECT_EQ(gc->getDevice().get(), display.get());
    EXPECT_EQ(gc->getGCData()->font->handle, display->getSystemFont()->handle);
    gc->syncAttributes(GC::FONT);
    EXPECT_EQ(GetCurrentObject(gc->handle, OBJ_FONT), display->getSystemFont()->handle);
    gc->dispose();

    // And one on a control, through the control's device context.
    auto shell = Shell::create(display.get());
    auto onShell = GC::create(shell.get());
    EXPECT_EQ(onShell->getGCData()->device, display.get());
    EXPECT_EQ(WindowFromDC(onShell->handle), shell->getHandle());
    onShell->dispose();
    shell->dispose();

    color->dispose();
    font->dispose();
    display->dispose();
    EXPECT_TRUE(display->isDisposed());
}
