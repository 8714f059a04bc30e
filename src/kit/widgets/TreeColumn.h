// One column of a Tree: an item of the tree's header control.
//
// The column keeps its header text and image, its alignment (style bits),
// whether the user may resize or move it, and its header tool-tip text. Its
// width and position live only in the header and are read back on demand.
// The tree sends the column's Resize, Move and Selection events from the
// header's notifications.
#pragma once

#include <string>
#include <string_view>

#include "kit/widgets/Item.h"

namespace kit::events { class ControlListener; class SelectionListener; }

namespace kit::widgets {

class Tree;

class TreeColumn : public Item {
public:
    // A column at the end, or at `index` (error 6 outside 0..count).
    static Ref<TreeColumn> create(Tree* parent, int style);
    static Ref<TreeColumn> create(Tree* parent, int style, int index);

    virtual void addControlListener(events::ControlListener* listener);
    virtual void removeControlListener(events::ControlListener* listener);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    virtual int getAlignment();
    virtual void setAlignment(int alignment);
    virtual bool getMoveable();
    virtual void setMoveable(bool moveable);
    virtual bool getResizable();
    virtual void setResizable(bool resizable);
    virtual std::string getToolTipText();
    virtual void setToolTipText(std::string_view text);
    virtual int getWidth();
    virtual void setWidth(int width);
    virtual Tree* getParent() const;
    // The width that shows the header and every visible cell.
    virtual void pack();

    void setImage(Ref<graphics::Image> image) override;
    void setText(std::string_view text) override;

    int getToolTipId() const { return toolTipId; }

protected:
    TreeColumn(Tree* parent, int style);
    ~TreeColumn() override;

    void checkSubclass() override;
    void destroyWidget() override;
    void releaseHandle() override;
    void releaseParent() override;

private:
    friend class Tree;

    static int checkStyle(int style);
    void applyHeaderImage(graphics::Image* image, bool asSortBitmap, bool onRight);
    void setSortDirection(int direction);
    void updateToolTip(int index);
    int headerIndex();

    Tree* parent = nullptr;  // non-owning: the tree holds its columns
    bool resizable = true;
    bool moveable = false;
    std::string toolTipText;
    int toolTipId = 0;
    bool hasToolTip = false;
};

}  // namespace kit::widgets
