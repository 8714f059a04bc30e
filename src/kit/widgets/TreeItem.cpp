/*
 * Wraps one native tree-view item (an HTREEITEM) that belongs to a Tree, and keeps its texts,
 * images, colours and fonts for every column. The create overloads turn an index into an
 * insert-after handle, then make builds the object and has the tree insert it. Setters store the
 * value in text, columnTexts or cells and skip unchanged values. They mark the item cached for
 * virtual trees, then either reset the control's callback data for column 0 or invalidate a
 * rectangle from computeBounds. Getters run checkData before reading, and destroyWidget hands the
 * handle back to the tree before releaseHandle clears handle and parent.
 */
#include "kit/widgets/TreeItem.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Tree.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
// With the CHECK style the state image index encodes both flags: odd means unchecked, even
// checked, and above GRAYED_OFFSET grayed, giving 1 unchecked, 2 checked, 3 grayed unchecked and 4
// grayed checked.
constexpr int UNCHECKED = 1;
constexpr int GRAYED_OFFSET = 2;

// A null resource passes, because callers use null to mean "back to the default"; only a disposed
// resource is rejected.
void checkResource(const graphics::Resource* resource) {
    if (resource && resource->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}
}  // namespace

// parent holds the owning tree, never a parent item; the item's place in the hierarchy is known
// only to the native control and is read back through TVGN_PARENT.
TreeItem::TreeItem(Tree* tree, int bits) : Item(tree, bits), parent(tree) {}
TreeItem::~TreeItem() = default;

// Its base waives the check; this class makes it again.
void TreeItem::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

// hParent null puts the item at root level, and hInsertAfter is either a sibling handle or
// TVI_FIRST/TVI_LAST; hItem is passed to the tree's createItem unchanged.
Ref<TreeItem> TreeItem::make(Tree* parent, int style, HTREEITEM hParent, HTREEITEM hInsertAfter, HTREEITEM hItem) {
    Ref<TreeItem> item(new TreeItem(parent, style));
    parent->createItem(item.get(), hParent, hInsertAfter, hItem);
    return item;
}

Ref<TreeItem> TreeItem::create(Tree* parent, int style) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return make(parent, style, nullptr, TVI_LAST, nullptr);
}

// The index is turned into the root to insert after: index 0 gives TVI_FIRST, index 3 gives the
// handle found for root 2.
Ref<TreeItem> TreeItem::create(Tree* parent, int style, int index) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    HTREEITEM after = findPreviousRoot(parent, index);
    return make(parent, style, nullptr, after, nullptr);
}

// Returns its argument so the check can be used inline; the error is reported at the caller's
// source location.
TreeItem* TreeItem::checkNullParent(TreeItem* parentItem, std::source_location where) {
    if (!parentItem) KIT::error(KIT::ERROR_ARGUMENT_NULL, where);
    return parentItem;
}

Ref<TreeItem> TreeItem::create(TreeItem* parentItem, int style) {
    checkNullParent(parentItem);
    if (parentItem->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The new item lives in the same tree as parentItem, with parentItem's handle as its native
    // parent.
    return make(parentItem->parent, style, parentItem->handle, TVI_LAST, nullptr);
}

Ref<TreeItem> TreeItem::create(TreeItem* parentItem, int style, int index) {
    checkNullParent(parentItem);
    if (parentItem->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    HTREEITEM after = findPreviousChild(parentItem, index);
    return make(parentItem->parent, style, parentItem->handle, after, nullptr);
}

// A null tree yields nullptr, but both callers reject null first; a negative index, or a null
// handle for child index-1, raises ERROR_INDEX_OUT_OF_BOUNDS.
HTREEITEM TreeItem::findPreviousRoot(Tree* parent, int index) {
    if (!parent) return nullptr;
    if (index < 0) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (index == 0) return TVI_FIRST;
    HTREEITEM previous = parent->childMade(nullptr, index - 1);
    if (!previous) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return previous;
}

// Same lookup as findPreviousRoot but under parentItem's handle; parentItem is not checked here
// because both callers have already run checkNullParent on it.
HTREEITEM TreeItem::findPreviousChild(TreeItem* parentItem, int index) {
    if (index < 0) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (index == 0) return TVI_FIRST;
    Tree* tree = parentItem->parent;
    HTREEITEM previous = tree->childMade(parentItem->handle, index - 1);
    if (!previous) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return previous;
}

// ---- Helpers -------------------------------------------------------------------------------------

void TreeItem::checkData(std::source_location where) {
    // Every getter that reads stored data calls this first; a false answer from the tree's check
    // is reported as a disposed widget.
    if (!parent->checkData(this, true)) error(KIT::ERROR_WIDGET_DISPOSED, where);
}

// At least one slot, so column 0 exists even in a tree without columns: columnCount 0 gives 1,
// columnCount 3 gives 3.
int TreeItem::columnSlots() const { return std::max(1, parent->columnCount); }

void TreeItem::markCached() {
    // Only virtual trees track cached; the flag records that this item holds values that were set
    // on it.
    if (parent->getStyle() & KIT::VIRTUAL) cached = true;
}

// Putting the callback markers back makes the control ask for text and images again. The step is
// skipped only when the tree is not virtual, the item is not cached and no first paint has
// happened yet.
void TreeItem::resetTextCallback(UINT mask) {
    if (!(parent->style & KIT::VIRTUAL) && !cached && !parent->look.firstPaintDone) return;
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | mask;
    tvItem.hItem = handle;
    tvItem.pszText = LPSTR_TEXTCALLBACKW;
    // The image fields take effect only when the caller's mask includes TVIF_IMAGE and
    // TVIF_SELECTEDIMAGE, as setImageAt passes.
    tvItem.iImage = tvItem.iSelectedImage = I_IMAGECALLBACK;
    parent->send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem));
}

