// Where a table tree draws its expand box inside a square image as high as
// a row.
#pragma once

#include <algorithm>

namespace kit::custom {

struct ExpandBox {
    int indent;  // margin around the box
    int size;  // the box's side, even
    int midpoint;  // where the sign's strokes cross

    [[nodiscard]] static ExpandBox forHeight(int height) {
        // A margin of up to 6 pixels, and a box at least 10 wide.
        int indent = std::max(0, std::min((height - 9) / 2, 6));
        int size = std::max(10, height - 2 * indent);
        size = (size + 1) / 2 * 2;
        return {indent, size, indent + size / 2};
    }
};

}  // namespace kit::custom
