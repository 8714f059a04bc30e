// A button over the system "BUTTON" class: push, check (with a grayed third
// state), radio (grouped by the parent), toggle (a push button that stays
// down), arrow (drawn by the toolkit) and command link (a push button with a
// note). Clicks are reported as posted Selection events.
//
// Check, radio and toggle buttons use the non-automatic native kinds: the
// native control never changes its own check state; the button does.
#pragma once

#include <string>
#include <string_view>

#include "kit/widgets/Control.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class ImageList;

class Button : public Control {
public:
    // The command-link kind; on a composite the same bit means "no radio group".
    static constexpr int COMMAND_LINK = 0x400000;

    static Ref<Button> create(Composite* parent, int style);

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    virtual int getAlignment();
    virtual void setAlignment(int alignment);
    virtual bool isDefaultButton();
    // Only push buttons; makes the button its shell's default or not.
    virtual void setDefault(bool value);
    virtual bool getGrayed();
    virtual void setGrayed(bool grayed);
    virtual Ref<graphics::Image> getImage();
    virtual void setImage(graphics::Image* image);
    virtual std::string getNote();
    virtual void setNote(std::string_view note);
    virtual bool getSelection();
    virtual void setSelection(bool selected);
    virtual std::string getText();
    virtual void setText(std::string_view text);
    // A native click: Selection follows, no mouse events.
    virtual void click();

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    std::string getNameText() const override { return text; }
    bool isTabItem() override;
    bool mnemonicHit(char16_t key) override;
    bool mnemonicMatch(char16_t key) override;
    bool setRadioFocus() override;
    bool setRadioSelection(bool value) override;
    bool trySetFocus() override;
    bool restoreSavedFocus() override;
    int defaultBackground() override;
    int defaultForeground() override;
    void printWidget(HWND hwnd, graphics::GC* gc) override;

    std::wstring windowClass() override { return L"BUTTON"; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onKillFocus(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonUp(WPARAM wParam, LPARAM lParam) override;
    Result onSetFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onSysColorChange(WPARAM wParam, LPARAM lParam) override;
    Result onUpdateUIState(WPARAM wParam, LPARAM lParam) override;
    Result wmColorChild(WPARAM wParam, LPARAM lParam) override;
    Result wmCommandChild(WPARAM wParam, LPARAM lParam) override;
    Result wmDrawChild(WPARAM wParam, LPARAM lParam) override;

    static int checkStyle(int style);

protected:
    Button(Composite* parent, int style);

    void createHandle() override;
    int widgetStyle() override;
    void enableWidget(bool enabled) override;
    void releaseWidget() override;

    virtual void applyImage(graphics::Image* image);
    virtual void applyText(std::string_view text);
    virtual int computeCenteringMargin();
    // The size the image shows at: its own, or its copy's once it is disposed.
    graphics::Point shownImageSize();
    virtual void selectRadio();
    // 0 clear, 1 set, 2 indeterminate.
    virtual void updateCheckState(int checkState);

private:
    bool isKind(int bits) const { return (style & bits) != 0; }
    // The native alignment bits for the style, over `bits` with them cleared.
    LONG_PTR alignedStyle(LONG_PTR bits) const;
    // The image-list record for the current text: image left of a text, or
    // aligned like the button when there is no text.
    void fillImageListAlignment(BUTTON_IMAGELIST& record, std::string_view forText);
    void rebuildImageList();
    // A right-to-left copy of the image for older common controls; kept in
    // bitmapImage, whose handle is answered.
    HANDLE mirroredImage(graphics::Image* value, HANDLE native, bool icon);

    std::string text;
    std::string note;
    Ref<graphics::Image> image;
    Ref<graphics::Image> bitmapImage;
    Ref<graphics::Image> disabledImage;
    Ref<ImageList> imageList;
    bool ignoreMouse = false;
    bool grayed = false;
};

}  // namespace kit::widgets
