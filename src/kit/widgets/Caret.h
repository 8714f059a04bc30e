// The text caret of a Canvas.
//
// Windows has one caret per thread, and it exists natively only while its
// window has the keyboard focus. A Caret therefore keeps its own position,
// size, image and font, and its canvas rebuilds the native caret whenever the
// focus comes back. It also places an input method's composition and
// candidate windows at the caret and gives the composition window the caret's
// font. Blinking is left to the system.
//
// Ownership: the canvas holds its current caret; the caret points back at
// the canvas without owning it.
#pragma once

#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/widgets/Widget.h"

namespace kit::widgets {

class Canvas;

class Caret : public Widget {
public:
    // A caret of `parent`; it becomes the canvas's caret when it has none.
    static Ref<Caret> create(Canvas* parent, int style);

    virtual graphics::Rectangle getBounds();
    virtual Ref<graphics::Font> getFont();
    virtual Ref<graphics::Image> getImage();
    virtual graphics::Point getLocation();
    virtual Canvas* getParent();
    virtual graphics::Point getSize();
    virtual bool getVisible();
    virtual bool isVisible();
    virtual void setBounds(int x, int y, int width, int height);
    virtual void setBoundsRect(const graphics::Rectangle* rect);
    // Error 5 for a disposed font; null goes back to the default font.
    virtual void setFont(graphics::Font* font);
    // Error 5 for a disposed image; null goes back to a plain bar.
    virtual void setImage(graphics::Image* image);
    virtual void setLocation(int x, int y);
    virtual void setLocationPoint(const graphics::Point* location);
    virtual void setSize(int width, int height);
    virtual void setSizePoint(const graphics::Point* size);
    virtual void setVisible(bool visible);

    // ---- Used by the canvas ---------------------------------------------------------
    virtual bool hasFocus();
    // This caret is its canvas's caret and the canvas has the focus.
    virtual bool isFocusCaret();
    // The canvas gained the focus, or the native caret must be rebuilt.
    virtual void setFocus();
    virtual void killFocus();
    virtual void setImeFont();
    virtual void updateImeWindow();

protected:
    // Puts the native caret back where this caret stands after a scroll moved it (Canvas::scroll).
    friend class Canvas;

    Caret(Canvas* parent, int style);

    virtual void createWidget();
    virtual HFONT defaultFont();
    virtual void move();
    virtual void resize();
    virtual void restoreImeFont();
    // The caret width: the system's for a width of 0.
    int effectiveWidth();

    void releaseParent() override;
    void releaseWidget() override;

    Canvas* parent = nullptr;  // non-owning: the canvas holds its caret
    int x = 0, y = 0, width = 0, height = 0;
    bool moved = false;
    bool resized = false;
    bool visible = false;
    Ref<graphics::Image> image;
    Ref<graphics::Font> font;
    bool hasOldFont = false;
    LOGFONTW oldFont{};
};

}  // namespace kit::widgets
