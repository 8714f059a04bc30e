/*
 * Represents one row of a native Win32 list view and keeps its column texts, images, colours,
 * fonts, check state and indent, pushing every change to the owning Table. Setters compare against
 * the stored value and return early when nothing changes. Otherwise they mark the row as cached in
 * virtual tables, ask the list to fetch and measure column 0 again, update the table's scroll
 * width, and invalidate either the whole row or one cell. Getters validate the widget, ask the
 * table to confirm the row's data, and fall back from cell to row to table values. computeBounds
 * builds cell rectangles from native item and subitem rectangles, header edges and measured text,
 * then adjusts them for grid lines.
 */
#include "kit/widgets/TableItem.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kit::internal::win32::Selection;
using kit::internal::win32::WindowDC;

namespace {
// A disposed resource is reported as an invalid argument; a null resource passes, and the setters
// treat null as "clear this value".
void checkResource(const graphics::Resource* resource) {
    if (resource && resource->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}
}  // namespace

// Only stores the owning table; no native row exists until the table's createItem is called.
TableItem::TableItem(Table* table, int bits) : Item(table, bits), parent(table) {}
TableItem::~TableItem() = default;

// Its base waives the check; this class makes it again.
void TableItem::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

// With create false the item is built but not inserted, so it has no native row and row() finds no
// index for it.
Ref<TableItem> TableItem::make(Table* parent, int style, int index, bool create) {
    Ref<TableItem> item(new TableItem(parent, style));
    if (create) parent->createItem(item.get(), index);
    return item;
}

// Reports a null-argument error at the caller's location and hands the pointer back unchanged.
Table* TableItem::checkNullParent(Table* parent, std::source_location where) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL, where);
    return parent;
}

// Appends the item: the insert index is the table's current native row count.
Ref<TableItem> TableItem::create(Table* parent, int style) {
    checkNullParent(parent);
    Ref<TableItem> item(new TableItem(parent, style));
    parent->createItem(item.get(), parent->nativeCount());
    return item;
}

// The null check must come first because make dereferences parent to insert the item.
Ref<TableItem> TableItem::create(Table* parent, int style, int index) {
    checkNullParent(parent);
    return make(parent, style, index, true);
}

// ---- Helpers -------------------------------------------------------------------------------------

void TableItem::checkData(std::source_location where) const {
    // The table is asked whether this row's data is present; a false answer is reported as a
    // disposed-widget error.
    if (!parent->checkData(const_cast<TableItem*>(this), true)) error(KIT::ERROR_WIDGET_DISPOSED, where);
}

// A table with no columns still shows column 0, so there is always at least one slot: columnCount
// 0 gives 1, and 3 gives 3.
int TableItem::columnSlots() const { return std::max(1, parent->columnCount); }

// Only virtual tables track cached; there it records that code has filled this row with values.
void TableItem::markCached() {
    if (parent->style & KIT::VIRTUAL) cached = true;
}

// Returns -1 when the table does not hold the item; every caller skips its native call in that
// case.
int TableItem::row() const { return parent->indexOf(const_cast<TableItem*>(this)); }

// Proceeds only in a non-virtual table whose cached flag is set and whose row exists.
void TableItem::resetTextCallback() {
    if ((parent->style & KIT::VIRTUAL) || !cached) return;
    const int index = row();
    if (index == -1) return;
    // The list asks again for the text and measures it anew.
    LVITEMW lvItem{};
    lvItem.mask = LVIF_TEXT;
    lvItem.iItem = index;
    lvItem.pszText = LPSTR_TEXTCALLBACKW;
    parent->send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvItem));
    // Cleared so that a repeated call sends nothing until cached is set again.
    cached = false;
}

