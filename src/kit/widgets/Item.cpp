/*
 * Keeps an item's text and image behind accessors that first run checkWidget. A subclass overrides
 * the setters to push values into its native owner, then calls these. setImage raises
 * KIT::ERROR_ARGUMENT_NOT_VALID for a disposed image before assigning it. releaseWidget runs the
 * widget release and then drops both values.
 */
#include "kit/widgets/Item.h"

#include "kit/KIT.h"
#include "kit/graphics/Image.h"

namespace kit::widgets {

Item::Item(Widget* parent, int style) : Widget(parent, style) {}
Item::~Item() = default;

Ref<graphics::Image> Item::getImage() const {
    checkWidget();
    return image;
}

std::string Item::getText() const {
    checkWidget();
    return text;
}

void Item::setImage(Ref<graphics::Image> newImage) {
    checkWidget();
    if (newImage && newImage->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    image = std::move(newImage);
}

void Item::setText(std::string_view newText) {
    checkWidget();
    text = std::string(newText);
}

void Item::releaseWidget() {
    Widget::releaseWidget();
    text.clear();
    image = nullptr;
}

}  // namespace kit::widgets
