// The base of widgets that live inside a control instead of owning a window:
// menu items, tray items, tree, table, column, tool and cool items.
//
// An item adds a text and an image to the widget. It has no window of its
// own: a subclass pushes text and image into its native owner by overriding
// the setters and calling these.
#pragma once

#include <string>
#include <string_view>

#include "kit/graphics/Image.h"
#include "kit/widgets/Widget.h"

namespace kit::widgets {

class Item : public Widget {
public:
    virtual Ref<graphics::Image> getImage() const;
    virtual std::string getText() const;
    // A disposed image is error 5 and keeps the old one; null clears it.
    virtual void setImage(Ref<graphics::Image> image);
    virtual void setText(std::string_view text);

    std::string getNameText() const override { return getText(); }

protected:
    Item(Widget* parent, int style);
    ~Item() override;

    // Any subclass of an item is allowed.
    void checkSubclass(std::source_location = std::source_location::current()) override {}
    void releaseWidget() override;

    std::string text;
    Ref<graphics::Image> image;
};

}  // namespace kit::widgets