// Skips the repaint while the table is requesting this item's data, while drawing is suspended
// (drawCount non-zero) or while the window is hidden. Passing the same first and last index
// redraws just this row.
void TableItem::redraw() {
    Table* table = parent;
    if (table->dataRequestItem == this || table->drawCount != 0 || !table->windowVisible()) return;
    const int index = row();
    if (index != -1) table->send(LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
}

// Same guards as redraw, but it invalidates only this cell's rectangle, using the full text extent
// and erasing its background.
void TableItem::redrawCell(int column, Part part) {
    Table* table = parent;
    if (table->dataRequestItem == this || table->drawCount != 0 || !table->windowVisible()) return;
    const int index = row();
    if (index == -1) return;
    RECT rect = computeBounds(index, column, part, Extent::Full, Extent::Content, nullptr);
    InvalidateRect(table->handle, &rect, TRUE);
}

// Resets every per-item value; in a virtual table the row also counts as unfilled again, so
// getNameText shows the placeholder.
void TableItem::clear() {
    text.clear();
    image = nullptr;
    columnTexts.clear();
    cells.clear();
    checked = grayed = false;
    imageIndent = 0;
    if (parent->style & KIT::VIRTUAL) cached = false;
}

// hadTexts is taken before the slot insert, because the insert may change whether columnTexts is
// empty.
void TableItem::insertColumn(int index, int oldCount) {
    cells.insertColumn(index, oldCount, image);
    const bool hadTexts = !columnTexts.empty();
    CellAttributes::insertSlot(columnTexts, index, std::string());
    if (index != 0 || oldCount == 0) return;
    // A new first column: the old column-0 text moves to column 1.
    if (!hadTexts) {
        // Example: oldCount 2 with text "A" and no column texts gives {"", "A", ""}, and then text
        // becomes empty.
        columnTexts.assign(static_cast<size_t>(oldCount) + 1, std::string());
        columnTexts[1] = text;
    }
    text.clear();
}

// Dropping to zero columns discards all per-column texts but keeps text for the column-0 slot that
// always exists.
void TableItem::removeColumn(int index, int newCount) {
    cells.removeColumn(index, newCount, image);
    if (newCount == 0) {
        columnTexts.clear();
        return;
    }
    // When column 0 goes, column 1's text must be copied into text before its slot is removed,
    // because it becomes the new column 0.
    if (index == 0) text = columnTexts.size() > 1 ? columnTexts[1] : std::string();
    CellAttributes::removeSlot(columnTexts, index);
}

std::string TableItem::getNameText() const {
    // An unfilled row of a virtual table is named by a placeholder instead of its text.
    if ((parent && (parent->style & KIT::VIRTUAL)) && !cached) return "*virtual*";
    return Item::getNameText();
}

Table* TableItem::getParent() const {
    checkWidget();
    return parent;
}

// ---- Texts and images ----------------------------------------------------------------------------

std::string TableItem::getText() const {
    checkWidget();
    checkData();
    return Item::getText();
}

Ref<graphics::Image> TableItem::getImage() const {
    checkWidget();
    checkData();
    return Item::getImage();
}

std::string TableItem::getTextAt(int index) {
    checkWidget();
    checkData();
    // Column 0 always reads text; columns in range read columnTexts, and a negative or too-large
    // index yields an empty string without an error.
    if (index == 0) return text;
    if (index > 0 && static_cast<size_t>(index) < columnTexts.size()) return columnTexts[static_cast<size_t>(index)];
    return "";
}

Ref<graphics::Image> TableItem::getImageAt(int index) {
    checkWidget();
    checkData();
    return cells.imageAt(index, image);
}

void TableItem::setText(std::string_view value) { setTextAt(0, value); }

void TableItem::setTextAt(int index, std::string_view value) {
    checkWidget();
    // Indexes outside 0..columnSlots()-1 are ignored silently.
    if (index < 0 || index >= columnSlots()) return;
    if (index == 0) {
        if (value == text) return;
        text = std::string(value);
        // columnTexts[0] mirrors text whenever the vector exists, so the two stay equal.
        if (!columnTexts.empty()) columnTexts[0] = text;
        markCached();
        // Column 0 decides the native label width, so the list must measure again and the scroll
        // width must be recomputed; other columns skip both steps.
        resetTextCallback();
        (void)parent->setScrollWidth(this, false);
        redrawCell(0, Part::Text);
        return;
    }
    if (columnTexts.empty()) {
        // Built lazily: with 3 columns, text "A" and setTextAt(2, "x"), the vector becomes {"A",
        // "", ""} before slot 2 is set.
        columnTexts.assign(static_cast<size_t>(columnSlots()), std::string());
        columnTexts[0] = text;
    }
    if (columnTexts[static_cast<size_t>(index)] == value) return;
    columnTexts[static_cast<size_t>(index)] = std::string(value);
    markCached();
    redrawCell(index, Part::Text);
}

void TableItem::setTexts(const std::vector<std::string>& texts) {
    checkWidget();
    // Entries beyond the column count are dropped by setTextAt's range check.
    for (size_t i = 0; i < texts.size(); ++i) setTextAt(static_cast<int>(i), texts[i]);
}

void TableItem::setImage(Ref<graphics::Image> value) { setImageAt(0, std::move(value)); }

void TableItem::setImageAt(int index, Ref<graphics::Image> value) {
    checkWidget();
    checkResource(value.get());
    // The returned optional holds the previous image only when something changed; empty means the
    // image was the same or the index was out of range.
    const auto old = cells.setImageAt(index, columnSlots(), value, image);
    if (!old) return;
    markCached();
    (void)parent->imageIndex(value.get(), index);
    if (index == 0) (void)parent->setScrollWidth(this, false);
    // Adding or removing an image moves the text, so both parts are redrawn; swapping one image
    // for another repaints only the image.
    redrawCell(index, (*old == nullptr) != (value == nullptr) ? Part::Both : Part::Image);
}

void TableItem::setImages(const std::vector<Ref<graphics::Image>>& images) {
    checkWidget();
    for (size_t i = 0; i < images.size(); ++i) setImageAt(static_cast<int>(i), images[i]);
}

// ---- Colours and fonts ---------------------------------------------------------------------------

Ref<graphics::Color> TableItem::getBackground() {
    checkWidget();
    checkData();
    // With no row colour set, the table's colour is returned; otherwise a Color is created from
    // the stored pixel.
    if (!cells.background().has()) return parent->getBackground();
    return graphics::Color::createFromHandle(display, cells.background().value());
}

Ref<graphics::Color> TableItem::getForeground() {
    checkWidget();
    checkData();
    if (!cells.foreground().has()) return parent->getForeground();
    return graphics::Color::createFromHandle(display, cells.foreground().value());
}

Ref<graphics::Color> TableItem::getBackgroundAt(int index) {
    checkWidget();
    checkData();
    const graphics::OptionalPixel pixel = cells.backgroundAt(index);
    // The fallback goes from cell colour to row colour and then to the table colour.
    if (!pixel.has()) return getBackground();
    return graphics::Color::createFromHandle(display, pixel.value());
}

Ref<graphics::Color> TableItem::getForegroundAt(int index) {
    checkWidget();
    checkData();
    const graphics::OptionalPixel pixel = cells.foregroundAt(index);
    if (!pixel.has()) return getForeground();
    return graphics::Color::createFromHandle(display, pixel.value());
}

graphics::OptionalPixel TableItem::pixelOf(graphics::Color* color) {
    checkResource(color);
    // Any non-null colour turns on the table's custom drawing; null yields an empty pixel, which
    // clears the stored colour.
    if (color) parent->setCustomDraw(true);
    return color ? graphics::OptionalPixel(color->handle) : graphics::OptionalPixel();
}

void TableItem::setBackground(graphics::Color* color) {
    checkWidget();
    // A row colour repaints the whole row.
    if (!cells.setBackground(pixelOf(color))) return;
    markCached();
    redraw();
}

void TableItem::setForeground(graphics::Color* color) {
    checkWidget();
    if (!cells.setForeground(pixelOf(color))) return;
    markCached();
    redraw();
}

void TableItem::setBackgroundAt(int index, graphics::Color* color) {
    checkWidget();
    checkResource(color);
    // The range check comes first, so an out-of-range index returns before pixelOf and does not
    // turn on custom drawing.
    if (index < 0 || index >= columnSlots() || !cells.setBackgroundAt(index, columnSlots(), pixelOf(color))) return;
    markCached();
    redrawCell(index, Part::Both);
}

void TableItem::setForegroundAt(int index, graphics::Color* color) {
    checkWidget();
    checkResource(color);
    if (index < 0 || index >= columnSlots() || !cells.setForegroundAt(index, columnSlots(), pixelOf(color))) return;
    markCached();
    // A foreground colour affects only the text, so only the text part is repainted.
    redrawCell(index, Part::Text);
}

Ref<graphics::Font> TableItem::getFont() {
    checkWidget();
    checkData();
    // Falls back to the table's font when the row has none.
    return cells.font() ? cells.font() : parent->getFont();
}

Ref<graphics::Font> TableItem::getFontAt(int index) {
    checkWidget();
    checkData();
    Ref<graphics::Font> own = cells.fontAt(index);
    return own ? own : getFont();
}

void TableItem::setFont(graphics::Font* font) {
    checkWidget();
    checkResource(font);
    // A row font changes the column 0 label width, so it needs the same re-measure and
    // scroll-width update as a column 0 text change.
    if (!cells.setFont(font)) return;
    if (font) parent->setCustomDraw(true);
    markCached();
    resetTextCallback();
    (void)parent->setScrollWidth(this, false);
    redraw();
}

void TableItem::setFontAt(int index, graphics::Font* font) {
    checkWidget();
    checkResource(font);
    if (!cells.setFontAt(index, columnSlots(), font)) return;
    if (font) parent->setCustomDraw(true);
    markCached();
    // Only column 0's font affects the native label width and the scroll width.
    if (index == 0) {
        resetTextCallback();
        (void)parent->setScrollWidth(this, false);
    }
    redrawCell(index, Part::Text);
}

// ---- Check boxes and indent ----------------------------------------------------------------------

bool TableItem::getChecked() {
    checkWidget();
    checkData();
    // The check state is reported only when the table has CHECK style; the stored flags are kept
    // either way.
    return (parent->style & KIT::CHECK) && checked;
}

bool TableItem::getGrayed() {
    checkWidget();
    checkData();
    return (parent->style & KIT::CHECK) && grayed;
}

void TableItem::setChecked(bool value) {
    checkWidget();
    if (!(parent->style & KIT::CHECK) || checked == value) return;
    markCached();
    // notify is false here, so setting the state from code posts no Selection event.
    setCheckedNotify(value, false);
}

// Performs no style or widget check of its own; callers must do those. With notify true it posts a
// Selection event whose detail is CHECK before the redraw.
void TableItem::setCheckedNotify(bool value, bool notify) {
    checked = value;
    if (notify) {
        auto event = kit::make<Event>();
        event->item = this;
        event->detail = KIT::CHECK;
        parent->postEventRecord(KIT::Selection, event);
    }
    redraw();
}

void TableItem::setGrayed(bool value) {
    checkWidget();
    if (!(parent->style & KIT::CHECK) || grayed == value) return;
    grayed = value;
    markCached();
    redraw();
}

int TableItem::getImageIndent() {
    checkWidget();
    checkData();
    return imageIndent;
}

void TableItem::setImageIndent(int indent) {
    checkWidget();
    // Negative indents are ignored.
    if (indent < 0 || indent == imageIndent) return;
    imageIndent = indent;
    markCached();
    // The native indent is sent only for non-virtual tables; virtual tables just store the value.
    if (!(parent->style & KIT::VIRTUAL)) {
        const int index = row();
        if (index != -1) {
            LVITEMW lvItem{};
            lvItem.mask = LVIF_INDENT;
            lvItem.iItem = index;
            lvItem.iIndent = indent;
            parent->send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvItem));
        }
    }
    (void)parent->setScrollWidth(this, false);
    redraw();
}

