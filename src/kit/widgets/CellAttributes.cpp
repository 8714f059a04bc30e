/*
 * Keeps a table or tree row's per-cell colours, fonts and images. Each column array stays empty
 * until the first value of its kind arrives, and is then sized to the `slots` the caller passes.
 * Setters report through their result whether anything that shows has changed. The item keeps
 * column 0's image itself and passes it in as `first`; the image operations and the column insert
 * and remove operations keep slot 0 of the image array equal to it.
 */
#include "kit/widgets/CellAttributes.h"

namespace kit::widgets {

namespace {

// A column's slot, the array made with `slots` empty slots on first use;
// null outside 0..slots-1.
template <typename T>
T* slotFor(std::vector<T>& values, int column, int slots, const T& none) {
    // A column outside 0..slots-1 yields null, and the array is not created. Example: slots 3 and
    // column 1 on an empty array fills it with three `none` values and returns slot 1.
    if (column < 0 || column >= slots) return nullptr;
    if (values.empty()) values.assign(static_cast<size_t>(slots), none);
    return &values[static_cast<size_t>(column)];
}

// A null slot (column out of range) and an equal value both return false, so the caller skips the
// repaint.
bool storePixel(graphics::OptionalPixel* slot, graphics::OptionalPixel pixel) {
    if (!slot || *slot == pixel) return false;
    *slot = pixel;
    return true;
}

// An equal font in place of another changes nothing that shows.
bool storeFont(Ref<graphics::Font>& slot, graphics::Font* font) {
    // The same object (null over null included) changes nothing. Otherwise the new font is stored
    // even when it equals the old one; only the result reports no visible change.
    if (slot.get() == font) return false;
    const Ref<graphics::Font> old = slot;
    slot = Ref<graphics::Font>(font);
    return !(old && font && old->opEquals(font));
}

}  // namespace

// ---- Colours -------------------------------------------------------------------------------------

graphics::OptionalPixel CellAttributes::pixelAt(const std::vector<graphics::OptionalPixel>& pixels, int column) {
    // Also covers an array that has not been made yet: its size is 0, so every column gets none.
    if (column < 0 || static_cast<size_t>(column) >= pixels.size()) return std::nullopt;
    return pixels[static_cast<size_t>(column)];
}

graphics::OptionalPixel CellAttributes::cellBackground(int column) const {
    // The column's own colour wins. When it has none, the row's is used, which may itself be none
    // and leave the cell to the control.
    return backgroundAt(column).orElse(backgroundPixel);
}

graphics::OptionalPixel CellAttributes::cellForeground(int column) const {
    return foregroundAt(column).orElse(foregroundPixel);
}

bool CellAttributes::setBackground(graphics::OptionalPixel pixel) { return storePixel(&backgroundPixel, pixel); }

bool CellAttributes::setForeground(graphics::OptionalPixel pixel) { return storePixel(&foregroundPixel, pixel); }

bool CellAttributes::setBackgroundAt(int column, int slots, graphics::OptionalPixel pixel) {
    return storePixel(slotFor(columnBackgrounds, column, slots, graphics::OptionalPixel()), pixel);
}

bool CellAttributes::setForegroundAt(int column, int slots, graphics::OptionalPixel pixel) {
    return storePixel(slotFor(columnForegrounds, column, slots, graphics::OptionalPixel()), pixel);
}

// ---- Fonts ---------------------------------------------------------------------------------------

Ref<graphics::Font> CellAttributes::fontAt(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= columnFonts.size()) return nullptr;
    return columnFonts[static_cast<size_t>(column)];
}

// The column's font wins when it is set. Otherwise the row font's handle is used, and null when
// there is no row font either.
HFONT CellAttributes::fontHandleAt(int column) const {
    if (column >= 0 && static_cast<size_t>(column) < columnFonts.size() && columnFonts[static_cast<size_t>(column)]) {
        return columnFonts[static_cast<size_t>(column)]->handle;
    }
    return itemFont ? itemFont->handle : nullptr;
}

bool CellAttributes::setFont(graphics::Font* font) { return storeFont(itemFont, font); }

