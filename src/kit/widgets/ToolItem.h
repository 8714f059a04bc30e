// One button of a ToolBar: push, check, radio, separator or drop-down. It has
// no window of its own: it names its native button by its command id and
// finds the button's position with TB_COMMANDTOINDEX when it needs one. A
// separator may carry a control of the bar, centred over it.
#pragma once

#include <string>
#include <string_view>

#include "kit/graphics/Rectangle.h"
#include "kit/widgets/Item.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class Control;
class ToolBar;

class ToolItem : public Item {
public:
    static Ref<ToolItem> create(ToolBar* parent, int style);
    // Inserted at `index`; error 6 outside 0..count.
    static Ref<ToolItem> createAt(ToolBar* parent, int style, int index);
    static int checkStyle(int style);

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    virtual graphics::Rectangle getBounds();
    virtual Control* getControl();
    virtual void setControl(Control* control);
    virtual Ref<graphics::Image> getDisabledImage();
    virtual void setDisabledImage(Ref<graphics::Image> image);
    virtual Ref<graphics::Image> getHotImage();
    virtual void setHotImage(Ref<graphics::Image> image);
    virtual bool getEnabled();
    virtual bool isEnabled();
    virtual void setEnabled(bool enabled);
    virtual bool getSelection();
    virtual void setSelection(bool selected);
    virtual ToolBar* getParent();
    virtual std::string getToolTipText();
    virtual void setToolTipText(std::string_view text);
    virtual int getWidth();
    virtual void setWidth(int width);
    // Presses the button as the mouse would; `dropDown` presses its arrow.
    virtual void click(bool dropDown);

    void setImage(Ref<graphics::Image> image) override;
    void setText(std::string_view text) override;

    // ---- Used by the bar -----------------------------------------------------------
    int getButtonStyle() const;
    int getCommandId() const { return commandId; }
    Result handleCommand(WPARAM wParam, LPARAM lParam);
    void updateImages(bool enabled);
    void resizeControl();
    void releaseImages();
    bool setRadioSelection(bool value);

protected:
    ToolItem(ToolBar* parent, int style);

    void destroyWidget() override;
    void releaseHandle() override;
    void releaseWidget() override;

private:
    void selectRadio();
    int nativeIndex() const;
    LRESULT sendBar(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    ToolBar* parent = nullptr;  // non-owning: the bar holds its items
    // Weak: the control holds the bar, which holds its items.
    WeakRef<Control> control;
    std::string toolTipText;
    Ref<graphics::Image> disabledImage, hotImage, generatedDisabledImage;
    int commandId = -1;

    friend class ToolBar;
};

}  // namespace kit::widgets
