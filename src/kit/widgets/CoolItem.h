// One band of a CoolBar. It hosts one control of the bar and reports and sets
// the band's size, preferred (ideal) size and minimum size, and whether it
// starts a row. Sizes follow the bar's orientation: on a vertical bar width
// and height are the band's thickness and length. The item finds its band by
// id on every call; an item its bar no longer holds answers empty sizes.
#pragma once

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/widgets/Item.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class Control;
class CoolBar;

class CoolItem : public Item {
public:
    static Ref<CoolItem> create(CoolBar* parent, int style);
    // Inserted at `index`; error 6 outside 0..count.
    static Ref<CoolItem> createAt(CoolBar* parent, int style, int index);

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    virtual CoolBar* getParent();
    virtual Control* getControl();
    virtual void setControl(Control* control);
    virtual graphics::Point computeSize(int wHint, int hHint);
    virtual graphics::Rectangle getBounds();
    virtual graphics::Rectangle getClientArea();
    virtual graphics::Point getSize();
    virtual void setSize(int width, int height);
    virtual void setSizePoint(const graphics::Point* size);
    virtual graphics::Point getPreferredSize();
    virtual void setPreferredSize(int width, int height);
    virtual void setPreferredSizePoint(const graphics::Point* size);
    virtual graphics::Point getMinimumSize();
    virtual void setMinimumSize(int width, int height);
    virtual void setMinimumSizePoint(const graphics::Point* size);
    virtual bool getWrap();
    virtual void setWrap(bool wrap);

    int getBandId() const { return bandId; }

protected:
    CoolItem(CoolBar* parent, int style);

    void destroyWidget() override;
    void releaseHandle() override;

private:
    // The band's index, or -1 when the bar no longer holds it.
    int bandIndex();
    bool vertical() const;

    CoolBar* parent = nullptr;  // non-owning: the bar holds its items
    // Weak: the control holds the bar, which holds its items.
    WeakRef<Control> control;
    int bandId = -1;
    bool preferredSizeSet = false;
    bool minimumSizeSet = false;

    friend class CoolBar;
};

}  // namespace kit::widgets