bool CellAttributes::setFontAt(int column, int slots, graphics::Font* font) {
    // Clearing a font where no column array exists returns false before slotFor runs, so no array
    // is made and hasColumnColoursOrFonts stays false.
    if (column < 0 || column >= slots || (columnFonts.empty() && !font)) return false;
    return storeFont(*slotFor(columnFonts, column, slots, Ref<graphics::Font>()), font);
}

bool CellAttributes::hasColumnColoursOrFonts() const {
    return !columnForegrounds.empty() || !columnBackgrounds.empty() || !columnFonts.empty();
}

// ---- Images --------------------------------------------------------------------------------------

Ref<graphics::Image> CellAttributes::imageAt(int column, const Ref<graphics::Image>& first) const {
    // Column 0 always answers the item's own image, even before the column images exist.
    if (column == 0) return first;
    if (column < 0 || static_cast<size_t>(column) >= columnImages.size()) return nullptr;
    return columnImages[static_cast<size_t>(column)];
}

graphics::Image* CellAttributes::slotImage(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= columnImages.size()) return nullptr;
    return columnImages[static_cast<size_t>(column)].get();
}

std::optional<Ref<graphics::Image>> CellAttributes::setImageAt(int column, int slots, const Ref<graphics::Image>& image,
                                                               Ref<graphics::Image>& first) {
    if (column < 0 || column >= slots) return std::nullopt;
    // `old` may be null; a null inside the optional still means the call stored the image.
    Ref<graphics::Image> old = imageAt(column, first);
    // An icon equal to the one shown would only flicker the cell.
    if (image && image->type == graphics::Image::ICON && old && old->opEquals(image.get())) return std::nullopt;
    if (column == 0) {
        first = image;
        // Keeps slot 0 mirroring `first` once the array exists.
        if (!columnImages.empty()) columnImages[0] = first;
    } else {
        if (columnImages.empty()) {
            // First image for a later column: slot 0 is seeded with `first`. Example: slots 3 and
            // column 2 give [first, null, image].
            columnImages.assign(static_cast<size_t>(slots), nullptr);
            columnImages[0] = first;
        }
        columnImages[static_cast<size_t>(column)] = image;
    }
    return old;
}

// ---- Columns -------------------------------------------------------------------------------------

void CellAttributes::insertColumn(int index, int columnsBefore, Ref<graphics::Image>& first) {
    // Records whether the array existed before the insert, because insertSlot may grow it.
    const bool hadImages = !columnImages.empty();
    insertSlot(columnImages, index, Ref<graphics::Image>());
    insertSlot(columnFonts, index, Ref<graphics::Font>());
    insertSlot(columnBackgrounds, index, graphics::OptionalPixel());
    insertSlot(columnForegrounds, index, graphics::OptionalPixel());
    // Only a new first column in a row that already had columns moves the item image.
    if (index != 0 || columnsBefore == 0) return;
    // The old first column's image moves to column 1; the new column 0 has none.
    if (!hadImages) {
        // Example: two columns before and no image array give [null, first, null]. When the array
        // already existed, insertSlot has already moved the old slot 0 to slot 1 and put null at
        // 0.
        columnImages.assign(static_cast<size_t>(columnsBefore) + 1, nullptr);
        columnImages[1] = first;
    }
    // The new column 0 has no image, which matches the null now in slot 0.
    first = nullptr;
}

void CellAttributes::removeColumn(int index, int columnsAfter, Ref<graphics::Image>& first) {
    // With no columns left, every column array is dropped. The row's colours, font and `first` are
    // not touched.
    if (columnsAfter == 0) {
        columnImages.clear();
        columnFonts.clear();
        columnBackgrounds.clear();
        columnForegrounds.clear();
        return;
    }
    // Runs before the slot is removed: column 1's image becomes the item's, or null when no image
    // array exists. After the removal, slot 0 again mirrors `first`.
    if (index == 0) first = columnImages.size() > 1 ? columnImages[1] : nullptr;
    removeSlot(columnImages, index);
    removeSlot(columnFonts, index);
    removeSlot(columnBackgrounds, index);
    removeSlot(columnForegrounds, index);
}

// Assigning a fresh object releases every held font and image reference.
void CellAttributes::clear() { *this = CellAttributes(); }

}  // namespace kit::widgets
