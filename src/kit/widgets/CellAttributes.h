// What a row of a table or a tree shows per cell besides its texts: the
// colours and font of the row and of each column, and the images of the
// columns.
//
// Colours are optional pixels (none: the row's or the control's); a null font is none. A column
// array is made on the first value of its kind with one slot per column and
// then moves with the columns as they come and go. Column 0's image is the
// item's own (Item::image), handed in by the item; once the column images
// are made, their slot 0 mirrors it.
//
// The store only keeps values: the item checks arguments and column ranges,
// turns custom draw on, and repaints what a setter reports as changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/OptionalPixel.h"

namespace kit::widgets {

class CellAttributes {
public:
    // ---- Colours ---------------------------------------------------------------------------------
    graphics::OptionalPixel background() const { return backgroundPixel; }
    graphics::OptionalPixel foreground() const { return foregroundPixel; }
    // A column's own colour; none when it has none.
    graphics::OptionalPixel backgroundAt(int column) const { return pixelAt(columnBackgrounds, column); }
    graphics::OptionalPixel foregroundAt(int column) const { return pixelAt(columnForegrounds, column); }
    // The colour a cell is drawn in: its column's own, else the row's (none: the control's).
    graphics::OptionalPixel cellBackground(int column) const;
    graphics::OptionalPixel cellForeground(int column) const;
    // Store the row's colour; false when it was already there.
    bool setBackground(graphics::OptionalPixel pixel);
    bool setForeground(graphics::OptionalPixel pixel);
    // Store a column's colour (0..slots-1); false when unchanged or outside.
    bool setBackgroundAt(int column, int slots, graphics::OptionalPixel pixel);
    bool setForegroundAt(int column, int slots, graphics::OptionalPixel pixel);

    // ---- Fonts -----------------------------------------------------------------------------------
    const Ref<graphics::Font>& font() const { return itemFont; }
    // A column's own font; null when it has none.
    Ref<graphics::Font> fontAt(int column) const;
    // The font a cell is drawn in: its column's own, else the row's; null: the control's.
    HFONT fontHandleAt(int column) const;
    // Store the row's font; false when the font shown stays the same (the same
    // object, or an equal one, which is kept).
    bool setFont(graphics::Font* font);
    // The same for a column (0..slots-1); a null font where no column has one
    // changes nothing.
    bool setFontAt(int column, int slots, graphics::Font* font);

    // Some column has colours or fonts of its own (its arrays are made).
    bool hasColumnColoursOrFonts() const;

    // ---- Images ----------------------------------------------------------------------------------
    // A column's image: `first` for column 0; null outside the columns.
    Ref<graphics::Image> imageAt(int column, const Ref<graphics::Image>& first) const;
    // What the column images hold at `column` (slot 0: the mirror of the
    // item's image); null before they are made and outside.
    graphics::Image* slotImage(int column) const;
    // Store a column's image (0..slots-1; column 0's is `first`); answers the
    // image it replaced, nothing when outside or when an equal icon is there.
    std::optional<Ref<graphics::Image>> setImageAt(int column, int slots, const Ref<graphics::Image>& image,
                                                   Ref<graphics::Image>& first);

    // ---- Columns ---------------------------------------------------------------------------------
    // A column inserted at `index`: the stored values move right. A new first
    // column of a row with columns moves the item's image (`first`) to column 1.
    void insertColumn(int index, int columnsBefore, Ref<graphics::Image>& first);
    // The column at `index` removed: the stored values move left, and column
    // 1's image becomes the item's (`first`). The last column takes every
    // column's values with it; the row's colours and font stay.
    void removeColumn(int index, int columnsAfter, Ref<graphics::Image>& first);
    // Forgets every value, the row's too.
    void clear();

    // A slot inserted at `index` of a column array that exists (the item's
    // column texts move the same way).
    template <typename T>
    static void insertSlot(std::vector<T>& slots, int index, const T& value) {
        if (slots.empty()) return;
        const size_t at = std::min(slots.size(), static_cast<size_t>(index));
        slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at), value);
    }
    template <typename T>
    static void removeSlot(std::vector<T>& slots, int index) {
        if (static_cast<size_t>(index) < slots.size()) slots.erase(slots.begin() + index);
    }

private:
    static graphics::OptionalPixel pixelAt(const std::vector<graphics::OptionalPixel>& pixels, int column);

    graphics::OptionalPixel backgroundPixel;
    graphics::OptionalPixel foregroundPixel;
    std::vector<graphics::OptionalPixel> columnBackgrounds;
    std::vector<graphics::OptionalPixel> columnForegrounds;
    Ref<graphics::Font> itemFont;
    std::vector<Ref<graphics::Font>> columnFonts;
    std::vector<Ref<graphics::Image>> columnImages;
};

}  // namespace kit::widgets