// ---- Geometry ------------------------------------------------------------------------------------

namespace {
graphics::Rectangle toRectangle(const RECT& rect) {
    // Converts edges into origin and size: {10, 20, 50, 40} becomes (10, 20, 40, 20).
    return graphics::Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}
}  // namespace

RECT TableItem::cellBounds(int column, Part part, Extent textExtent) {
    checkWidget();
    checkData();
    const int index = row();
    // A row the table does not hold yields an all-zero RECT; the image extent is always Content on
    // this path.
    if (index == -1) return RECT{};
    return computeBounds(index, column, part, textExtent, Extent::Content, nullptr);
}

// The item's bounds are column 0's text only, measured to its content.
graphics::Rectangle TableItem::getBounds() { return toRectangle(cellBounds(0, Part::Text, Extent::Content)); }

graphics::Rectangle TableItem::getBoundsAt(int column) {
    return toRectangle(cellBounds(column, Part::Both, Extent::Full));
}

graphics::Rectangle TableItem::getImageBoundsAt(int column) {
    return toRectangle(cellBounds(column, Part::Image, Extent::Content));
}

graphics::Rectangle TableItem::getTextBoundsAt(int column) {
    RECT rect = cellBounds(column, Part::Text, Extent::Full);
    // An all-zero RECT means the row or column was not found.
    if (rect.left == 0 && rect.right == 0 && rect.top == 0 && rect.bottom == 0) return graphics::Rectangle(0, 0, 0, 0);
    // The label's own margins.
    rect.left += column == 0 ? 2 : 6;
    rect.left = std::min(rect.left, rect.right);
    rect.right -= 4;
    // Example: column 1 with {100, 0, 180, 20} becomes left 106 and right 176, giving (106, 0, 70,
    // 20); the left edge and the sizes are clamped so they never go negative.
    return graphics::Rectangle(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                               std::max<LONG>(0, rect.bottom - rect.top));
}

