/*
 * Represents one column of a Tree through an item of the tree's native header control. Most
 * operations first find the column's header position with headerIndex, which is its index in the
 * parent, and do nothing when there is none. They then send HDM_* messages to the header and
 * invalidate or rescroll the tree. setWidth and pack keep the column alive while listeners run,
 * and check afterwards whether it was disposed. Sort indicators use the native sort format on
 * comctl32 6 or later, and a sort bitmap from the display on older versions.
 */
#include "kit/widgets/TreeColumn.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/HeaderToolTips.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
// Mask of the alignment bits that setAlignment keeps; any other bits are dropped.
constexpr int COLUMN_ALIGNMENTS = KIT::LEFT | KIT::CENTER | KIT::RIGHT;
// Room the header gives around its text.
constexpr int HEADER_TEXT_MARGIN = 12;
// Extra header width that pack adds when the tree is themed.
constexpr int THEMED_EXTRA = 3;
// Width pack reserves for the native sort arrow on comctl32 6 or later, where no sort bitmap is
// measured.
constexpr int SORT_ARROW_WIDTH = 10;
}  // namespace

// The parent is kept as a Tree pointer; releaseHandle sets it to null, which makes headerIndex
// fail from then on.
TreeColumn::TreeColumn(Tree* tree, int bits) : HeaderColumn(tree, bits), parent(tree) {}
TreeColumn::~TreeColumn() = default;

// Gives createIn no index, along with a factory for the column and Tree::createColumn.
Ref<TreeColumn> TreeColumn::create(Tree* parent, int style) {
    return createIn(
        parent, std::nullopt, [&] { return new TreeColumn(parent, style); }, &Tree::createColumn);
}

// Same as above, but passes the given index to createIn.
Ref<TreeColumn> TreeColumn::create(Tree* parent, int style, int index) {
    return createIn(
        parent, index, [&] { return new TreeColumn(parent, style); }, &Tree::createColumn);
}

// Yields nothing when the column is released, the tree has no header yet, or the tree no longer
// lists this column, so callers can quietly skip the header work.
std::optional<int> TreeColumn::headerIndex() {
    if (!parent || !parent->headerHandle) return std::nullopt;
    const int index = parent->indexOfColumn(this);
    if (index < 0) return std::nullopt;
    return index;
}

Tree* TreeColumn::getParent() const {
    checkWidget();
    return parent;
}

void TreeColumn::setToolTipText(std::string_view value) {
    HeaderColumn::setToolTipText(value);
    // The header tooltip window is created only when a column first gets tooltip text.
    if (!parent->headerToolTipHandle) parent->createHeaderToolTips();
}

int TreeColumn::getWidth() {
    checkWidget();
    const std::optional<int> index = headerIndex();
    // A column with no header item reports a width of 0.
    return index ? parent->headerItemWidth(*index) : 0;
}

