/*
 * Chooses banner colours from the display's list system colours and the error colour from the
 * shared colour registry, and applies the given colours to a control.
 */
#include "kitx/ui/resource/UIColors.h"

#include "kit/KIT.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/ColorRegistry.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::resource {

using kitx::core::runtime::Assert;

Ref<Color> UIColors::getBannerBackground(kit::widgets::Display* display) {
    Assert::isNotNull(display);
    // The list background system colour; getBannerForeground pairs it with the list foreground.
    return display->getSystemColor(kit::KIT::COLOR_LIST_BACKGROUND);
}

Ref<Color> UIColors::getBannerForeground(kit::widgets::Display* display) {
    Assert::isNotNull(display);
    return display->getSystemColor(kit::KIT::COLOR_LIST_FOREGROUND);
}

Ref<Color> UIColors::getErrorColor(kit::widgets::Display*) {
    // Looked up in the registry on every call and not cached here.
    return UIResources::getColorRegistry()->get(std::string(UIResources::ERROR_COLOR));
}

void UIColors::setColors(kit::widgets::Control* control, Color* foreground, Color* background) {
    Assert::isNotNull(control);
    if (foreground) control->setForeground(foreground);
    if (background) control->setBackground(background);
}

}  // namespace kitx::ui::resource
