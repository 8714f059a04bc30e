// Movable, resizable bands over the common controls' "ReBarWindow32". Each
// band is a CoolItem hosting one child control (typically a tool bar); bands
// lie in rows, a row starting at a band with the native break flag. The
// program reads and sets the display order, the row breaks and the band
// sizes, and can lock the bar (no grippers). A drag start becomes DragDetect,
// a chevron press a Selection with detail ARROW on the item.
#pragma once

#include <vector>

#include "kit/widgets/Composite.h"

namespace kit::widgets {

class CoolItem;

class CoolBar : public Composite {
public:
    static Ref<CoolBar> create(Composite* parent, int style);
    static int checkStyle(int style);

    virtual CoolItem* getItem(int index);
    virtual int getItemCount();
    virtual std::vector<Ref<CoolItem>> getItems();
    // Null: error 4; disposed: error 5; -1 when not on this bar.
    virtual int indexOf(CoolItem* item);
    // For each display position, the item's position in creation order.
    virtual std::vector<int> getItemOrder();
    virtual void setItemOrder(const std::vector<int>& order);
    virtual std::vector<graphics::Point> getItemSizes();
    virtual void setItemSizes(const std::vector<graphics::Point>& sizes);
    virtual std::vector<int> getWrapIndices();
    virtual void setWrapIndices(const std::vector<int>& indices);
    virtual void setItemLayout(const std::vector<int>& order, const std::vector<int>& wrapIndices,
                               const std::vector<graphics::Point>& sizes);
    virtual bool getLocked();
    virtual void setLocked(bool locked);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    void removeControl(Control* control) override;
    Control* findThemeControl() override;
    void drawThemeBackground(HDC hdc, HWND hwnd, const RECT& rect) override;
    void applyBackgroundPixel(graphics::OptionalPixel pixel) override;
    void applyForegroundPixel(graphics::OptionalPixel pixel) override;

    std::wstring windowClass() override { return REBARCLASSNAMEW; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onCommand(WPARAM wParam, LPARAM lParam) override;
    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onNotify(WPARAM wParam, LPARAM lParam) override;
    Result onSetRedraw(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) override;

    // ---- Used by the items ---------------------------------------------------------
    virtual void createItem(CoolItem* item, int index);
    virtual void destroyItem(CoolItem* item);
    // The width a band needs beyond its child's ideal width.
    virtual int getMargin(int index);
    virtual int getLastIndexOfRow(int index);
    virtual bool isLastItemOfRow(int index);
    CoolItem* itemOfId(int id) const;
    // The separator after a band that does not end its row.
    int separatorWidth() const;

protected:
    CoolBar(Composite* parent, int style);

    void checkSubclass(std::source_location = std::source_location::current()) override {}
    void createHandle() override;
    void createWidget() override;
    int widgetStyle() override;
    void releaseChildren(bool destroy) override;
    void releaseHandle() override;
    void destroyWidget() override;

private:
    void resizeToPreferredWidth(int index);
    void resizeToMaximumWidth(int index);
    void setItemColors(COLORREF foreground, COLORREF background);
    LRESULT send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(handle, msg, wParam, lParam);
    }
    bool bandInfo(int index, UINT mask, REBARBANDINFOW& info) const;
    bool setBandInfo(int index, REBARBANDINFOW& info) const;

    std::vector<Ref<CoolItem>> itemsById;
    std::vector<CoolItem*> creationOrder;  // the items hold themselves in itemsById
    bool locked = false;
    bool sizingSelf = false;
    // Calls under way in the native procedure. The bands resize their
    // controls inside them, and a listener may dispose the bar there: the
    // window then leaves its parent, hidden, and is destroyed once the
    // outermost call has returned.
    int nativeCalls = 0;
    HWND destroyAfterCall = nullptr;

    friend class CoolItem;
};

}  // namespace kit::widgets
