// A row or column of buttons over the common controls' "ToolbarWindow32".
// Its ToolItems are push, check, radio, separator and drop-down buttons; the
// bar hands out their command ids (an item's id is its slot in itemsById and
// the idCommand of its native button), keeps the three shared image lists
// (normal, disabled, hot), lays the buttons out and turns the native
// commands and notifications into the items' Selection events.
#pragma once

#include <vector>

#include "kit/widgets/Composite.h"

namespace kit::widgets {

class ImageList;
class ToolItem;

class ToolBar : public Composite {
public:
    static Ref<ToolBar> create(Composite* parent, int style);
    static int checkStyle(int style);

    virtual ToolItem* getItem(int index);
    // Null point: error 4; null when no item is there.
    virtual ToolItem* getItemAt(const graphics::Point* point);
    virtual int getItemCount();
    virtual std::vector<Ref<ToolItem>> getItems();
    virtual int getRowCount();
    // Null: error 4; disposed: error 5; -1 when the item is not on this bar.
    virtual int indexOf(ToolItem* item);

    virtual Ref<ImageList> getImageList();
    virtual Ref<ImageList> getHotImageList();
    virtual Ref<ImageList> getDisabledImageList();
    virtual void setImageList(Ref<ImageList> list);
    virtual void setHotImageList(Ref<ImageList> list);
    virtual void setDisabledImageList(Ref<ImageList> list);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    graphics::Rectangle computeTrim(int x, int y, int width, int height) override;
    void setFont(graphics::Font* font) override;
    void setRedraw(bool redraw) override;
    bool setParent(Composite* parent) override;
    bool mnemonicHit(char16_t key) override;
    bool mnemonicMatch(char16_t key) override;
    bool setTabItemFocus() override;
    void removeControl(Control* control) override;
    void setBoundsFlags(int x, int y, int width, int height, UINT flags) override;
    void applyBackgroundImage(HBITMAP bitmap) override;
    void applyBackgroundPixel(graphics::OptionalPixel pixel) override;
    bool toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text) override;

    std::wstring windowClass() override { return TOOLBARCLASSNAMEW; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onCaptureChanged(WPARAM wParam, LPARAM lParam) override;
    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onCommand(WPARAM wParam, LPARAM lParam) override;
    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onKillFocus(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonUp(WPARAM wParam, LPARAM lParam) override;
    Result onMouseLeave(WPARAM wParam, LPARAM lParam) override;
    Result onNotify(WPARAM wParam, LPARAM lParam) override;
    Result onSetFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onWindowPosChanging(WPARAM wParam, LPARAM lParam) override;
    Result wmCommandChild(WPARAM wParam, LPARAM lParam) override;
    Result wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) override;

    // ---- Used by the items ---------------------------------------------------------
    virtual void createItem(ToolItem* item, int index);
    virtual void destroyItem(ToolItem* item);
    virtual void layoutItems();
    virtual void setDropDownStyles(bool enabled);
    virtual void setRowCount(int count);
    // A flat bar without themes is transparent over a background of its own
    // or of an ancestor.
    virtual void updateTransparentStyle(bool transparent);
    // The item of a command id, or null.
    ToolItem* itemOfId(int id) const;
    bool inSyntheticClick = false;

protected:
    ToolBar(Composite* parent, int style);

    void checkSubclass(std::source_location = std::source_location::current()) override {}
    void checkBuffered() override;
    void createHandle() override;
    void createWidget() override;
    int widgetStyle() override;
    void setDefaultFont() override;
    void enableWidget(bool enabled) override;
    void releaseChildren(bool destroy) override;
    void releaseWidget() override;

private:
    // The index of the first item whose mnemonic is `key`; -1 when none.
    int mnemonicIndex(char16_t key) const;
    // Whether some item has a text, and some item an image.
    std::pair<bool, bool> textAndImage();
    void releaseImageLists();
    // Ends the native bar's press in progress (see destroyItem).
    void endNativePress();
    // Moves every hosted control over its separator (the last step of layoutItems).
    void placeControls();
    LRESULT send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(handle, msg, wParam, lParam);
    }

    int savedHotId = -1;
    std::vector<Ref<ToolItem>> itemsById;
    bool sizingSelf = false;
    // While the native bar handles a button release (see callWindowProc), and
    // whether a layout left the hosted controls to be placed after it.
    bool inNativeRelease = false;
    bool controlsPending = false;
    Ref<ImageList> imageList, disabledImageList, hotImageList;

    friend class ToolItem;
};

}  // namespace kit::widgets