void TreeColumn::setWidth(int width) {
    checkWidget();
    // Negative widths are ignored without any error.
    if (width < 0) return;
    const std::optional<int> header = headerIndex();
    if (!header) return;
    const int index = *header;
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    const auto alive = keepAlive(this);  // the header's Resize and Move listeners may dispose it or the tree
    SendMessageW(parent->headerHandle, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // Disposing the tree disposes its columns too: either way the parent is gone.
    if (!isDisposed()) {
        parent->invalidateColumn(index, true);
        parent->updateScrollWidth();
    }
    // Called even when the column was disposed during the header call.
    rethrowPending();
}

void TreeColumn::setAlignment(int alignment) {
    checkWidget();
    // For example, KIT::CENTER combined with unrelated style bits is masked down to KIT::CENTER. A
    // value with no alignment bit leaves everything unchanged.
    alignment &= COLUMN_ALIGNMENTS;
    if (alignment == 0) return;
    const int index = parent->indexOfColumn(this);
    if (index <= 0) return;  // the native tree draws the first column
    // The style is updated before the header check, so the alignment is still stored when no
    // header exists yet.
    style = (style & ~COLUMN_ALIGNMENTS) | alignment;
    if (!parent->headerHandle) return;
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    // Reads the current format so that only the justification bits are replaced, and the image and
    // sort flags survive.
    SendMessageW(parent->headerHandle, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // Left alignment is shown by leaving all justification bits clear.
    item.fmt &= ~HDF_JUSTIFYMASK;
    if (alignment & KIT::CENTER) item.fmt |= HDF_CENTER;
    if (alignment & KIT::RIGHT) item.fmt |= HDF_RIGHT;
    SendMessageW(parent->headerHandle, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    parent->invalidateColumn(index, false);
}

void TreeColumn::setText(std::string_view value) {
    checkWidget();
    // Setting the same text again sends nothing.
    if (value == text) return;
    const std::optional<int> header = headerIndex();
    if (!header) return;
    const int index = *header;
    // The stored text changes before the header call, so it stays changed even when the call fails
    // and error is raised.
    Item::setText(value);
    std::wstring wide = OS::toWidez(fixMnemonicSpaces(value, true));
    HDITEMW item{};
    item.mask = HDI_TEXT;
    // pszText points into wide, which lives until SendMessageW returns.
    item.pszText = wide.data();
    if (!SendMessageW(parent->headerHandle, HDM_SETITEMW, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(&item))) {
        error(KIT::ERROR_CANNOT_SET_TEXT);
    }
}

void TreeColumn::setImage(Ref<graphics::Image> value) {
    checkWidget();
    // A null image is accepted and clears the header image; a disposed one is rejected.
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    image = value;
    // The sort column without a direction leaves its header item alone.
    if (parent->sortColumn != this || parent->sortDirection != 0)
        applyHeaderImage(value.get(), /*asSortBitmap=*/false, /*onRight=*/false);
}

void TreeColumn::applyHeaderImage(graphics::Image* value, bool asSortBitmap, bool onRight) {
    value = live(value);  // a disposed image shows as none
    const std::optional<int> header = headerIndex();
    if (!header) return;
    const int index = *header;
    // Sort bitmaps go into the header item directly rather than through the tree's header image
    // index.
    const int imageIndex = value && !asSortBitmap ? parent->imageIndexHeader(value) : I_IMAGENONE;
    applyHeaderItemImage(parent->headerHandle, index, value, asSortBitmap, onRight, imageIndex);
}

void TreeColumn::setSortDirection(int direction) {
    // Here the header draws its own arrow. When the direction is 0, the column's own image is
    // restored through its image index.
    if (OS::COMCTL32_MAJOR >= 6) {
        const std::optional<int> header = headerIndex();
        if (!header) return;
        const int index = *header;
        applySortFormat(parent->headerHandle, index, direction,
                        direction == 0 && live(image) ? parent->imageIndexHeader(image.get()) : I_IMAGENONE);
        // The sort column is shaded in themed trees.
        if (parent->themed()) parent->invalidateColumn(index, false);
        return;
    }
    // On older comctl32 the arrow is a bitmap placed on the right. Direction values other than UP,
    // DOWN or 0 do nothing.
    if (direction == KIT::UP || direction == KIT::DOWN) {
        applyHeaderImage(display->getSortImage(direction).get(), /*asSortBitmap=*/true, /*onRight=*/true);
    } else if (direction == 0) {
        applyHeaderImage(image.get(), /*asSortBitmap=*/false, /*onRight=*/false);
    }
}

void TreeColumn::updateToolTip(int index) {
    if (!parent || !parent->headerToolTipHandle || !hasToolTip) return;
    // Moves this column's tooltip tool so it follows the header item at index.
    moveHeaderTool(parent->headerToolTipHandle, parent->headerHandle, toolTipId, index);
}

void TreeColumn::pack() {
    checkWidget();
    const std::optional<int> header = headerIndex();
    if (!header) return;
    const int index = *header;
    const auto alive = keepAlive(this);  // MeasureItem and Resize listeners may dispose the column
    Tree* tree = parent;
    // The header's left edge turns each item's right edge into a width. For example, right 250
    // with left 100 gives 150.
    RECT headerRect{};
    SendMessageW(tree->headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&headerRect));
    int width = 0;
    int headerWidth = 0;
    {
        // The DC scope ends before setWidth, so both fonts are deselected before the Resize
        // listeners run.
        internal::win32::WindowDC dc(tree->handle);
        HDC hdc = dc.get();
        internal::win32::Selection treeFont(hdc, reinterpret_cast<HFONT>(tree->send(WM_GETFONT)));
        // Only visible items are measured; children of collapsed items are skipped.
        for (HTREEITEM h = tree->firstRoot(); h; h = tree->nextItem(h, TVGN_NEXTVISIBLE)) {
            TreeItem* item = tree->itemAtSlot(tree->itemParam(h));
            if (!item) continue;
            int right;
            if (tree->hooksMeasureItem()) {
                Ref<Event> event = tree->sendMeasureItemEvent(item, index, hdc);
                // A listener that disposes the column or the tree stops the loop, and the check
                // after the loop then returns.
                if (isDisposed() || tree->isDisposed()) break;
                if (!event) continue;
                right = measuredRect(*event).right;
            } else {
                HFONT font = item->getFontHandle(index);
                // Items without a font of their own are measured with the tree font already
                // selected.
                internal::win32::Selection cellFont(hdc, font ? font : GetCurrentObject(hdc, OBJ_FONT));
                right = item->computeBounds(index, CellPart::Both, CellExtent::Content, CellExtent::Content,
                                            CellClip::None, hdc)
                            .right;
            }
            // A listener's numbers may be anything: summed without wrapping.
            width = std::max(width, kithelper::saturatingSub(right, headerRect.left));
        }
        std::wstring wide = OS::toWide(text);
        RECT measured{};
        // DT_NOPREFIX measures an ampersand as a literal character.
        DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), &measured, DT_CALCRECT | DT_NOPREFIX);
        headerWidth = measured.right - measured.left + HEADER_TEXT_MARGIN;
        if (tree->themed()) headerWidth += THEMED_EXTRA;
        // Image room is added only when there is a live image or this is the sort column.
        if (live(image) || tree->sortColumn == this) {
            Ref<graphics::Image> headerImage = live(image);
            if (tree->sortColumn == this && tree->sortDirection != 0) {
                if (OS::COMCTL32_MAJOR < 6) {
                    headerImage = display->getSortImage(tree->sortDirection);
                } else {
                    headerImage = nullptr;
                    headerWidth += SORT_ARROW_WIDTH;
                }
            }
            if (headerImage) headerWidth += headerImage->getBounds().width;
            const int margin = OS::COMCTL32_VERSION >= OS::makeVersion(5, 80)
                                   ? static_cast<int>(SendMessageW(tree->headerHandle, HDM_GETBITMAPMARGIN, 0, 0))
                                   : GetSystemMetrics(SM_CXEDGE) * 3;
            // The bitmap margin is counted on both sides of the image.
            headerWidth += margin * 2;
        }
    }
    if (isDisposed() || tree->isDisposed()) return;
    // The wider of header and content wins, with one extra pixel for grid lines. For example, a
    // header of 80 and content of 120 with lines visible gives 121.
    setWidth(std::max(headerWidth, tree->look.linesVisible ? kithelper::saturatingAdd(width, 1) : width));
}

void TreeColumn::destroyWidget() {
    // The tree is asked to remove the column only while it is not yet disposed.
    if (parent && !parent->isDisposed()) parent->destroyColumn(this);
    releaseHandle();
}

void TreeColumn::releaseHandle() {
    Item::releaseHandle();
    parent = nullptr;
}

void TreeColumn::releaseParent() {
    Item::releaseParent();
    // Clears the tree's sort column so it does not point at a released column.
    if (parent && parent->sortColumn == this) parent->sortColumn = nullptr;
}

}  // namespace kit::widgets
