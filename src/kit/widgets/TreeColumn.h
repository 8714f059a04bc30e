// One column of a Tree: an item of the tree's header control.
//
// The column keeps its header text and image, its alignment (style bits),
// whether the user may resize or move it, and its header tool-tip text. Its
// width and position live only in the header and are read back on demand.
// The tree sends the column's Resize, Move and Selection events from the
// header's notifications.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/widgets/HeaderColumn.h"

namespace kit::widgets {

class Tree;

class TreeColumn : public HeaderColumn {
public:
    // A column at the end, or at `index` (error 6 outside 0..count).
    static Ref<TreeColumn> create(Tree* parent, int style);
    static Ref<TreeColumn> create(Tree* parent, int style, int index);

    virtual void setAlignment(int alignment);
    void setToolTipText(std::string_view text) override;
    virtual int getWidth();
    virtual void setWidth(int width);
    virtual Tree* getParent() const;
    // The width that shows the header and every visible cell.
    virtual void pack();

    void setImage(Ref<graphics::Image> image) override;
    void setText(std::string_view text) override;

protected:
    TreeColumn(Tree* parent, int style);
    ~TreeColumn() override;

    void destroyWidget() override;
    void releaseHandle() override;
    void releaseParent() override;

private:
    friend class Tree;

    void applyHeaderImage(graphics::Image* image, bool asSortBitmap, bool onRight);
    void setSortDirection(int direction);
    void updateToolTip(int index);
    // The column's position in the header; none without a header.
    std::optional<int> headerIndex();

    Tree* parent = nullptr;  // non-owning: the tree holds its columns
};

}  // namespace kit::widgets