void TreeItem::redraw() {
    Tree* tree = parent;
    // No invalidation while this item is the one the tree is filling with data, while drawing is
    // suspended, or while the window is not visible.
    if (tree->dataRequestItem == this || tree->drawCount != 0 || !tree->windowVisible()) return;
    // Virtual or full-selection trees, trees with columns, and trees with EraseItem or PaintItem
    // listeners get the whole row invalidated; other trees get only the text rectangle.
    const bool wholeLine = (tree->style & (KIT::VIRTUAL | KIT::FULL_SELECTION)) || tree->columnCount != 0 ||
                           tree->hooks(KIT::EraseItem) || tree->hooks(KIT::PaintItem);
    RECT rect{};
    if (OS::getTreeItemRect(tree->handle, handle, &rect, !wholeLine)) InvalidateRect(tree->handle, &rect, TRUE);
}

void TreeItem::redrawCell(int column, CellPart part) {
    Tree* tree = parent;
    if (tree->dataRequestItem == this || tree->drawCount != 0 || !tree->windowVisible()) return;
    // The first column's whole cell, image included, when both parts changed.
    const CellExtent imageExtent = column == 0 && part == CellPart::Both ? CellExtent::Full : CellExtent::Content;
    RECT rect = computeBounds(column, part, CellExtent::Full, imageExtent, CellClip::ToColumn, nullptr);
    InvalidateRect(tree->handle, &rect, TRUE);
}

int TreeItem::stateImageIndex() {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | TVIF_STATE;
    tvItem.hItem = handle;
    tvItem.stateMask = TVIS_STATEIMAGEMASK;
    // Returns -1 when the control rejects the query; callers treat any index of 0 or below as "no
    // check box state".
    if (!parent->send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem))) return -1;
    // The state image index occupies bits 12 to 15 of the item state.
    return static_cast<int>((tvItem.state & TVIS_STATEIMAGEMASK) >> 12);
}

void TreeItem::setStateImageIndex(int index) {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | TVIF_STATE;
    tvItem.hItem = handle;
    tvItem.stateMask = TVIS_STATEIMAGEMASK;
    tvItem.state = INDEXTOSTATEIMAGEMASK(index);
    parent->send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem));
    Tree* tree = parent;
    // In a virtual tree, when this item is the one currently being filled, its whole row is
    // invalidated as well.
    if ((tree->style & KIT::VIRTUAL) && tree->dataRequestItem == this && tree->windowVisible()) {
        RECT rect{};
        if (OS::getTreeItemRect(tree->handle, handle, &rect, false)) InvalidateRect(tree->handle, &rect, TRUE);
    }
}

// Drops every stored value and, with CHECK, sets the state image back to unchecked; a virtual item
// becomes uncached. No repaint is requested here.
void TreeItem::clear() {
    text.clear();
    image = nullptr;
    columnTexts.clear();
    hasColumnTexts = false;
    cells.clear();
    if (parent->style & KIT::CHECK) setStateImageIndex(UNCHECKED);
    if (parent->style & KIT::VIRTUAL) cached = false;
}

// ---- Texts and images ----------------------------------------------------------------------------

std::string TreeItem::getText() const {
    checkWidget();
    // checkData is not const, hence the cast.
    const_cast<TreeItem*>(this)->checkData();
    return Item::getText();
}

Ref<graphics::Image> TreeItem::getImage() const {
    checkWidget();
    const_cast<TreeItem*>(this)->checkData();
    return Item::getImage();
}

