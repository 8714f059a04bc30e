// A non-interactive control over the system "STATIC" class: a text (drawn
// natively), an image (drawn by the label in owner-draw mode) or, with
// SEPARATOR, an etched or sunken line. A mnemonic in the text moves the focus
// to the next sibling.
#pragma once

#include <string>
#include <string_view>

#include "kit/widgets/Control.h"

namespace kit::widgets {

class Label : public Control {
public:
    static Ref<Label> create(Composite* parent, int style);
    static int checkStyle(int style);

    virtual int getAlignment();
    virtual void setAlignment(int alignment);
    virtual Ref<graphics::Image> getImage();
    // A text label switches to image mode; null leaves it showing only its background.
    virtual void setImage(graphics::Image* image);
    virtual std::string getText();
    virtual void setText(std::string_view text);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    std::string getNameText() const override { return text; }
    bool mnemonicHit(char16_t key) override;
    bool mnemonicMatch(char16_t key) override;

    std::wstring windowClass() override { return L"STATIC"; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onUpdateUIState(WPARAM wParam, LPARAM lParam) override;
    Result wmColorChild(WPARAM wParam, LPARAM lParam) override;
    Result wmDrawChild(WPARAM wParam, LPARAM lParam) override;

protected:
    Label(Composite* parent, int style);

    void createHandle() override;
    int widgetStyle() override;
    int widgetExtStyle() override;
    void releaseWidget() override;

private:
    bool isOwnerDraw() const;
    // The native text alignment for the style, over `bits` with the type bits cleared.
    LONG_PTR textStyle(LONG_PTR bits) const;

    std::string text;
    Ref<graphics::Image> image;
};

}  // namespace kit::widgets
