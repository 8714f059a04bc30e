// The toolkit-drawn composite meant for custom drawing, and the base of
// top-level windows.
//
// A canvas adds a text caret, scrolling of a rectangle of its own pixels (and
// optionally of the children inside it) and background filling on demand.
// The caret exists natively only while the canvas has the focus: the canvas
// rebuilds it on WM_SETFOCUS and destroys it on WM_KILLFOCUS.
#pragma once

#include "kit/widgets/Composite.h"

namespace kit::graphics {
class GC;
}

namespace kit::widgets {

class Caret;
class IME;

class Canvas : public Composite {
public:
    static Ref<Canvas> create(Composite* parent, int style);

    // Fills the rectangle with the canvas's background now.
    virtual void clearArea(int x, int y, int width, int height);
    // Fills the rectangle of `gc` with the canvas's background, or with the
    // context's background colour when the canvas has none of its own.
    virtual void drawBackgroundOnGC(graphics::GC* gc, int x, int y, int width, int height);
    virtual Caret* getCaret();
    // The caret takes the font first, so it is sized for the new text.
    void setFont(graphics::Font* font) override;
    // Error 5 for a disposed caret (the field is replaced first).
    virtual void setCaret(Caret* caret);
    // The input-method support that shows compositions inline, or null.
    virtual IME* getIME();
    virtual void setIME(IME* ime);
    // Moves the pixels of (x, y, width, height) to (destX, destY); with `all`
    // the children over that rectangle move too. The pending paint is done
    // first: a Paint listener's failure is raised here, and one that disposes
    // the canvas stops the scroll with "Widget is disposed".
    virtual void scroll(int destX, int destY, int x, int y, int width, int height, bool all);

    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onInputLangChange(WPARAM wParam, LPARAM lParam) override;
    Result onImeComposition(WPARAM wParam, LPARAM lParam) override;
    Result onKillFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSetFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onWindowPosChanged(WPARAM wParam, LPARAM lParam) override;
    Result onWindowPosChanging(WPARAM wParam, LPARAM lParam) override;

protected:
    Canvas();
    Canvas(Composite* parent, int style);
    ~Canvas() override;

    void releaseChildren(bool destroy) override;

    Ref<Caret> caret;
    Ref<IME> ime;
};

}  // namespace kit::widgets