RECT TableItem::computeBounds(int index, int column, Part part, Extent textExtent, Extent imageExtent, HDC hdc) {
    Table* table = parent;
    const bool getText = part != Part::Image, getImage = part != Part::Text;
    const bool fullText = textExtent == Extent::Full, fullImage = imageExtent == Extent::Full;
    RECT rect{};
    // Columns outside 0..columnSlots()-1 give an empty RECT.
    if (column < 0 || column >= columnSlots()) return rect;
    // A pending scroll-width fix is applied first so the native rectangles read below reflect it.
    if (table->fixScrollWidth) (void)table->setScrollWidth(nullptr, true);
    const LRESULT extended = table->send(LVM_GETEXTENDEDLISTVIEWSTYLE);
    auto headerLeftRight = [&](RECT* out) { return table->headerRect(0, out); };
    // Without full-row select, column 0's native rectangles cover only the label and icon, so they
    // are built by hand here.
    if (column == 0 && !(extended & LVS_EX_FULLROWSELECT)) {
        if (table->explorerTheme) {
            // The explorer look selects only the text's own width, not the
            // whole label: measure the text beside the icon.
            if (!table->itemRect(index, LVIR_ICON, &rect)) return RECT{};
            if (getText) {
                const std::wstring wide = OS::toWide(text);
                int width = 0;
                // With no per-item font and no DC, the list measures the string itself; otherwise
                // DrawTextW measures it on the given DC or on a window DC with the cell font
                // selected.
                if (!getFontHandle(0) && !hdc) {
                    width =
                        static_cast<int>(table->send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
                } else {
                    RECT textRect{};
                    auto measure = [&](HDC dc) {
                        DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &textRect,
                                  DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
                    };
                    if (hdc) {
                        measure(hdc);
                    } else {
                        WindowDC dc(table->handle);
                        Selection font(dc.get(), table->cellFont(this, 0));
                        measure(dc.get());
                    }
                    width = textRect.right - textRect.left;
                }
                // For text only, the rectangle starts at the icon's right edge. A 40-pixel string
                // then extends right to icon.right + 48.
                if (!getImage) rect.left = rect.right;
                // The label's margins as the list draws them.
                rect.right += width + 8;
            }
        } else if (getText) {
            // The select bounds span icon and label; for text only, the left edge is moved to the
            // icon's right.
            if (!table->itemRect(index, LVIR_SELECTBOUNDS, &rect)) return RECT{};
            RECT icon{};
            if (!getImage && table->itemRect(index, LVIR_ICON, &icon)) rect.left = icon.right;
        } else if (!table->itemRect(index, LVIR_ICON, &rect)) {
            return RECT{};
        }
        // Full extents stretch to column 0's header edges: the text to its right edge, the image
        // to its left edge.
        if (fullText || fullImage) {
            RECT header{};
            if (headerLeftRight(&header)) {
                if (getText && fullText) rect.right = header.right;
                if (getImage && fullImage) rect.left = header.left;
            }
        }
    } else {
        // This branch handles other columns, and column 0 under full-row select.
        const bool hasImage = (column == 0 && image) || cells.slotImage(column);
        if (fullText || fullImage || !hdc) {
            if (!table->subItemRect(index, column, getText ? LVIR_LABEL : LVIR_ICON, &rect)) return RECT{};
            RECT icon{};
            // For column 0 with both parts, the rectangle starts at the icon.
            if (column == 0 && getText && getImage && table->subItemRect(index, 0, LVIR_ICON, &icon)) {
                rect.left = icon.left;
            }
            if (hasImage) {
                // With an image, text-only bounds of other columns start 2 pixels past the icon.
                if (column != 0 && getText && !getImage && table->subItemRect(index, column, LVIR_ICON, &icon)) {
                    rect.left = icon.right + 2;
                }
            } else if (getImage && !getText) {
                // With no image, image-only bounds collapse to zero width at the left edge.
                rect.right = rect.left;
            }
            RECT header{};
            if (column == 0 && fullImage && headerLeftRight(&header)) rect.left = header.left;
        } else {
            // With a DC and content extents, the cell starts from the icon rectangle and grows by
            // the measured text. For example, a 30-pixel text adds 43 pixels.
            if (!table->subItemRect(index, column, LVIR_ICON, &rect)) return RECT{};
            if (!hasImage) rect.right = rect.left;
            const std::string& cellText = column == 0 ? text
                                                      : (static_cast<size_t>(column) < columnTexts.size()
                                                             ? columnTexts[static_cast<size_t>(column)]
                                                             : text);
            // Text is measured only if it is non-empty and, for columns other than 0, only if it
            // has a slot in columnTexts.
            if (getText && !(column != 0 && static_cast<size_t>(column) >= columnTexts.size()) && !cellText.empty()) {
                RECT textRect{};
                std::wstring wide = OS::toWide(cellText);
                DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), &textRect,
                          DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
                // The label's margins as the list draws them.
                rect.right += textRect.right - textRect.left + 13;
            }
        }
    }
    if (extended & LVS_EX_GRIDLINES) {
        // Grid lines take one pixel at the top and left of each cell.
        constexpr int GRID = 1;
        // On comctl32 5.80 or later the top is raised first, so the later increment leaves it
        // unchanged: top 20 stays 20. On older versions it becomes 21. The bottom drops by 1 in
        // both cases but never goes above the top.
        if (OS::COMCTL32_VERSION >= OS::makeVersion(5, 80)) rect.top -= GRID;
        if (column != 0) rect.left += GRID;
        rect.right = std::max(rect.right, rect.left);
        rect.top += GRID;
        rect.bottom = std::max<LONG>(rect.bottom - GRID, rect.top);
    }
    return rect;
}

// ---- Life cycle ----------------------------------------------------------------------------------

void TableItem::destroyWidget() {
    // The table removes the row while parent is still set; releaseHandle clears parent afterwards,
    // so this order cannot be swapped.
    parent->destroyItem(this);
    releaseHandle();
}

void TableItem::releaseHandle() {
    Item::releaseHandle();
    // After this, parent is null. getNameText checks for that, but most other methods dereference
    // parent.
    parent = nullptr;
}

void TableItem::releaseWidget() {
    Item::releaseWidget();
    // Per-column texts and cell attributes are dropped after the base class has released its own
    // state.
    columnTexts.clear();
    cells.clear();
}

}  // namespace kit::widgets
