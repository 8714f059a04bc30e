/*
 * Measures the dialog font once and turns dialog units into the pixel margins, spacing and least
 * button width that fillDefaults and the layout generator read.
 */
#include "kitx/ui/layout/LayoutConstants.h"

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/widgets/Display.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::layout {
namespace {

using kit::graphics::Point;

struct Constants {
    Point margins{0, 0}, spacing{0, 0}, minButtonSize{0, 0};
};

// Dialog units: a horizontal unit is a quarter of the average character
// width, a vertical one an eighth of the font height (rounded as the
// system's dialog template conversion does).
Constants measure() {
    kit::Ref<kit::widgets::Display> display = kit::widgets::Display::getCurrent();
    // Without a display on this thread there is no font to measure, so this raises the
    // invalid-thread error.
    if (!display) kit::KIT::error(kit::KIT::ERROR_INVALID_THREAD_ACCESS);
    kit::Ref<kit::graphics::GC> gc = kit::graphics::GC::create(display.get());
    kit::Ref<kit::graphics::FontMetrics> metrics;
    try {
        kit::Ref<kit::graphics::Font> font = resource::UIResources::getDialogFont();
        gc->setFont(font.get());
        metrics = gc->getFontMetrics();
    } catch (...) {
        gc->dispose();
        throw;
    }
    gc->dispose();
    int charWidth = metrics->getAverageCharWidth(), height = metrics->getHeight();
    // With an average width of 6, four units give (24 + 2) / 4 = 6 pixels; with a height of 13,
    // four units give (52 + 4) / 8 = 7.
    auto horizontal = [&](int units) { return (charWidth * units + 2) / 4; };
    auto vertical = [&](int units) { return (height * units + 4) / 8; };
    Constants c;
    c.margins = Point(horizontal(7), vertical(7));
    c.spacing = Point(horizontal(4), vertical(4));
    c.minButtonSize = Point(horizontal(61), 0);
    return c;
}

const Constants& constants() {
    // Measured on the first call; if measure throws, the next call tries again, since a static
    // local whose initializer throws stays uninitialized.
    static const Constants c = measure();
    return c;
}

}  // namespace

const Point& LayoutConstants::getMargins() { return constants().margins; }
const Point& LayoutConstants::getSpacing() { return constants().spacing; }
const Point& LayoutConstants::getMinButtonSize() { return constants().minButtonSize; }

}  // namespace kitx::ui::layout
