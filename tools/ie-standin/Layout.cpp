/*
 * Lays out a styled node tree into a flat list of drawn items (fills, picture frames, text runs
 * and list-marker shapes), a list of link targets and a total height. Engine walks block boxes
 * recursively while keeping a running vertical position and a pending, collapsing margin. It
 * flattens inline children into atoms and breaks them into lines around floated pictures,
 * mirroring right-to-left lines. A list marker waits in the engine until the item's first line is
 * finished. Tables first measure each cell in a second engine over a scratch layout, then scale
 * the columns to fit. layOut is the entry point.
 */
#include "Layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace standin {

namespace {

// The narrowest a nested box's content gets: beyond it, margins and
// paddings give way, so deep lists in a narrow pane still show their text.
constexpr int kMinContentWidth = 48;
// Room between a list marker and the item's text.
constexpr int kMarkerGap = 6;
// Space around and between the cells of a table, as browsers draw by default.
constexpr int kCellSpacing = 2;
// Width used to find how wide a table cell's content wants to be.
constexpr int kUnbounded = 1 << 20;

// Every display other than Inline and None counts as a block: list items, tables, rows and cells
// included.
bool isBlockLevel(Display d) { return d != Display::Inline && d != Display::None; }

// The code point starting at s[i]; i moves past it.
char32_t next(std::string_view s, size_t& i) {
    // Decodes one UTF-8 sequence; "é" (C3 A9) gives more = 1 and cp = 0x03, then (0x03 << 6) |
    // 0x29 = 0xE9. A stray continuation byte is returned as it is, and a sequence cut short by the
    // end of the string or a non-continuation byte returns the bits gathered so far.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
    while (more-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

// Hebrew, Arabic, Syriac, Thaana, N'Ko and their presentation forms.
bool isRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool isLetter(char32_t c) {
    // Besides ASCII letters, any code point from 0xC0 up counts unless it is right-to-left, the
    // multiplication or division sign, or in 0x2000–0x2BFF. Digits and ASCII punctuation are
    // therefore neutral and are skipped by firstStrong.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && !isRightToLeft(c) && c != 0xD7 && c != 0xF7 && (c < 0x2000 || c > 0x2BFF));
}

// +1 when the first letter of the text is left-to-right, -1 when
// right-to-left, 0 when it has none.
int firstStrong(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t c = next(s, i);
        if (isRightToLeft(c)) return -1;
        if (isLetter(c)) return 1;
    }
    return 0;
}

// Searches depth-first in document order, skipping hidden subtrees; the first child with a strong
// letter decides.
int firstStrong(const Node& n) {
    if (n.isText()) return firstStrong(n.text);
    if (n.style.display == Display::None) return 0;
    for (const auto& c : n.children)
        if (int d = firstStrong(*c)) return d;
    return 0;
}

// Walks up the parent chain. A dir attribute, or an inline style mentioning "direction", on the
// node or any ancestor means the computed style decides instead of the text.
bool hasDirection(const Node* n) {
    for (; n; n = n->parent)
        if (n->attributes.contains("dir") || n->attribute("style").find("direction") != std::string::npos) return true;
    return false;
}

// A block is right-to-left when it or an ancestor says so, or, when none
// says, when its first letter is (the paragraph rule of bidirectional text).
bool rightToLeft(const Node& n) {
    if (hasDirection(&n)) return n.style.rightToLeft;
    return firstStrong(n) < 0;
}

bool hasRightToLeft(std::string_view s) {
    for (size_t i = 0; i < s.size();)
        if (isRightToLeft(next(s, i))) return true;
    return false;
}

// A placed float's outer box, margins included, in page coordinates; top is inclusive and bottom
// exclusive.
struct FloatBox {
    int left, right, top, bottom;
    Float side;
};

// One unit of a paragraph's content.
struct Atom {
    // Word and Space come from text; Break ends a line; Picture carries a frame size; Gap only
    // takes horizontal room and is never drawn.
    enum class Kind { Word, Space, Break, Picture, Gap } kind;  // Gap: an inline element's margin
    const Style* style;
    std::string text;  // a word; a picture's alternative text
    // An index into the layout's links, or -1 outside any link.
    int link = -1;
    int w = 0, h = 0;  // a picture's frame
    Rgb frame = 0x808080;
};

// The marker of a list item, held until the first line of that item is finished.
struct Marker {
    const Style* style;
    std::string text;  // for numbers; empty for shapes
    int x;  // the edge of the item's content the marker stands beside
    bool rightToLeft;
};

class Engine {
public:
    // Keeps references only, so the Metrics and the Layout must outlive the engine.
    Engine(Metrics& metrics, Layout& out) : m_(metrics), out_(out) {}

    void run(const Node& root, int width) {
        block(root, 0, width);
        // The height covers the flow with its pending bottom margin, every float, and any drawn
        // item that reaches lower, such as a marker on its own line.
        out_.height = std::max(y_ + pending_, floatBottom(INT_MAX));
        for (const auto& d : out_.items) out_.height = std::max(out_.height, d.y + d.h);
    }

private:
    // ---- Blocks ----

    void block(const Node& n, int left, int width, int number = 0) {
        // Draws one block box and its content in a fixed order: sides swap for right-to-left,
        // indentation gives way, floats are cleared and the top margin collapses. Then come the
        // top border and padding, the marker, the content and the bottom edge. The background is
        // inserted under the box's items and the borders are drawn over them.
        const Style& s = n.style;
        const bool rtl = rightToLeft(n);
        Edges mg = s.margin, pd = s.padding, bd = s.border;
        Rgb borderColor[4] = {s.borderColor[0], s.borderColor[1], s.borderColor[2], s.borderColor[3]};
        if (rtl) {  // start and end swap: list indentation goes to the right
            std::swap(mg.left, mg.right);
            std::swap(pd.left, pd.right);
            std::swap(bd.left, bd.right);
            std::swap(borderColor[1], borderColor[3]);
        }
        giveWay(mg, pd, bd, width);
        if (s.clearFloats) {
            flush();
            y_ = std::max(y_, floatBottom(INT_MAX));
        }
        // Adjoining margins collapse to the largest. A bottom margin of 16 met by a top margin of
        // 10 leaves a gap of 16.
        pending_ = std::max(pending_, mg.top);
        int boxTop;
        // A top border or padding separates this margin from the first child's, so it is placed
        // now. Without one, the margin stays pending and may still collapse with the children's.
        if (bd.top || pd.top) {
            flush();
            boxTop = y_;
            y_ += bd.top + pd.top;
        } else {
            boxTop = y_ + pending_;
        }
        // Remembers where this box's items begin so the background can be inserted before them and
        // drawn underneath.
        const size_t firstItem = out_.items.size();
        const int boxLeft = left + mg.left, boxWidth = width - mg.left - mg.right;
        const int contentLeft = boxLeft + bd.left + pd.left;
        const int contentWidth = boxWidth - bd.left - bd.right - pd.left - pd.right;
        // A decimal marker shows the item number with a period. Other markers keep empty text and
        // are drawn as shapes. The marker stands beside the start edge of the content, which is
        // the right edge on a right-to-left line.
        if (s.display == Display::ListItem && s.marker != ListMarker::None) {
            marker_ = Marker{&s, s.marker == ListMarker::Decimal ? std::to_string(number) + "." : std::string(),
                             rtl ? contentLeft + contentWidth : contentLeft, rtl};
        }
        if (s.display == Display::Table)
            table(n, contentLeft, contentWidth);
        else
            children(n, contentLeft, contentWidth, rtl);
        // finishLine resets the marker on the first line it draws. If it is still set, the item
        // had no lines, so the marker gets a line of its own in the item's font.
        if (marker_) {  // an item without lines still shows its marker
            flush();
            placeMarker(y_, m_.ascent(s.font), m_.height(s.font));
            y_ += m_.height(s.font);
        }
        if (bd.bottom || pd.bottom) {
            flush();
            y_ += pd.bottom + bd.bottom;
        }
        // An empty box with no top edge has y_ above boxTop; the max keeps its height at zero.
        const int boxBottom = std::max(y_, boxTop);
        if (s.hasBackground) {
            Drawn back;
            back.kind = Drawn::Kind::Fill;
            back.x = boxLeft;
            back.y = boxTop;
            back.w = boxWidth;
            back.h = boxBottom - boxTop;
            back.color = s.background;
            out_.items.insert(out_.items.begin() + static_cast<std::ptrdiff_t>(firstItem), back);
        }
        // Color indexes run top, right, bottom, left. The top and bottom borders span the full
        // width and the sides span the full height, so they overlap at the corners.
        fill(boxLeft, boxTop, boxWidth, bd.top, borderColor[0]);
        fill(boxLeft, boxBottom - bd.bottom, boxWidth, bd.bottom, borderColor[2]);
        fill(boxLeft, boxTop, bd.left, boxBottom - boxTop, borderColor[3]);
        fill(boxLeft + boxWidth - bd.right, boxTop, bd.right, boxBottom - boxTop, borderColor[1]);
        pending_ = std::max(pending_, mg.bottom);
    }

    // Indentation that would leave the content narrower than the minimum is
    // scaled down, borders last.
    static void giveWay(Edges& mg, Edges& pd, Edges& bd, int width) {
        // Every side is scaled by the same factor, room / indent, rounded down, so their sum ends
        // at or under room. For width 100 and indent 80, room is 52 and a margin of 40 becomes 26.
        // The product is taken in 64 bits so large edges cannot overflow.
        const int room = std::max(0, width - kMinContentWidth);
        const int indent = mg.left + mg.right + pd.left + pd.right + bd.left + bd.right;
        if (indent <= room) return;
        for (int* e : {&mg.left, &mg.right, &pd.left, &pd.right, &bd.left, &bd.right})
            *e = static_cast<int>(static_cast<long long>(*e) * room / indent);
    }

    void fill(int x, int y, int w, int h, Rgb color) {
        if (w <= 0 || h <= 0) return;
        Drawn d;
        d.kind = Drawn::Kind::Fill;
        d.x = x;
        d.y = y;
        d.w = w;
        d.h = h;
        d.color = color;
        out_.items.push_back(d);
    }

    void flush() {
        // Places the collapsed margin that has been waiting.
        y_ += pending_;
        pending_ = 0;
    }

    void children(const Node& n, int left, int width, bool rtl) {
        std::vector<Atom> atoms;
        int number = 0;
        // An ordered list counts from start - 1 so the first ++ gives start: start="5" makes the
        // first item 5. A missing or non-numeric start gives atoi 0, which clamps to 0, so the
        // first item is 1.
        if (n.tag == "ol") number = std::max(0, std::atoi(n.attribute("start").c_str()) - 1);
        for (const auto& child : n.children) {
            const Node& c = *child;
            const Display d = c.style.display;
            if (d == Display::None) continue;
            // Only floated img elements leave the flow; other floated elements are laid out where
            // they stand.
            if (!c.isText() && c.style.floats != Float::None && c.tag == "img") {
                placeFloat(c, left, width);
                continue;
            }
            if (isBlockLevel(d)) {
                // The inline content gathered before a block child becomes lines first, so text
                // and blocks keep their document order.
                lines(atoms, left, width, n.style.align, rtl);
                atoms.clear();
                block(c, left, width, d == Display::ListItem ? ++number : 0);
            } else {
                inlineAtoms(c, atoms, -1);
            }
        }
        lines(atoms, left, width, n.style.align, rtl);
    }

    // ---- Inline content ----

    void inlineAtoms(const Node& n, std::vector<Atom>& atoms, int link) {
        // Flattens an inline subtree into atoms, passing the nearest link index down to every
        // descendant.
        const Style* s = &n.style;
        if (n.isText()) {
            if (s->pre) return preAtoms(n.text, s, atoms, link);
            size_t i = 0;
            const std::string& t = n.text;
            while (i < t.size()) {
                if (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\f') {
                    while (i < t.size() &&
                           (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\f'))
                        ++i;
                    // A run of white space becomes one Space. The check against the previous atom
                    // also joins white space that spans neighbouring text nodes.
                    if (atoms.empty() || atoms.back().kind != Atom::Kind::Space)
                        atoms.push_back({Atom::Kind::Space, s, " ", link});
                    continue;
                }
                size_t start = i;
                while (i < t.size() && t[i] != ' ' && t[i] != '\t' && t[i] != '\n' && t[i] != '\r' && t[i] != '\f') ++i;
                atoms.push_back({Atom::Kind::Word, s, t.substr(start, i - start), link});
            }
            return;
        }
        if (n.style.display == Display::None) return;
        if (n.tag == "br") {
            atoms.push_back({Atom::Kind::Break, s, {}, link});
            return;
        }
        if (n.tag == "img") {
            // An image's side margins become Gap atoms of that width, with height 0.
            if (s->margin.left > 0) atoms.push_back({Atom::Kind::Gap, s, {}, link, s->margin.left, 0});
            atoms.push_back(picture(n, link));
            if (s->margin.right > 0) atoms.push_back({Atom::Kind::Gap, s, {}, link, s->margin.right, 0});
            return;
        }
        if (n.tag == "a" && n.attributes.contains("href")) {
            // Each href-bearing link gets the next index in the layout's links, and its
            // descendants carry that index.
            link = static_cast<int>(out_.links.size());
            out_.links.push_back(n.attribute("href"));
        }
        // The left and right margin, padding and border of an inline element become horizontal
        // gaps only; nothing is drawn for them.
        const int before = n.style.margin.left + n.style.padding.left + n.style.border.left;
        const int after = n.style.margin.right + n.style.padding.right + n.style.border.right;
        if (before > 0) atoms.push_back({Atom::Kind::Gap, s, {}, link, before, 0});
        for (const auto& c : n.children) {
            // A block inside inline content starts and ends its own lines.
            const bool block = !c->isText() && isBlockLevel(c->style.display);
            if (block) atoms.push_back({Atom::Kind::Break, s, {}, link});
            inlineAtoms(*c, atoms, link);
            if (block) atoms.push_back({Atom::Kind::Break, s, {}, link});
        }
        if (after > 0) atoms.push_back({Atom::Kind::Gap, s, {}, link, after, 0});
    }

    // Keeps preformatted text as is: each source line is one Word atom, spaces included, so it
    // never wraps at spaces. Each newline is a Break and carriage returns are dropped.
    static void preAtoms(const std::string& t, const Style* s, std::vector<Atom>& atoms, int link) {
        std::string line;
        auto end = [&] {
            if (!line.empty()) atoms.push_back({Atom::Kind::Word, s, line, link});
            line.clear();
        };
        for (char c : t) {
            if (c == '\r') continue;
            if (c == '\n') {
                end();
                atoms.push_back({Atom::Kind::Break, s, {}, link});
            } else if (c == '\t') {
                // Counts bytes of the current line: after "abc", a tab adds 5 spaces to reach
                // column 8.
                line.append(8 - line.size() % 8, ' ');  // tab stops every eight columns
            } else {
                line += c;
            }
        }
        end();
    }

    // A picture is never loaded here: it is drawn as its frame, with the
    // alternative text inside when there is one.
    Atom picture(const Node& n, int link) {
        // Sizes the frame from the style. Width 200 alone gives 200×150, and height 90 alone gives
        // 120×90. With neither, alt text 30 px wide gives a frame 38 px wide and one font height
        // plus 4 tall; no alt text gives 24×24.
        const Style& s = n.style;
        Atom a{Atom::Kind::Picture, &s, n.attribute("alt"), link};
        const int textW = a.text.empty() ? 0 : m_.width(s.font, a.text) + 8;
        const int textH = m_.height(s.font) + 4;
        // Without a size the frame is the browser's placeholder: its alt text, or an icon's square.
        a.w = s.width >= 0 ? s.width : s.height >= 0 ? s.height * 4 / 3 : std::max(textW, 24);
        // A screenshot with only a width is framed at the usual 4:3.
        a.h = s.height >= 0 ? s.height : s.width >= 0 ? s.width * 3 / 4 : a.text.empty() ? 24 : textH;
        // The frame takes the top border color only when there is a top border; otherwise it stays
        // grey.
        if (s.border.top > 0) a.frame = s.borderColor[0];
        return a;
    }

    // Draws a floated picture at the container's left or right edge and records its outer box for
    // later lines. A picture too wide for the container is scaled to fit with its height in
    // proportion. Width 300, picture 400 and side edges 20 give width 280 and height × 280/400.
    void placeFloat(const Node& n, int left, int width) {
        Atom a = picture(n, -1);
        const Style& s = n.style;
        const int outerW = s.margin.left + s.margin.right + s.border.left + s.border.right;
        const int outerH = s.border.top + s.border.bottom;
        if (a.w + outerW > width) {  // a picture wider than the pane is made to fit
            const int w = std::max(1, width - outerW);
            a.h = a.h * w / std::max(1, a.w);
            a.w = w;
        }
        int top = y_ + pending_;
        // A float never starts above an earlier float's top.
        for (const auto& f : floats_) top = std::max(top, f.top);
        FloatBox box{};
        box.side = s.floats;
        box.top = top;
        box.bottom = top + s.margin.top + a.h + outerH + s.margin.bottom;
        if (s.floats == Float::Right) {
            box.right = left + width;
            box.left = box.right - a.w - outerW;
        } else {
            box.left = left;
            box.right = left + a.w + outerW;
        }
        const int x = box.left + s.margin.left, y = top + s.margin.top;
        const int boxW = a.w + s.border.left + s.border.right, boxH = a.h + outerH;
        if (s.border.top > 0) {
            fill(x, y, boxW, s.border.top, s.borderColor[0]);
            fill(x, y + boxH - s.border.bottom, boxW, s.border.bottom, s.borderColor[2]);
            fill(x, y, s.border.left, boxH, s.borderColor[3]);
            fill(x + boxW - s.border.right, y, s.border.right, boxH, s.borderColor[1]);
        }
        drawPicture(a, x + s.border.left, y + s.border.top);
        floats_.push_back(box);
    }

    // Always emits the frame item. An alt-text label goes inside it only when some text and one
    // full font height fit within 4 px of padding.
    void drawPicture(const Atom& a, int x, int y) {
        Drawn frame;
        frame.kind = Drawn::Kind::Frame;
        frame.x = x;
        frame.y = y;
        frame.w = a.w;
        frame.h = a.h;
        frame.color = a.frame;
        frame.link = a.link;
        out_.items.push_back(frame);
        if (a.text.empty()) return;
        // The alternative text as much of it as fits inside.
        std::string text = a.text;
        while (!text.empty() && m_.width(a.style->font, text) > a.w - 8) text.pop_back();
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80)) text.pop_back();
        if (text.empty() || m_.height(a.style->font) > a.h - 4) return;
        Drawn label;
        label.kind = Drawn::Kind::Text;
        label.x = x + 4;
        label.y = y + 2;
        label.w = m_.width(a.style->font, text);
        label.h = m_.height(a.style->font);
        label.color = a.style->color;
        label.font = a.style->font;
        label.text = text;
        label.link = a.link;
        out_.items.push_back(label);
    }

    // The room a line at `top` has between the floats beside it.
    void room(int top, int left, int width, int& lineLeft, int& lineRight) const {
        // Only floats whose vertical span contains `top` narrow the line. The edges are clamped to
        // the container, so lineLeft never passes its right edge and lineRight never passes its
        // left edge.
        lineLeft = left;
        lineRight = left + width;
        for (const auto& f : floats_) {
            if (top < f.top || top >= f.bottom) continue;
            if (f.side == Float::Right)
                lineRight = std::min(lineRight, std::max(left, f.left));
            else
                lineLeft = std::max(lineLeft, std::min(left + width, f.right));
        }
    }

    // The lowest float bottom below `top` that narrows the line there, or
    // the bottom of all floats when `top` is INT_MAX.
    int floatBottom(int top) const {
        // With INT_MAX, returns the largest bottom of any float, or 0 with none. Otherwise returns
        // the nearest bottom among floats covering `top`, or INT_MAX when none covers it.
        int bottom = top == INT_MAX ? 0 : INT_MAX;
        for (const auto& f : floats_) {
            if (top == INT_MAX)
                bottom = std::max(bottom, f.bottom);
            else if (top >= f.top && top < f.bottom)
                bottom = std::min(bottom, f.bottom);
        }
        return bottom;
    }

    struct Placed {
        Atom atom;
        int x, w;
    };

    // Breaks a paragraph's atoms into lines, each line getting the room between floats at its top.
    // Spaces at a line's start are dropped. A piece that does not fit wraps to a new line. Failing
    // that, it drops below a narrowing float, then non-words are clipped and an over-long word is
    // cut.
    void lines(const std::vector<Atom>& atoms, int left, int width, Align align, bool rtl) {
        const bool content =
            std::any_of(atoms.begin(), atoms.end(), [](const Atom& a) { return a.kind != Atom::Kind::Space; });
        // Atoms that are all spaces make no line and leave pending margins untouched.
        if (!content) return;
        flush();
        std::vector<Placed> line;
        int lineLeft = 0, lineRight = 0, x = 0;
        bool open = false;
        // The style of the latest atom gives the height of an empty line made by two breaks in a
        // row.
        const Style* lastStyle = atoms.front().style;
        auto begin = [&] {
            room(y_, left, width, lineLeft, lineRight);
            x = lineLeft;
            open = true;
        };
        auto end = [&] {
            finishLine(line, lineLeft, lineRight, align, rtl, lastStyle);
            line.clear();
            open = false;
        };
        for (size_t i = 0; i < atoms.size(); ++i) {
            const Atom& a = atoms[i];
            lastStyle = a.style;
            if (!open) begin();
            if (a.kind == Atom::Kind::Break) {
                end();
                continue;
            }
            if (a.kind == Atom::Kind::Space) {
                if (!line.empty()) {
                    const int w = m_.width(a.style->font, " ");
                    line.push_back({a, x, w});
                    x += w;
                }
                continue;
            }
            Atom piece = a;
            // A gap or picture wider than the container is clamped to it, the picture keeping its
            // proportions.
            if (piece.kind == Atom::Kind::Gap) piece.w = std::min(piece.w, width);
            if (piece.kind == Atom::Kind::Picture && piece.w > width) {
                piece.h = piece.h * width / std::max(1, piece.w);
                piece.w = width;
            }
            while (true) {
                const int w = piece.kind == Atom::Kind::Word ? m_.width(piece.style->font, piece.text) : piece.w;
                if (x + w <= lineRight) {
                    line.push_back({piece, x, w});
                    x += w;
                    break;
                }
                // Trailing spaces are removed before the line ends so they take no room in
                // alignment.
                if (!line.empty() && hasWord(line)) {  // wrap: the word starts the next line
                    while (!line.empty() && line.back().atom.kind == Atom::Kind::Space) line.pop_back();
                    end();
                    begin();
                    continue;
                }
                line.clear();
                x = lineLeft;
                // The line is narrower than the container only when a float narrows it. The piece
                // then moves down to that float's bottom, at least one pixel so the loop always
                // advances.
                if (lineRight - lineLeft < width && w > lineRight - lineLeft) {
                    // Beside a float the word does not fit: go below it.
                    y_ = std::max(y_ + 1, floatBottom(y_));
                    begin();
                    continue;
                }
                if (piece.kind != Atom::Kind::Word) {  // fits nowhere narrower: placed as it is
                    // The piece is clipped to the room left, and x moves to the line's end so the
                    // next piece starts a new line.
                    line.push_back({piece, x, std::min(w, lineRight - x)});
                    x = lineRight;
                    break;
                }
                // A word longer than the whole line is broken where the line ends.
                const size_t cut = fitting(piece, lineRight - x);
                Atom head = piece;
                head.text = piece.text.substr(0, cut);
                const int hw = m_.width(head.style->font, head.text);
                line.push_back({head, x, hw});
                piece.text = piece.text.substr(cut);
                end();
                begin();
                if (piece.text.empty()) break;
            }
        }
        // Ends the last line. A trailing break has already closed its line, so no empty line
        // follows it.
        if (open && !line.empty()) end();
    }

    static bool hasWord(const std::vector<Placed>& line) {
        return std::any_of(line.begin(), line.end(), [](const Placed& p) { return p.atom.kind != Atom::Kind::Space; });
    }

    // How many bytes of the word fit in `room` pixels: at least one character.
    size_t fitting(const Atom& a, int roomPx) {
        const std::string& t = a.text;
        std::vector<size_t> ends;
        for (size_t i = 0; i < t.size();) {
            next(t, i);
            ends.push_back(i);
        }
        size_t lo = 0, hi = ends.size();  // the answer is ends[lo-1]; binary search on the prefix
        while (lo < hi) {
            size_t mid = (lo + hi + 1) / 2;
            if (m_.width(a.style->font, std::string_view(t).substr(0, ends[mid - 1])) <= roomPx)
                lo = mid;
            else
                hi = mid - 1;
        }
        return ends[std::max<size_t>(lo, 1) - 1];
    }

    // The line height is a percentage of the font's pixel size, else the font height. Half of the
    // extra room goes above. A 16 px font with height 19 and ascent 15 at 150% gives lh 24 and
    // above (24 − 19) / 2 + 15 = 17.
    int lineHeight(const Style& s, int& above) {
        const int h = m_.height(s.font);
        const int lh = s.lineHeightPercent > 0 ? s.font.sizePx * s.lineHeightPercent / 100 : h;
        above = (lh - h) / 2 + m_.ascent(s.font);
        return lh;
    }

    // Places one finished line at y_ and moves y_ below it. The baseline sits below the tallest
    // part above it: ascents with half-leading, and pictures, which stand on the baseline.
    // Alignment shifts the atoms, and right-to-left lines are mirrored within the line's room.
    void finishLine(std::vector<Placed>& line, int lineLeft, int lineRight, Align align, bool rtl, const Style* style) {
        while (!line.empty() && line.back().atom.kind == Atom::Kind::Space) line.pop_back();
        // The line's baseline sits below the tallest part above it.
        int baseline = 0, below = 0;
        auto measure = [&](const Style& s) {
            int above = 0;
            const int lh = lineHeight(s, above);
            baseline = std::max(baseline, above);
            below = std::max(below, lh - above);
        };
        if (line.empty()) measure(*style);  // an empty line (two breaks) keeps its height
        for (const auto& p : line) {
            if (p.atom.kind == Atom::Kind::Picture) {
                baseline = std::max(baseline, p.atom.h);
            } else if (p.atom.kind != Atom::Kind::Gap) {
                measure(*p.atom.style);
            }
        }
        const int top = y_;
        const int used = line.empty() ? 0 : line.back().x + line.back().w - lineLeft;
        const int extra = std::max(0, lineRight - lineLeft - used);
        int shift = 0;
        if (align == Align::Center)
            shift = extra / 2;
        else if ((align == Align::Right && !rtl) || (align == Align::Left && rtl))
            shift = extra;
        // Measuring a table cell's natural width: nothing is moved.
        if (measuring_) {
            shift = 0;
            rtl = false;
        }
        for (auto& p : line) {
            p.x += shift;
            // Mirroring maps [x, x + w) onto the other side: with lineLeft 0 and lineRight 100, a
            // 30 px word at 0 moves to 70.
            if (rtl) p.x = lineLeft + lineRight - p.x - p.w;
        }
        if (rtl) keepLeftToLeftRuns(line);
        // The marker takes this line's top and baseline, and only the first line draws it, since
        // placeMarker clears it.
        if (marker_) placeMarker(top, baseline, baseline + below);
        for (size_t i = 0; i < line.size(); ++i) {
            const Placed& p = line[i];
            const Atom& a = p.atom;
            if (a.kind == Atom::Kind::Picture) {
                drawPicture(a, p.x, top + baseline - a.h);
                continue;
            }
            if (a.kind == Atom::Kind::Gap) continue;
            // Underlined runs (links) keep their spaces underlined, so spaces
            // join the words of the same look on a left-to-right line.
            if (!rtl && !out_.items.empty() && i > 0 && mergeable(line[i - 1], p)) {
                Drawn& last = out_.items.back();
                last.text += a.text;
                last.w = p.x + p.w - last.x;
                continue;
            }
            // A space that could not join the text before it is drawn only when underlined.
            if (a.kind == Atom::Kind::Space && !a.style->font.underline) continue;
            Drawn d;
            d.kind = Drawn::Kind::Text;
            d.x = p.x;
            d.w = p.w;
            d.y = top + baseline - m_.ascent(a.style->font);
            d.h = m_.height(a.style->font);
            d.color = a.style->color;
            d.font = a.style->font;
            d.text = a.text;
            d.rightToLeft = hasRightToLeft(a.text);
            d.link = a.link;
            out_.items.push_back(d);
        }
        y_ = top + baseline + below;
    }

    // Joins only text items that touch exactly, share the atom's style and font, and share its
    // link.
    bool mergeable(const Placed& before, const Placed& p) const {
        const Drawn& last = out_.items.back();
        return before.atom.kind != Atom::Kind::Picture && before.atom.kind != Atom::Kind::Gap &&
               last.kind == Drawn::Kind::Text && before.atom.style == p.atom.style && before.atom.link == p.atom.link &&
               last.link == p.atom.link && last.font == p.atom.style->font && last.x + last.w == p.x;
    }

    // On a right-to-left line, a run of left-to-right words keeps its own order.
    static void keepLeftToLeftRuns(std::vector<Placed>& line) {
        // Mirroring reverses the order of left-to-right words too. A run starts at a left-to-right
        // word and stretches through atoms without right-to-left text; it ends at its last
        // left-to-right word, so trailing neutrals stay out. Its atoms are laid back left to right
        // from the span's leftmost x, so "abc def" reads in that order again.
        size_t i = 0;
        while (i < line.size()) {
            if (line[i].atom.kind != Atom::Kind::Word || hasRightToLeft(line[i].atom.text) ||
                firstStrong(line[i].atom.text) <= 0) {
                ++i;
                continue;
            }
            size_t j = i + 1, last = i;
            while (j < line.size() && !hasRightToLeft(line[j].atom.text)) {
                if (line[j].atom.kind == Atom::Kind::Word && firstStrong(line[j].atom.text) > 0) last = j;
                ++j;
            }
            // Atoms i..last occupy a span in mirrored order; lay them into it left to right.
            int spanLeft = INT_MAX;
            for (size_t k = i; k <= last; ++k) spanLeft = std::min(spanLeft, line[k].x);
            for (size_t k = i; k <= last; ++k) {
                line[k].x = spanLeft;
                spanLeft += line[k].w;
            }
            i = last + 1;
        }
    }

    void placeMarker(int top, int baseline, int lineBottom) {
        // Copies and clears the marker first, so it is placed once.
        const Marker mk = *marker_;
        marker_.reset();
        const Font& f = mk.style->font;
        Drawn d;
        d.color = mk.style->color;
        if (!mk.text.empty()) {
            d.kind = Drawn::Kind::Text;
            d.font = f;
            d.font.underline = false;
            d.text = mk.text;
            d.w = m_.width(d.font, d.text);
            d.h = m_.height(d.font);
            d.y = top + baseline - m_.ascent(d.font);
        } else {
            // Shapes a third of the font's size, centred on the lower-case letters.
            const int size = std::max(3, f.sizePx / 3);
            // Square draws a filled square, Circle a ring, and every other shape marker a disc.
            d.kind = mk.style->marker == ListMarker::Square   ? Drawn::Kind::Fill
                     : mk.style->marker == ListMarker::Circle ? Drawn::Kind::Circle
                                                              : Drawn::Kind::Disc;
            d.w = d.h = size;
            d.y = top + baseline - m_.ascent(f) / 3 - size / 2;
        }
        // The marker stands kMarkerGap outside the content edge. For content at 40 and a 12 px
        // "1.", x is 40 − 6 − 12 = 22; right-to-left markers go to the right of the edge.
        d.x = mk.rightToLeft ? mk.x + kMarkerGap : mk.x - kMarkerGap - d.w;
        (void)lineBottom;
        // The marker stays on the page even where indentation gave way.
        d.x = std::clamp(d.x, 0, std::max(0, out_.width - d.w));
        out_.items.push_back(d);
    }

    // ---- Tables ----

    void table(const Node& t, int left, int width) {
        std::vector<std::vector<const Node*>> rows;
        auto addRow = [&](const Node& row) {
            std::vector<const Node*> cells;
            for (const auto& c : row.children)
                if (!c->isText() && c->style.display == Display::Cell) cells.push_back(c.get());
            if (!cells.empty()) rows.push_back(std::move(cells));
        };
        for (const auto& c : t.children) {
            if (c->isText()) continue;
            if (c->style.display == Display::Row)
                addRow(*c);
            else if (c->style.display == Display::RowGroup)
                for (const auto& r : c->children)
                    if (!r->isText() && r->style.display == Display::Row) addRow(*r);
        }
        size_t columns = 0;
        for (const auto& r : rows) columns = std::max(columns, r.size());
        if (columns == 0) return;
        const int cols = static_cast<int>(columns);
        // The room leaves a spacing before, between and after columns, and at least 1 px per
        // column. Three columns in 200 px leave 192; wanted widths of 100, 100 and 200 become 48,
        // 48 and 96.
        const int room = std::max(cols, width - kCellSpacing * (cols + 1));
        std::vector<int> wanted(columns, 1);
        for (const auto& r : rows)
            for (size_t c = 0; c < r.size(); ++c) wanted[c] = std::max(wanted[c], naturalWidth(*r[c]));
        long long total = 0;
        for (int w : wanted) total += w;
        std::vector<int> widths = wanted;
        if (total > room)
            for (int& w : widths) w = std::max(1, static_cast<int>(w * static_cast<long long>(room) / total));
        flush();
        y_ += kCellSpacing;
        for (const auto& r : rows) {
            const int rowTop = y_;
            int rowBottom = rowTop;
            int x = left + kCellSpacing;
            for (size_t c = 0; c < r.size(); ++c) {
                y_ = rowTop;
                // Each cell starts without the margins of the previous cell, so margins do not
                // carry between cells.
                pending_ = 0;
                block(*r[c], x, widths[c]);
                rowBottom = std::max(rowBottom, y_);
                x += widths[c] + kCellSpacing;
            }
            pending_ = 0;
            y_ = rowBottom + kCellSpacing;
        }
    }

    // How wide the cell's content is when nothing wraps it.
    int naturalWidth(const Node& cell) {
        // A second engine lays the cell out on a scratch layout of unbounded width. Measuring mode
        // keeps alignment and mirroring from moving anything, and the links it gathers are
        // discarded.
        Layout scratch;
        scratch.width = kUnbounded;
        Engine e(m_, scratch);
        e.measuring_ = true;
        e.block(cell, 0, kUnbounded);
        // Borders and backgrounds span the unbounded cell: only content counts.
        int w = 0;
        for (const auto& d : scratch.items)
            if (d.kind != Drawn::Kind::Fill) w = std::max(w, d.x + d.w);
        // Item edges already include the left edge of the cell, so only its right padding and
        // border are added.
        return std::min(w + cell.style.padding.right + cell.style.border.right, kUnbounded);
    }

    Metrics& m_;
    Layout& out_;
    // The bottom of the flow so far, not counting pending margins.
    int y_ = 0;
    int pending_ = 0;  // margins met but not yet placed: adjoining ones collapse to the largest
    // Floats stay for the rest of the layout, nested blocks and table cells included.
    std::vector<FloatBox> floats_;
    std::optional<Marker> marker_;
    bool measuring_ = false;
};

}  // namespace

// Returns the first link item in drawing order whose half-open rectangle contains the point, or -1
// when none does.
int Layout::linkAt(int x, int y) const {
    for (const auto& d : items)
        if (d.link >= 0 && x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h) return d.link;
    return -1;
}

// The largest scroll offset; it is 0 when the content fits the view.
int Layout::scrollLimit(int viewHeight) const { return std::max(0, height - viewHeight); }

Layout layOut(const Page& page, int width, Metrics& metrics) {
    Layout out;
    // The width is at least 1, and the body's background becomes the page's. Without a root, the
    // layout stays empty with height 0.
    out.width = std::max(1, width);
    if (page.body && page.body->style.hasBackground) out.background = page.body->style.background;
    Engine engine(metrics, out);
    if (page.root) engine.run(*page.root, out.width);
    return out;
}

}  // namespace standin