std::string TreeItem::getTextAt(int index) {
    checkWidget();
    checkData();
    // Column 0 is always read from text; other columns come from columnTexts only once it has been
    // allocated, and any other index gives an empty string.
    if (index == 0) return text;
    if (hasColumnTexts && index >= 0 && static_cast<size_t>(index) < columnTexts.size()) {
        return columnTexts[static_cast<size_t>(index)];
    }
    return "";
}

Ref<graphics::Image> TreeItem::getImageAt(int index) {
    checkWidget();
    checkData();
    // image is passed as the item's own column-0 image.
    return cells.imageAt(index, image);
}

void TreeItem::setText(std::string_view value) { setTextAt(0, value); }

void TreeItem::setTextAt(int index, std::string_view value) {
    checkWidget();
    // Column 0 is stored in text and mirrored into columnTexts[0] once that exists; the control
    // draws it, so the text callback is reset.
    if (index == 0) {
        if (value == text) return;
        text = std::string(value);
        if (hasColumnTexts) columnTexts[0] = text;
        markCached();
        resetTextCallback(TVIF_TEXT);
        return;
    }
    // Out-of-range indices are ignored silently.
    if (index < 0 || index >= columnSlots()) return;
    // columnTexts is allocated on first use: with 3 columns and text "a", setTextAt(2, "x") builds
    // {"a", "", ""} and then stores "x" at 2.
    if (!hasColumnTexts) {
        columnTexts.assign(static_cast<size_t>(columnSlots()), std::string());
        columnTexts[0] = text;
        hasColumnTexts = true;
    }
    if (columnTexts[static_cast<size_t>(index)] == value) return;
    columnTexts[static_cast<size_t>(index)] = std::string(value);
    markCached();
    redrawCell(index, CellPart::Text);
}

void TreeItem::setTexts(const std::vector<const std::string*>& texts) {
    checkWidget();
    for (size_t i = 0; i < texts.size(); ++i) {
        // Null entries are skipped, so a caller can change some columns and leave the others as
        // they are.
        if (texts[i]) setTextAt(static_cast<int>(i), *texts[i]);
    }
}

void TreeItem::setImage(Ref<graphics::Image> value) { setImageAt(0, std::move(value)); }

void TreeItem::setImageAt(int index, Ref<graphics::Image> value) {
    checkWidget();
    checkResource(value.get());
    // An empty result means the image did not change, so nothing is redrawn.
    const auto old = cells.setImageAt(index, columnSlots(), value, image);
    if (!old) return;
    markCached();
    parent->imageIndex(value.get(), index);
    // A column-0 image moves the text drawn by the control, so text and image callbacks are both
    // reset.
    if (index == 0) {
        resetTextCallback(TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_TEXT);
    } else {
        // When an image appears or disappears the text shifts by the image width (see
        // computeBounds), so the whole cell is redrawn; swapping one image for another redraws
        // only the image.
        redrawCell(index, (*old == nullptr) != (value == nullptr) ? CellPart::Both : CellPart::Image);
    }
}

void TreeItem::setImages(const std::vector<Ref<graphics::Image>>& images) {
    checkWidget();
    for (size_t i = 0; i < images.size(); ++i) setImageAt(static_cast<int>(i), images[i]);
}

// ---- Colours and fonts ---------------------------------------------------------------------------

Ref<graphics::Color> TreeItem::getBackground() {
    checkWidget();
    checkData();
    // Without its own colour the item reports the tree's colour, so the result matches what is
    // drawn.
    if (!cells.background().has()) return parent->getBackground();
    return graphics::Color::createFromHandle(display, cells.background().value());
}

Ref<graphics::Color> TreeItem::getForeground() {
    checkWidget();
    checkData();
    if (!cells.foreground().has()) return parent->getForeground();
    return graphics::Color::createFromHandle(display, cells.foreground().value());
}

Ref<graphics::Color> TreeItem::getBackgroundAt(int index) {
    checkWidget();
    checkData();
    // Only the columns there are: a colour may linger past them.
    const graphics::OptionalPixel pixel = index < columnSlots() ? cells.backgroundAt(index) : std::nullopt;
    // Fallback goes cell colour, then item colour, then tree colour.
    if (!pixel.has()) return getBackground();
    return graphics::Color::createFromHandle(display, pixel.value());
}

Ref<graphics::Color> TreeItem::getForegroundAt(int index) {
    checkWidget();
    checkData();
    const graphics::OptionalPixel pixel = index < columnSlots() ? cells.foregroundAt(index) : std::nullopt;
    if (!pixel.has()) return getForeground();
    return graphics::Color::createFromHandle(display, pixel.value());
}

