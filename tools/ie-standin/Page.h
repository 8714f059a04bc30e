// A page read into a tree of elements, each with the style it is drawn in:
// the markup is tokenized and nested as a browser forgives it (unclosed
// paragraphs and list items, stray end tags), and the page's style sheets are
// applied over a default one. Only what the program's pages and the
// descriptions made of Markdown use is understood: type, element, class and
// id selectors, descendant chains, `:link`, and the properties below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

using Rgb = std::uint32_t;  // 0xRRGGBB
constexpr Rgb kBlack = 0x000000;
constexpr Rgb kWhite = 0xFFFFFF;

enum class Display { Inline, Block, ListItem, None, Table, RowGroup, Row, Cell };
enum class Float { None, Left, Right };
enum class Align { Start, Left, Center, Right };
enum class ListMarker { None, Disc, Circle, Square, Decimal };

struct Font {
    std::string family;
    int sizePx = 16;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};

struct Edges {
    int top = 0, right = 0, bottom = 0, left = 0;
};

struct Style {
    // Inherited by the element's children.
    Font font;
    Rgb color = kBlack;
    int lineHeightPercent = 0;  // 0: the font's own line spacing
    Align align = Align::Start;
    bool rightToLeft = false;
    bool pre = false;  // white space and line breaks kept
    ListMarker marker = ListMarker::Disc;
    // The element's own.
    Display display = Display::Inline;
    Float floats = Float::None;
    bool clearFloats = false;
    Edges margin, padding, border;
    Rgb borderColor[4] = {kBlack, kBlack, kBlack, kBlack};  // top, right, bottom, left
    bool hasBackground = false;
    Rgb background = kWhite;
    int width = -1, height = -1;  // pixels, -1 when not given
};

struct Node {
    std::string tag;  // lower case; empty for a text node
    std::string text;  // a text node's text, entities decoded
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
    Style style;

    bool isText() const { return tag.empty(); }
    std::string attribute(const std::string& name) const {
        auto it = attributes.find(name);
        return it == attributes.end() ? std::string() : it->second;
    }
};

struct Page {
    std::unique_ptr<Node> root;  // the html element
    Node* body = nullptr;  // always present
    std::string title;
};

// Reads the page (UTF-8) and styles every element.
Page readPage(std::string_view html);

// Decodes character references (named ones a page commonly uses, decimal
// and hexadecimal); an unknown or malformed one is kept as written.
std::string decodeEntities(std::string_view text);

// Reads a colour (#rgb, #rrggbb, rgb(r,g,b) or a common name).
bool parseColor(std::string_view value, Rgb& out);

}  // namespace standin
