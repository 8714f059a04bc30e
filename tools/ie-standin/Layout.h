// A styled page laid out at a width: blocks with their margins, borders and
// paddings, lines wrapped at the width, list markers, simple tables, and
// pictures floated to a side. The result is a list of things to draw in page
// coordinates (0,0 is the page's top left corner); nothing lies left of 0 or
// right of the width. Text is measured through `Metrics`, so the layout needs
// no window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Page.h"

namespace standin {

class Metrics {
public:
    virtual ~Metrics() = default;
    // Width in pixels of the UTF-8 text in the font.
    virtual int width(const Font& font, std::string_view text) = 0;
    // Height of a line of the font, and the part of it above the baseline.
    virtual int height(const Font& font) = 0;
    virtual int ascent(const Font& font) = 0;
};

struct Drawn {
    enum class Kind {
        Text,  // `text` in `font` and `color`, its top left at x, y
        Fill,  // a rectangle filled with `color`
        Frame,  // a one-pixel outline in `color` (a picture that is not loaded)
        Disc,  // a filled circle in the rectangle (a list marker)
        Circle,  // a circle's outline in the rectangle (a nested list's marker)
    };
    Kind kind = Kind::Text;
    int x = 0, y = 0, w = 0, h = 0;
    Rgb color = kBlack;
    Font font;
    std::string text;
    bool rightToLeft = false;
    int link = -1;  // index into Layout::links, for text of a link
};

struct Layout {
    std::vector<Drawn> items;
    std::vector<std::string> links;  // the href of each link, as written
    int width = 0;
    int height = 0;  // the page's whole height
    Rgb background = kWhite;

    // The link under the point (page coordinates), or -1.
    int linkAt(int x, int y) const;
    // The farthest the page scrolls in a view `viewHeight` high: its last
    // line is then the view's last.
    int scrollLimit(int viewHeight) const;
};

// Lays out the page at `width` pixels.
Layout layOut(const Page& page, int width, Metrics& metrics);

}  // namespace standin