graphics::OptionalPixel TreeItem::pixelOf(graphics::Color* color) {
    checkResource(color);
    // Any non-null colour switches the tree's custom drawing on; nothing here switches it off
    // again.
    if (color) parent->look.customDrawOn = true;
    // A null colour becomes an empty pixel, which clears the stored colour.
    return color ? graphics::OptionalPixel(color->handle) : graphics::OptionalPixel();
}

void TreeItem::setBackground(graphics::Color* color) {
    checkWidget();
    // cells reports false for an unchanged value, which skips the redraw.
    if (!cells.setBackground(pixelOf(color))) return;
    markCached();
    redraw();
}

void TreeItem::setForeground(graphics::Color* color) {
    checkWidget();
    if (!cells.setForeground(pixelOf(color))) return;
    markCached();
    redraw();
}

void TreeItem::setBackgroundAt(int index, graphics::Color* color) {
    checkWidget();
    checkResource(color);
    // A cell background fills the whole cell, so both parts are redrawn; a cell foreground affects
    // only the text.
    if (index < 0 || index >= columnSlots() || !cells.setBackgroundAt(index, columnSlots(), pixelOf(color))) return;
    markCached();
    redrawCell(index, CellPart::Both);
}

void TreeItem::setForegroundAt(int index, graphics::Color* color) {
    checkWidget();
    checkResource(color);
    if (index < 0 || index >= columnSlots() || !cells.setForegroundAt(index, columnSlots(), pixelOf(color))) return;
    markCached();
    redrawCell(index, CellPart::Text);
}

Ref<graphics::Font> TreeItem::getFont() {
    checkWidget();
    checkData();
    // Item font first, else the tree's font.
    return cells.font() ? cells.font() : parent->getFont();
}

Ref<graphics::Font> TreeItem::getFontAt(int index) {
    checkWidget();
    checkData();
    // Indices past the current columns are ignored, as with colours, and fall back to the item
    // font.
    Ref<graphics::Font> own = index < columnSlots() ? cells.fontAt(index) : nullptr;
    return own ? own : getFont();
}

void TreeItem::setFont(graphics::Font* font) {
    checkWidget();
    checkResource(font);
    if (!cells.setFont(font)) return;
    if (font) parent->look.customDrawOn = true;
    markCached();
    // The font changes the width of the text the control draws, so its text callback is reset.
    resetTextCallback(TVIF_TEXT);
}

void TreeItem::setFontAt(int index, graphics::Font* font) {
    checkWidget();
    checkResource(font);
    if (!cells.setFontAt(index, columnSlots(), font)) return;
    if (font) parent->look.customDrawOn = true;
    markCached();
    if (index == 0) {
        resetTextCallback(TVIF_TEXT);
    } else {
        redrawCell(index, CellPart::Text);
    }
}

// ---- Check boxes ---------------------------------------------------------------------------------

bool TreeItem::getChecked() {
    checkWidget();
    checkData();
    if (!(parent->style & KIT::CHECK)) return false;
    // For example index 2 or 4 is checked, while 1, 3 or the failure value -1 is not.
    const int index = stateImageIndex();
    return index > 0 && index % 2 == 0;
}

bool TreeItem::getGrayed() {
    checkWidget();
    checkData();
    if (!(parent->style & KIT::CHECK)) return false;
    // Indices 3 and 4 are grayed.
    return stateImageIndex() > GRAYED_OFFSET;
}

void TreeItem::setChecked(bool checked) {
    checkWidget();
    if (!(parent->style & KIT::CHECK)) return;
    const int index = stateImageIndex();
    // An item without a state image (0) or a failed query (-1) is left alone.
    if (index <= 0) return;
    int newIndex = index;
    // Only the odd/even bit changes, so the grayed state is kept: 3 becomes 4, and 4 becomes 3.
    if (checked && index % 2 == 1) ++newIndex;
    if (!checked && index % 2 == 0) --newIndex;
    if (newIndex == index) return;
    markCached();
    setStateImageIndex(newIndex);
}

void TreeItem::setGrayed(bool grayed) {
    checkWidget();
    if (!(parent->style & KIT::CHECK)) return;
    const int index = stateImageIndex();
    if (index <= 0) return;
    int newIndex = index;
    // Only the GRAYED_OFFSET part changes, so the checked state is kept: 1 becomes 3 and 2 becomes
    // 4, and the reverse when grayed is false.
    if (grayed && index <= GRAYED_OFFSET) newIndex += GRAYED_OFFSET;
    if (!grayed && index > GRAYED_OFFSET) newIndex -= GRAYED_OFFSET;
    if (newIndex == index) return;
    markCached();
    setStateImageIndex(newIndex);
}

// ---- Structure -----------------------------------------------------------------------------------

bool TreeItem::getExpanded() {
    checkWidget();
    return (parent->send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handle), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

Tree* TreeItem::getParent() const {
    checkWidget();
    return parent;
}

Ref<TreeItem> TreeItem::getParentItem() {
    checkWidget();
    HTREEITEM hParent = parent->nextItem(handle, TVGN_PARENT);
    // Root items have no native parent and give null.
    return hParent ? Ref<TreeItem>(parent->getItemForHandle(hParent)) : nullptr;
}

int TreeItem::getItemCount() {
    checkWidget();
    checkData();
    return parent->countChildren(handle);
}

Ref<TreeItem> TreeItem::getItem(int index) {
    checkWidget();
    // A negative index is rejected before checkData runs; an index with no child handle is
    // rejected after.
    if (index < 0) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    checkData();
    HTREEITEM hItem = parent->childMade(handle, index);
    if (!hItem) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return Ref<TreeItem>(parent->getItemForHandle(hItem));
}

std::vector<Ref<TreeItem>> TreeItem::getItems() {
    checkWidget();
    checkData();
    return parent->collectChildren(handle);
}

int TreeItem::indexOf(TreeItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    if (item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return parent->findIndex(handle, item->handle);
}

void TreeItem::setItemCount(int count) {
    checkWidget();
    parent->setItemCountUnder(count, handle);
    // Any error left pending while the tree did the work is raised here, after the call returns.
    rethrowPending();
}

void TreeItem::clearItem(int index, bool all) {
    checkWidget();
    // The index is checked against the current child count before the handle lookup.
    if (index < 0 || index >= parent->countChildren(handle)) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    HTREEITEM hItem = parent->findHandleAt(handle, index);
    if (!hItem) return;  // a row not made yet holds nothing
    parent->clearByHandle(hItem);
    // With all set, the cleared child's descendants are cleared too.
    if (all) parent->clearUnder(hItem, true);
}

void TreeItem::clearAll(bool all) {
    checkWidget();
    parent->clearUnder(handle, all);
}

void TreeItem::removeAll() {
    checkWidget();
    parent->removeChildrenFrom(handle, 0);
}

void TreeItem::sort() {
    checkWidget();
    // Virtual trees are never sorted here.
    if (parent->style & KIT::VIRTUAL) return;
    parent->sortChildren(handle, false);
}

void TreeItem::setExpanded(bool expanded) {
    checkWidget();
    Tree* tree = parent;
    // An item without children has nothing to expand or collapse.
    if (tree->countChildren(handle) == 0) return;
    if (getExpanded() == expanded) return;
    // The first visible row and the horizontal scroll position are saved so the view can be
    // restored after the control re-lays out the rows.
    HTREEITEM top = tree->nextItem(nullptr, TVGN_FIRSTVISIBLE);
    SCROLLINFO hInfo{};
    hInfo.cbSize = sizeof(hInfo);
    hInfo.fMask = SIF_ALL;
    bool haveH = false, redrawOff = false;
    std::vector<RECT> rects;
    HTREEITEM bottom = nullptr;
    RECT oldClient{};
    if (top) {
        haveH = GetScrollInfo(tree->handle, SB_HORZ, &hInfo) != 0;
        // Only while painting is live: record each visible row's rectangle and the first row past
        // them (bottom), flush pending paint, then switch redraw off for the top window and the
        // tree.
        if (tree->drawCount == 0 && tree->windowVisible()) {
            const int n = static_cast<int>(tree->send(TVM_GETVISIBLECOUNT));
            HTREEITEM h = top;
            while (h && static_cast<int>(rects.size()) < n) {
                RECT rect{};
                if (OS::getTreeItemRect(tree->handle, h, &rect, true)) rects.push_back(rect);
                h = tree->nextItem(h, TVGN_NEXTVISIBLE);
            }
            bottom = h;
            GetClientRect(tree->handle, &oldClient);
            UpdateWindow(tree->topHandle());
            DefWindowProcW(tree->topHandle(), WM_SETREDRAW, 0, 0);
            if (tree->topHandle() != tree->handle) DefWindowProcW(tree->handle, WM_SETREDRAW, 0, 0);
            redrawOff = true;
        }
    }
    HTREEITEM oldCaret = tree->caretHandle();
    {
        // Both flags are set only around the TVM_EXPAND call, so the native expand raises no
        // expand events of its own.
        kithelper::FlagScope quiet(tree->suppressExpandEvents);
        // The control measures every child it opens. None of them is on
        // screen yet (the paint that follows asks for the rows it shows), so
        // none is looked up: that costs a row-rectangle message per child.
        kithelper::FlagScope bulk(tree->bulkInsert, tree->bulkInsert || (expanded && (tree->style & KIT::VIRTUAL)));
        tree->send(TVM_EXPAND, expanded ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(handle));
    }
    if (top) {
        bool scrolled = false;
        RECT rect{};
        // After a collapse the old top row may sit inside the hidden subtree, with no rectangle;
        // walk up its parents until one is shown, which counts as a scroll.
        if (!expanded) {
            while (top && !OS::getTreeItemRect(tree->handle, top, &rect, false)) {
                scrolled = true;
                top = tree->nextItem(top, TVGN_PARENT);
            }
        }
        bool topMoved = true;
        if (top) {
            // The saved top row is put back; topMoved records whether the control placed a
            // different row first.
            tree->send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(top));
            topMoved = tree->nextItem(nullptr, TVGN_FIRSTVISIBLE) != top;
        }
        // If the vertical view stayed put but the horizontal bar moved, the old horizontal
        // position is restored.
        if (!scrolled && !topMoved && haveH) {
            SCROLLINFO now{};
            now.cbSize = sizeof(now);
            now.fMask = SIF_POS;
            if (GetScrollInfo(tree->handle, SB_HORZ, &now) && now.nPos != hInfo.nPos) {
                tree->send(WM_HSCROLL, OS::makeWParam(SB_THUMBPOSITION, hInfo.nPos), 0);
            }
        }
        if (redrawOff) {
            bool fixScroll = false;
            RECT client{};
            GetClientRect(tree->handle, &client);
            // When the client area, every recorded row rectangle and the row past them are all
            // unchanged, nothing visible moved, so only the scroll bars need updating instead of a
            // full repaint.
            if (!scrolled && !topMoved && EqualRect(&client, &oldClient)) {
                HTREEITEM h = top;
                size_t i = 0;
                for (; h && i < rects.size(); ++i) {
                    RECT now{};
                    if (OS::getTreeItemRect(tree->handle, h, &now, true) && !EqualRect(&now, &rects[i])) break;
                    h = tree->nextItem(h, TVGN_NEXTVISIBLE);
                }
                fixScroll = i == rects.size() && h == bottom;
            }
            DefWindowProcW(tree->topHandle(), WM_SETREDRAW, 1, 0);
            if (tree->topHandle() != tree->handle) DefWindowProcW(tree->handle, WM_SETREDRAW, 1, 0);
            if (fixScroll) {
                tree->updateScrollBar();
                SCROLLINFO vInfo{};
                vInfo.cbSize = sizeof(vInfo);
                vInfo.fMask = SIF_ALL;
                // Reading the vertical bar and setting it back with redraw TRUE repaints the bar
                // now that redraw is on again.
                if (GetScrollInfo(tree->handle, SB_VERT, &vInfo)) SetScrollInfo(tree->handle, SB_VERT, &vInfo, TRUE);
                // When the item itself is the row just past the recorded ones, only its row is
                // repainted, showing its new expand state.
                if (handle == bottom && OS::getTreeItemRect(tree->handle, handle, &rect, false)) {
                    InvalidateRect(tree->handle, &rect, TRUE);
                }
            } else {
                RedrawWindow(tree->topHandle(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
                // Rows newly shown may change the bars; they settle before the paint.
                tree->settleBarsAtPaint = expanded;
            }
        }
    }
    HTREEITEM newCaret = tree->caretHandle();
    // Whenever the caret changed, a Selection event is sent and the anchor follows the caret; a
    // null caret sends an event with no item.
    if (newCaret != oldCaret) {
        // Collapsing moved the caret out of the hidden subtree.
        auto event = kit::make<Event>();
        if (newCaret) event->item = tree->getItemForHandle(newCaret);
        tree->anchorHandle = newCaret;
        tree->sendEventRecord(KIT::Selection, event);
    }
    // Errors raised by listeners during the events above surface here.
    rethrowPending();
}

// ---- Geometry ------------------------------------------------------------------------------------

graphics::Rectangle TreeItem::toRectangle(const RECT& rect) const {
    // RECT corners become x, y, width and height: {10, 20, 110, 38} gives (10, 20, 100, 18).
    return graphics::Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

graphics::Rectangle TreeItem::getBounds() {
    checkWidget();
    checkData();
    // Only the column-0 text content, without image or column padding.
    return toRectangle(
        computeBounds(0, CellPart::Text, CellExtent::Content, CellExtent::Content, CellClip::ToColumn, nullptr));
}

graphics::Rectangle TreeItem::getBoundsAt(int index) {
    checkWidget();
    checkData();
    return toRectangle(
        computeBounds(index, CellPart::Both, CellExtent::Full, CellExtent::Content, CellClip::ToColumn, nullptr));
}

graphics::Rectangle TreeItem::getImageBoundsAt(int index) {
    checkWidget();
    checkData();
    return toRectangle(
        computeBounds(index, CellPart::Image, CellExtent::Content, CellExtent::Content, CellClip::ToColumn, nullptr));
}

graphics::Rectangle TreeItem::getTextBoundsAt(int index) {
    checkWidget();
    checkData();
    RECT rect =
        computeBounds(index, CellPart::Text, CellExtent::Full, CellExtent::Content, CellClip::ToColumn, nullptr);
    // The text cell less the focus margins: 2 pixels left in the first column, 3 right.
    if (index == 0) rect.left += 2;
    // The left edge is clamped so a narrow cell never yields a negative width: left 10 and right
    // 12 in column 0 become left 12, right 9, and width 0.
    rect.left = std::min(rect.left, rect.right);
    rect.right -= 3;
    return graphics::Rectangle(rect.left, rect.top, std::max(0L, rect.right - rect.left),
                               std::max(0L, rect.bottom - rect.top));
}

// The bounds of one cell of this row in tree client coordinates; part picks text, image or both,
// the extents pick content or full cell, and clipping limits the result to the column. An empty
// RECT means the row or column has no rectangle.
RECT TreeItem::computeBounds(int index, CellPart part, CellExtent textExtent, CellExtent imageExtent, CellClip clipping,
                             HDC hdc) {
    Tree* tree = parent;
    const bool getText = part != CellPart::Image, getImage = part != CellPart::Text;
    const bool fullText = textExtent == CellExtent::Full, fullImage = imageExtent == CellExtent::Full;
    const bool clip = clipping == CellClip::ToColumn;
    // Before the first paint, and for rows it has not shown since (below the
    // view), the control has not measured the text yet.
    if (!(tree->style & KIT::VIRTUAL) && !cached) tree->remeasureText(handle);
    bool firstColumn = index == 0;
    int count = 0;
    // With a header, "first column" means whichever column is shown first; without one, count
    // stays 0 and only index 0 can be drawn.
    if (tree->headerHandle) {
        count = tree->columnCount;
        firstColumn = index == tree->firstColumnShown();
    }
    const int imageWidth = tree->getImageSize().x;
    RECT rect{};
    if (firstColumn) {
        // The full item rectangle is used only with no columns and a request for full text and
        // full image; otherwise the text rectangle is the base.
        const bool textOnly = !(count == 0 && getText && getImage && fullText && fullImage);
        if (!OS::getTreeItemRect(tree->handle, handle, &rect, textOnly)) return RECT{};
        if (getImage && !fullImage) {
            if (tree->send(TVM_GETIMAGELIST, TVSIL_NORMAL) != 0) {
                // The image sits left of the text with a 3-pixel gap: text at x 40 with 16-pixel
                // images puts the image at 21, and an image-only request ends at 37.
                rect.left -= imageWidth + 3;
                if (!getText) rect.right = rect.left + imageWidth;
            } else if (!getText) {
                // Without an image list the image part has zero width at the text's left edge.
                rect.right = rect.left;
            }
        }
        if ((fullText || fullImage || clip) && tree->headerHandle) {
            RECT column{};
            if (count != 0) {
                if (!SendMessageW(tree->headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(&column))) {
                    return RECT{};
                }
            } else {
                // Without columns the whole scroll width acts as the column; when that width is 0
                // the row's own rectangle is used.
                column = RECT{0, 0, tree->scrollWidth, 0};
                if (tree->scrollWidth == 0) column = rect;
            }
            if (fullText && clip) rect.right = column.right;
            if (fullImage) rect.left = column.left;
            if (clip && column.right < rect.right) rect.right = column.right;
        }
    } else {
        // Any other column takes its top and bottom from the row and its left and right edges from
        // the header column.
        if (index < 0 || index >= count) return RECT{};
        RECT column{};
        if (!SendMessageW(tree->headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(&column))) {
            return RECT{};
        }
        if (!OS::getTreeItemRect(tree->handle, handle, &rect, false)) return RECT{};
        rect.left = column.left;
        if (fullText && getImage && clip) {
            rect.right = column.right;
        } else {
            rect.right = column.left;
            // Column 0 keeps its text and image in the item itself, also when
            // it is not shown first.
            const bool hasImage = index == 0 ? image != nullptr : cells.slotImage(index) != nullptr;
            // The image slot takes imageWidth even when the image list's own width differs.
            if (hasImage) rect.right += imageWidth;
            if (getText) {
                if (fullText && clip) {
                    rect.left = rect.right + 3;
                    rect.right = column.right;
                } else {
                    static const std::string none;
                    const std::string& cellText =
                        index == 0 ? text
                                   : (hasColumnTexts && static_cast<size_t>(index) < columnTexts.size()
                                          ? columnTexts[static_cast<size_t>(index)]
                                          : none);
                    if (!cellText.empty()) {
                        RECT measured{};
                        std::wstring wide = OS::toWide(cellText);
                        auto measure = [&](HDC dc) {
                            DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &measured,
                                      DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
                        };
                        if (hdc) {
                            measure(hdc);
                        } else {
                            HFONT font = getFontHandle(index);
                            if (!font) font = reinterpret_cast<HFONT>(tree->send(WM_GETFONT));
                            internal::win32::WindowDC dc(tree->handle);
                            internal::win32::Selection selected(dc.get(), font);
                            measure(dc.get());
                        }
                        const int textWidth = measured.right - measured.left;
                        if (getImage) {
                            // Image and text: column left 100, image 16 and text 40 wide end at
                            // 165; text alone would span 119 to 162.
                            rect.right += textWidth + 9;
                        } else {
                            rect.left = rect.right + 3;
                            rect.right = rect.left + textWidth + 3;
                        }
                    }
                }
                // Clipping never lets the cell pass its column's right edge.
                if (clip && column.right < rect.right) rect.right = column.right;
            }
        }
    }
    // With grid lines and columns, one pixel at the right and bottom belongs to the grid; an
    // image-only request keeps its right edge, and both edges are clamped so the rectangle never
    // inverts.
    const int grid = tree->look.linesVisible && count != 0 ? 1 : 0;
    if (getText || !getImage) rect.right = std::max(rect.right - grid, rect.left);
    rect.bottom = std::max(rect.bottom - grid, rect.top);
    return rect;
}

// ---- Columns -------------------------------------------------------------------------------------

void TreeItem::insertColumn(int index, int columnsBefore) {
    cells.insertColumn(index, columnsBefore, image);
    const auto at = static_cast<size_t>(index);
    if (hasColumnTexts) columnTexts.insert(columnTexts.begin() + static_cast<std::ptrdiff_t>(at), std::string());
    // When a new column 0 arrives in front of existing columns, the old column-0 text must move to
    // 1: with 2 columns and no column texts, columnTexts becomes {"", old text, ""}; if
    // columnTexts existed, the insert above already shifted it there.
    if (index == 0 && columnsBefore > 0) {
        // The old first column's text moves to column 1.
        if (!hasColumnTexts) {
            columnTexts.assign(static_cast<size_t>(columnsBefore + 1), std::string());
            columnTexts[1] = text;
            hasColumnTexts = true;
        }
        text.clear();
        columnTexts[0].clear();
    }
}

void TreeItem::removeColumn(int index, int columnsAfter) {
    cells.removeColumn(index, columnsAfter, image);
    // No columns left means no per-column texts; text keeps column 0.
    if (columnsAfter == 0) {
        columnTexts.clear();
        hasColumnTexts = false;
        return;
    }
    // Removing column 0 promotes column 1's text, or empty text when none was stored.
    if (index == 0) text = hasColumnTexts && columnTexts.size() > 1 ? columnTexts[1] : std::string();
    if (hasColumnTexts && static_cast<size_t>(index) < columnTexts.size()) {
        columnTexts.erase(columnTexts.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

// ---- Release -------------------------------------------------------------------------------------

void TreeItem::releaseChildren(bool destroy) {
    // On destroy the tree first releases the native children under this handle, then the base
    // class releases its own children.
    if (destroy && parent && handle) parent->releaseItems(handle);
    Item::releaseChildren(destroy);
}

void TreeItem::destroyWidget() {
    Tree* tree = parent;
    HTREEITEM hItem = handle;
    // The tree is told while handle and parent are still set; releaseHandle then nulls both, so
    // this runs at most once with a live handle.
    if (tree && hItem) {
        tree->releaseItem(hItem, false);
        tree->destroyItem(this, hItem);
    }
    releaseHandle();
}

void TreeItem::releaseHandle() {
    Item::releaseHandle();
    handle = nullptr;
    parent = nullptr;
}

// Per-column data is dropped after the base release.
void TreeItem::releaseWidget() {
    Item::releaseWidget();
    columnTexts.clear();
    hasColumnTexts = false;
    cells.clear();
}

}  // namespace kit::widgets
