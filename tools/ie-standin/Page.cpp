/*
 * Turns markup text into a tree of nodes, reads the style sheets, and computes a Style for every
 * node. readPage drives tokenize, which scans the text and feeds text, start tags and end tags to
 * a TreeBuilder. The builder keeps a stack of open nodes with the root at its bottom, closes
 * elements implicitly the way browsers do, and collects the text of style elements. The rules of
 * the default sheet are read first and the page's sheets after them, so a rule's order tells which
 * group it came from. styleTree then walks the finished tree from the root down and cascades each
 * element's declarations onto a style that starts from its parent's inherited values.
 */
#include "Page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace standin {

namespace {

// Lowers ASCII letters only, so the length stays the same; later code relies on this when it uses
// positions found in a lowered copy to index the original. The cast to unsigned char keeps bytes
// above 0x7F from reaching tolower as negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The markup's whitespace set; vertical tab is not in it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Encodes one code point as UTF-8. Zero, values above 0x10FFFF and surrogate halves become U+FFFD.
// For example, 0xE9 takes the two-byte branch: 0xC0|(233>>6)=0xC3, then 0x80|(233&0x3F)=0xA9.
void appendUtf8(std::string& out, unsigned long c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct NamedEntity {
    const char* name;
    unsigned long code;
};
// decodeEntities searches this table in order and compares names case-sensitively, which is why
// "auml" and "Auml" need separate entries.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},       {"lt", '<'},      {"gt", '>'},      {"quot", '"'},     {"apos", '\''},    {"nbsp", 0xA0},
    {"middot", 0xB7},   {"copy", 0xA9},   {"reg", 0xAE},    {"trade", 0x2122}, {"mdash", 0x2014}, {"ndash", 0x2013},
    {"hellip", 0x2026}, {"laquo", 0xAB},  {"raquo", 0xBB},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"bull", 0x2022}, {"euro", 0x20AC}, {"pound", 0xA3},   {"yen", 0xA5},     {"cent", 0xA2},
    {"sect", 0xA7},     {"deg", 0xB0},    {"plusmn", 0xB1}, {"times", 0xD7},   {"divide", 0xF7},  {"frac12", 0xBD},
    {"frac14", 0xBC},   {"frac34", 0xBE}, {"para", 0xB6},   {"shy", 0xAD},     {"iexcl", 0xA1},   {"iquest", 0xBF},
    {"larr", 0x2190},   {"rarr", 0x2192}, {"uarr", 0x2191}, {"darr", 0x2193},  {"auml", 0xE4},    {"ouml", 0xF6},
    {"uuml", 0xFC},     {"Auml", 0xC4},   {"Ouml", 0xD6},   {"Uuml", 0xDC},    {"szlig", 0xDF},   {"eacute", 0xE9},
    {"egrave", 0xE8},   {"agrave", 0xE0}, {"aacute", 0xE1}, {"ccedil", 0xE7},  {"ntilde", 0xF1},  {"oslash", 0xF8},
    {"aring", 0xE5},
};

// Elements that never have content or an end tag.
bool isVoid(const std::string& tag) {
    // start pops these right after pushing them, so they never get children.
    static const char* const voids[] = {"br",   "hr",   "img", "meta",  "link", "input",
                                        "area", "base", "col", "param", "wbr"};
    return std::any_of(std::begin(voids), std::end(voids), [&](const char* v) { return tag == v; });
}

// Tags whose start closes an open paragraph, as the markup's rules say.
bool closesParagraph(const std::string& tag) {
    static const char* const blocks[] = {"p",      "div",  "ul", "ol", "dl", "pre", "table", "blockquote",
                                         "h1",     "h2",   "h3", "h4", "h5", "h6",  "hr",    "address",
                                         "center", "form", "li", "dd", "dt", "tr",  "td",    "th"};
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* b) { return tag == b; });
}

// ---- Markup into a tree -------------------------------------------------------

class TreeBuilder {
public:
    // The root stays at the bottom of open_. Every loop that pops or truncates the stack stops at
    // one entry, so the root is never closed.
    explicit TreeBuilder(Page& page) : page_(page) {
        page_.root = std::make_unique<Node>();
        page_.root->tag = "html";
        open_.push_back(page_.root.get());
    }

    // Text inside title goes to the page's title rather than into the tree. Text that is only
    // whitespace directly in html or head is dropped. Any other text there opens the body, which
    // also closes head.
    void text(std::string_view raw) {
        if (raw.empty()) return;
        Node* parent = open_.back();
        if (parent->tag == "title") {
            page_.title += decodeEntities(raw);
            return;
        }
        if (parent->tag == "html" || parent->tag == "head") {
            if (trim(raw).empty()) return;
            parent = ensureBody();
        }
        std::string decoded = decodeEntities(raw);
        // Runs of text that arrive separately, such as text around a stray "<" or entity pieces,
        // merge into one text node when nothing lies between them.
        if (!parent->children.empty() && parent->children.back()->isText()) {
            parent->children.back()->text += decoded;
            return;
        }
        auto node = std::make_unique<Node>();
        node->text = std::move(decoded);
        node->parent = parent;
        parent->children.push_back(std::move(node));
    }

    // Raw text of a style element, kept for the cascade.
    void styleText(std::string_view css) { sheets_.append(css).append("\n"); }
    // All style element texts, each followed by a newline, in the order they appeared.
    const std::string& sheets() const { return sheets_; }

    // Attributes of html and body are merged into the existing nodes. emplace keeps a value that
    // is already there, so the first value of an attribute wins over repeats.
    void start(const std::string& tag, std::map<std::string, std::string> attributes) {
        if (tag == "html") {
            for (auto& [k, v] : attributes) page_.root->attributes.emplace(k, v);
            return;
        }
        if (tag == "body") {
            Node* body = ensureBody();
            for (auto& [k, v] : attributes) body->attributes.emplace(k, v);
            return;
        }
        if (tag == "head") {
            // A head element is created only while nothing but the root is open and no body exists
            // yet. A late head tag is ignored.
            if (!page_.body && open_.size() == 1) push(tag, {});
            return;
        }
        const bool headOnly = tag == "title" || tag == "meta" || tag == "link" || tag == "base";
        // Elements other than head-only ones cannot live in head or html. They close everything
        // down to the root and open the body first.
        if (!headOnly && (open_.back()->tag == "head" || open_.back()->tag == "html")) {
            while (open_.size() > 1) open_.pop_back();
            ensureBody();
        }
        // Implicit closes happen before the new element is pushed. A block tag closes an open p
        // unless a container such as a cell or list item lies in between. A new li, dt, dd, cell
        // or row closes its open sibling, but only inside the nearest list, dl, row or table.
        if (closesParagraph(tag)) closeOpen("p", {"div", "li", "td", "th", "blockquote", "dd", "body"});
        if (tag == "li") closeOpen("li", {"ul", "ol"});
        if (tag == "dt" || tag == "dd") {
            closeOpen("dt", {"dl"});
            closeOpen("dd", {"dl"});
        }
        if (tag == "td" || tag == "th") {
            closeOpen("td", {"tr", "table"});
            closeOpen("th", {"tr", "table"});
        }
        if (tag == "tr") closeOpen("tr", {"table", "thead", "tbody", "tfoot"});
        push(tag, std::move(attributes));
        if (isVoid(tag)) open_.pop_back();
    }

    // html, body and head are never closed by their end tags. The body stays open as the place for
    // any later content.
    void end(const std::string& tag) {
        if (tag == "html" || tag == "body" || tag == "head") return;
        // A stray end tag closes nothing; a matched one closes what is still
        // open inside it.
        for (size_t i = open_.size(); i-- > 1;) {
            // Truncating to i removes the matched element and everything still open inside it. For
            // example, "</div>" with html>body>div>p>b open leaves html>body.
            if (open_[i]->tag == tag) {
                open_.resize(i);
                return;
            }
            // Lists and tables fence in their items and cells.
            if ((tag == "li" && (open_[i]->tag == "ul" || open_[i]->tag == "ol")) ||
                ((tag == "td" || tag == "th" || tag == "tr") && open_[i]->tag == "table"))
                return;
        }
        // Reached only when no open p was found. The empty p is added to the current innermost
        // element.
        if (tag == "p") {  // "</p>" without a paragraph makes an empty one
            push("p", {});
            open_.pop_back();
        }
    }

    void finish() { ensureBody(); }

private:
    // The parent owns the new node through its children vector. open_ holds a raw pointer to the
    // same node, which stays valid because the vector moves only the unique_ptr, never the node.
    Node* push(const std::string& tag, std::map<std::string, std::string> attributes) {
        auto node = std::make_unique<Node>();
        node->tag = tag;
        node->attributes = std::move(attributes);
        node->parent = open_.back();
        Node* raw = node.get();
        open_.back()->children.push_back(std::move(node));
        open_.push_back(raw);
        return raw;
    }

    // On its first call it closes everything down to the root so body becomes the root's child.
    // Later calls return the same body and leave the stack alone.
    Node* ensureBody() {
        if (!page_.body) {
            while (open_.size() > 1) open_.pop_back();
            page_.body = push("body", {});
        }
        return page_.body;
    }

    // Closes the innermost open `tag` unless one of `fences` is met first.
    void closeOpen(const char* tag, std::initializer_list<const char*> fences) {
        // Example: starting "li" with html>body>ul>li>p open first closes the p, then closes the
        // li, and the new li is pushed under the ul.
        for (size_t i = open_.size(); i-- > 1;) {
            if (open_[i]->tag == tag) {
                open_.resize(i);
                return;
            }
            for (const char* f : fences)
                if (open_[i]->tag == f) return;
        }
    }

    Page& page_;
    // The stack of open elements from the root outward; the back is where new content goes.
    std::vector<Node*> open_;
    std::string sheets_;
};

// Reads name=value pairs from the text between the tag name and its '>'. Names are lowered and
// values are entity-decoded. A name without '=' gets an empty value. Slashes act as separators, so
// "/>" adds nothing. Repeated names keep their first value.
std::map<std::string, std::string> readAttributes(std::string_view s) {
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (isSpace(s[i]) || s[i] == '/')) ++i;
        size_t nameStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '/') ++i;
        // A character such as '=' where a name should start ends the reading, and the rest of the
        // tag's attributes are dropped.
        if (i == nameStart) break;
        std::string name = lower(s.substr(nameStart, i - nameStart));
        while (i < s.size() && isSpace(s[i])) ++i;
        std::string value;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && isSpace(s[i])) ++i;
            // A quote left open takes the value to the end of the tag text. close+1 may then pass
            // the end, which the loop condition handles.
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                char quote = s[i++];
                size_t close = s.find(quote, i);
                if (close == std::string_view::npos) close = s.size();
                value = decodeEntities(s.substr(i, close - i));
                i = close + 1;
            } else {
                size_t valueStart = i;
                while (i < s.size() && !isSpace(s[i])) ++i;
                value = decodeEntities(s.substr(valueStart, i - valueStart));
            }
        }
        out.emplace(std::move(name), std::move(value));
    }
    return out;
}

// Walks the markup once. Text up to each '<' goes to the builder. Comments, doctypes and
// processing instructions are skipped. Tags are passed on as start or end events. A tag left open
// runs to the end of the input.
void tokenize(std::string_view html, TreeBuilder& builder) {
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) lt = n;
        builder.text(html.substr(i, lt - i));
        i = lt;
        if (i >= n) break;
        if (html.compare(i, 4, "<!--") == 0) {
            size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        if (i + 1 < n && (html[i + 1] == '!' || html[i + 1] == '?')) {  // doctype, processing instruction
            size_t end = html.find('>', i);
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == '/';
        size_t nameStart = i + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < n && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-'))
            ++nameEnd;
        // Example: in "a < b" the '<' is followed by a space, so it becomes text and the scan
        // continues after it.
        if (nameEnd == nameStart) {  // a '<' that opens no tag is text
            builder.text("<");
            ++i;
            continue;
        }
        // The tag ends at the first '>' outside a quoted attribute value.
        size_t end = nameEnd;
        char quote = 0;
        // A quote counts only right after '=', so an apostrophe elsewhere in the tag cannot hide
        // the closing '>'.
        while (end < n && (quote || html[end] != '>')) {
            if (quote && html[end] == quote)
                quote = 0;
            else if (!quote && (html[end] == '"' || html[end] == '\'') && end > 0 && html[end - 1] == '=')
                quote = html[end];
            ++end;
        }
        std::string tag = lower(html.substr(nameStart, nameEnd - nameStart));
        std::string_view inside = html.substr(nameEnd, std::min(end, n) - nameEnd);
        i = end < n ? end + 1 : n;
        if (closing) {
            builder.end(tag);
            continue;
        }
        builder.start(tag, readAttributes(inside));
        // The content of these elements is not parsed for tags. It runs up to the first "</name"
        // in any letter case. Script text is dropped, style text goes to the sheets, and the other
        // elements keep theirs as text.
        if (tag == "script" || tag == "style" || tag == "textarea" || tag == "xmp") {
            // Raw text up to the matching end tag.
            std::string rest = lower(html.substr(i));
            // rest is a lowered copy of the input from i on, with the same length, so close is
            // also an offset from i in html.
            size_t close = rest.find("</" + tag);
            std::string_view raw = html.substr(i, close == std::string::npos ? n - i : close);
            if (tag == "style")
                builder.styleText(raw);
            else if (tag != "script")
                builder.text(raw);
            i += raw.size();
            size_t gt = close == std::string::npos ? std::string_view::npos : html.find('>', i);
            i = gt == std::string_view::npos ? n : gt + 1;
            // Closes the element that start pushed for this tag, since its end tag was consumed
            // here rather than by the main loop.
            builder.end(tag);
        }
    }
    builder.finish();
}

// ---- Style sheets ---------------------------------------------------------------

struct Compound {
    // Tag names are lowered when read, matching the tree's lowered tag names. link is set by
    // ":link".
    std::string tag;  // empty: any
    std::string id;
    std::vector<std::string> classes;
    bool link = false;
};

// Every compound is joined by the descendant relation only.
struct Selector {
    std::vector<Compound> chain;  // ancestors first, the element last
    int specificity = 0;
};

struct Rule {
    Selector selector;
    std::vector<std::pair<std::string, std::string>> declarations;
    // The rule's index in the rules vector. It breaks specificity ties and separates the default
    // sheet's rules from the page's.
    size_t order = 0;
};

// Splits a block on ';' and each part at its first ':'. Parts without a colon or with an empty
// name are skipped. "!important" is found in a lowered copy of the same length and cut off. It
// gives the declaration no extra weight.
std::vector<std::pair<std::string, std::string>> readDeclarations(std::string_view block) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < block.size()) {
        size_t semi = block.find(';', i);
        if (semi == std::string_view::npos) semi = block.size();
        std::string_view decl = block.substr(i, semi - i);
        i = semi + 1;
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name = lower(trim(decl.substr(0, colon)));
        std::string value(trim(decl.substr(colon + 1)));
        if (size_t important = lower(value).find("!important"); important != std::string::npos)
            value = std::string(trim(std::string_view(value).substr(0, important)));
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// Reads whitespace-separated compounds such as "div.note#main" and adds up specificity: 100 for an
// id, 10 for each class or ":link", 1 for a tag. Example: "#nav a:link" scores 100 for "#nav" and
// 1+10 for "a:link", 111 in all.
bool readSelector(std::string_view text, Selector& out) {
    text = trim(text);
    if (text.empty()) return false;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        Compound c;
        size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        std::string_view part = text.substr(start, i - start);
        // Child and sibling combinators and attribute selectors are not read:
        // a rule using them is skipped rather than applied too widely.
        if (part.find_first_of(">+~[*") != std::string_view::npos) return false;
        size_t k = 0;
        // Reads up to the next '.', '#' or ':' and advances k past it; the caller reads the marker
        // character at k next.
        auto name = [&] {
            size_t s = k;
            while (k < part.size() && part[k] != '.' && part[k] != '#' && part[k] != ':') ++k;
            return lower(part.substr(s, k - s));
        };
        c.tag = name();
        while (k < part.size()) {
            char kind = part[k++];
            std::string value = name();
            if (kind == '.')
                c.classes.push_back(value);
            else if (kind == '#')
                c.id = value;
            else if (value == "link")
                c.link = true;
            else
                return false;  // :hover and the like never apply to a still page
        }
        out.specificity += (c.id.empty() ? 0 : 100) + 10 * static_cast<int>(c.classes.size() + (c.link ? 1 : 0)) +
                           (c.tag.empty() ? 0 : 1);
        out.chain.push_back(std::move(c));
    }
    return !out.chain.empty();
}

// Splits the sheet into selector lists and blocks. A comment that starts before the next '{' is
// skipped whole. A block ends at the first '}' after its '{'.
void readSheet(std::string_view css, std::vector<Rule>& rules) {
    size_t i = 0;
    while (i < css.size()) {
        size_t comment = css.find("/*", i);
        size_t open = css.find('{', i);
        if (comment != std::string_view::npos && (open == std::string_view::npos || comment < open)) {
            size_t end = css.find("*/", comment + 2);
            i = end == std::string_view::npos ? css.size() : end + 2;
            continue;
        }
        if (open == std::string_view::npos) break;
        size_t close = css.find('}', open);
        if (close == std::string_view::npos) close = css.size();
        std::string_view selectors = css.substr(i, open - i);
        std::string_view block = css.substr(open + 1, close - open - 1);
        i = close + 1;
        // When the block holds a nested '{', the scan also skips past one more '}', so an at-rule
        // with one nested rule is dropped together with it.
        if (trim(selectors).starts_with("@")) {
            // At-rules (media, font faces) are left out with their block.
            if (size_t nested = block.find('{'); nested != std::string_view::npos) {
                size_t end = css.find('}', i);
                i = end == std::string_view::npos ? css.size() : end + 1;
            }
            continue;
        }
        auto declarations = readDeclarations(block);
        // Each comma-separated selector becomes its own Rule with a copy of the declarations and
        // its own order. Empty or unsupported selectors are dropped without affecting the others.
        size_t start = 0;
        while (start <= selectors.size()) {
            size_t comma = selectors.find(',', start);
            if (comma == std::string_view::npos) comma = selectors.size();
            Rule rule;
            if (readSelector(selectors.substr(start, comma - start), rule.selector)) {
                rule.declarations = declarations;
                rule.order = rules.size();
                rules.push_back(std::move(rule));
            }
            start = comma + 1;
        }
    }
}

// What a browser draws every page with, before the page's own style sheets.
constexpr const char* kDefaultSheet = R"(
head, script, style, title, meta, link { display: none }
html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt, dd, blockquote, pre, hr, address, center, form { display: block }
li { display: list-item }
table { display: table } thead, tbody, tfoot { display: table-row-group } tr { display: table-row }
td, th { display: table-cell; padding: 2px } th { font-weight: bold; text-align: center }
body { margin: 8px; font-family: Times New Roman; font-size: 12pt; color: #000 }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold }
h2 { font-size: 1.5em; margin: .83em 0; font-weight: bold }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold }
h4 { margin: 1.33em 0; font-weight: bold }
h5 { font-size: .83em; margin: 1.67em 0; font-weight: bold }
h6 { font-size: .67em; margin: 2.33em 0; font-weight: bold }
p, ul, ol, dl, pre, blockquote { margin: 1em 0 }
ul ul, ul ol, ol ul, ol ol { margin: 0 }
ul, ol { padding-left: 40px }
ul { list-style-type: disc } ol { list-style-type: decimal }
ul ul, ol ul { list-style-type: circle } ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square }
blockquote { margin: 1em 40px }
dd { margin-left: 40px }
hr { margin: .5em 0; border-top: 1px solid #a0a0a0; border-bottom: 1px solid #e8e8e8 }
pre { white-space: pre; font-family: Courier New }
code, tt, kbd, samp { font-family: Courier New }
b, strong { font-weight: bold }
i, em, cite, var, dfn, address { font-style: italic }
u, ins { text-decoration: underline }
a:link { color: #0000ee; text-decoration: underline }
center { text-align: center }
small, sub, sup { font-size: smaller } big { font-size: larger }
)";

// The id is compared case-insensitively. ":link" needs an a element that has an href attribute.
bool matches(const Compound& c, const Node& n) {
    if (!c.tag.empty() && c.tag != n.tag) return false;
    if (!c.id.empty() && lower(n.attribute("id")) != c.id) return false;
    if (c.link && (n.tag != "a" || !n.attributes.contains("href"))) return false;
    if (!c.classes.empty()) {
        // The class list is lowered, its whitespace turned into spaces, and padded at both ends so
        // that a search for " name " matches only whole class names. Example: class="Big  note"
        // becomes " big  note ", which contains " note ".
        std::string classes = " " + lower(n.attribute("class")) + " ";
        for (char& ch : classes)
            if (isSpace(ch)) ch = ' ';
        for (const auto& cls : c.classes)
            if (classes.find(" " + cls + " ") == std::string::npos) return false;
    }
    return true;
}

// The last compound must match the element itself. Each earlier compound, from right to left, is
// matched against the nearest remaining ancestor that fits. Example: for "ul ul li" the li must
// match, then its nearest ul ancestor, then a ul above that one.
bool matches(const Selector& s, const Node& n) {
    if (!matches(s.chain.back(), n)) return false;
    const Node* at = n.parent;
    for (size_t i = s.chain.size() - 1; i-- > 0;) {
        while (at && !matches(s.chain[i], *at)) at = at->parent;
        if (!at) return false;
        at = at->parent;
    }
    return true;
}

// ---- Values -----------------------------------------------------------------------

// A length in pixels; `percentOf` is what 100% means, `em` the font size.
bool length(std::string_view v, int em, int percentOf, int& out) {
    // Returns false and leaves out untouched when the text is not a number with a known unit. A
    // number with no unit counts as pixels. Example: "12pt" gives 12*96/72 = 16, and "1.5em" with
    // em 16 gives 24.
    v = trim(v);
    if (v == "0") {
        out = 0;
        return true;
    }
    char* end = nullptr;
    std::string s(v);
    double number = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return false;
    // The unit is whatever follows the number, trimmed and lowered, so "12 PX" is read as 12
    // pixels.
    std::string unit = lower(trim(std::string_view(end)));
    double px;
    if (unit == "px" || unit.empty())
        px = number;
    else if (unit == "pt")
        px = number * 96.0 / 72.0;  // the screen's 96 pixels per inch
    else if (unit == "pc")
        px = number * 16.0;
    else if (unit == "em")
        px = number * em;
    else if (unit == "ex")
        px = number * em / 2.0;
    else if (unit == "%")
        px = number * percentOf / 100.0;
    else if (unit == "in")
        px = number * 96.0;
    else if (unit == "cm")
        px = number * 96.0 / 2.54;
    else if (unit == "mm")
        px = number * 96.0 / 25.4;
    else
        return false;
    // Results that are not finite or that exceed 100000 pixels in size are refused rather than
    // rounded into an int.
    if (!std::isfinite(px) || std::fabs(px) > 100000) return false;
    out = static_cast<int>(std::lround(px));
    return true;
}

// Splits on whitespace but keeps parentheses together, so "rgb(1, 2, 3)" stays one word.
std::vector<std::string_view> words(std::string_view v) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && isSpace(v[i])) ++i;
        size_t start = i;
        int depth = 0;
        while (i < v.size() && (depth > 0 || !isSpace(v[i]))) {
            if (v[i] == '(') ++depth;
            if (v[i] == ')') --depth;
            ++i;
        }
        if (i > start) out.push_back(v.substr(start, i - start));
    }
    return out;
}

// Shorthands of one to four lengths: top, right, bottom, left.
void edges(std::string_view v, int em, Edges& out) {
    // "auto" counts as zero. If any of the first four parts is unreadable, out is left entirely as
    // it was; parts after the fourth are ignored. Example: "1em 2px" at em 16 sets top and bottom
    // to 16 and right and left to 2.
    auto parts = words(v);
    int values[4];
    size_t count = 0;
    for (auto p : parts) {
        if (count == 4) break;
        int px = 0;
        if (p == "auto")
            px = 0;
        else if (!length(p, em, 0, px))
            return;
        values[count++] = std::max(0, px);  // negative margins are not honoured
    }
    if (count == 0) return;
    if (count == 1)
        out = {values[0], values[0], values[0], values[0]};
    else if (count == 2)
        out = {values[0], values[1], values[0], values[1]};
    else if (count == 3)
        out = {values[0], values[1], values[2], values[1]};
    else
        out = {values[0], values[1], values[2], values[3]};
}

// Sides are numbered 0 to 3 for top, right, bottom and left, the order used by borderColor too.
// Any other number gives the left side.
int* edge(Edges& e, int side) {
    switch (side) {
    case 0: return &e.top;
    case 1: return &e.right;
    case 2: return &e.bottom;
    default: return &e.left;
    }
}

int sideOf(std::string_view name) {
    if (name == "top") return 0;
    if (name == "right") return 1;
    if (name == "bottom") return 2;
    if (name == "left") return 3;
    return -1;
}

// "1px solid #ccc": width and colour of the sides; a style of none hides it.
void border(std::string_view v, int em, Style& s, std::initializer_list<int> sides) {
    // Words may come in any order. Unknown words such as "solid" are ignored, and the last width
    // and the last colour win. With no colour given, the element's text colour at the moment this
    // declaration is applied is used. Example: "1px solid #ccc" sets width 1 and colour 0xCCCCCC
    // on each named side.
    int width = 3;  // a border with no width given is medium
    Rgb color = s.color;
    bool shown = true;
    for (auto w : words(v)) {
        std::string word = lower(w);
        int px = 0;
        Rgb c = 0;
        if (word == "none" || word == "hidden")
            shown = false;
        else if (word == "thin")
            width = 1;
        else if (word == "medium")
            width = 3;
        else if (word == "thick")
            width = 5;
        else if (length(w, em, 0, px))
            width = std::max(0, px);
        else if (parseColor(w, c))
            color = c;
    }
    for (int side : sides) {
        *edge(s.border, side) = shown ? width : 0;
        s.borderColor[side] = color;
    }
}

// Only the first family in the list counts. Its surrounding quote characters are stripped, and the
// generic names are mapped to concrete families. An empty name leaves the family as it was.
void fontFamily(std::string_view v, Font& f) {
    // The first family named; the painter falls back when it is missing.
    std::string_view first = v.substr(0, v.find(','));
    first = trim(first);
    if (first.size() >= 2 && (first.front() == '"' || first.front() == '\'')) first = first.substr(1, first.size() - 2);
    std::string family(first);
    std::string generic = lower(family);
    if (generic == "sans-serif")
        family = "Tahoma";
    else if (generic == "serif")
        family = "Times New Roman";
    else if (generic == "monospace")
        family = "Courier New";
    if (!family.empty()) f.family = family;
}

// em and % are taken from the parent's size. Results of zero or less are ignored and sizes are
// capped at 400. Example, parent 16: "smaller" gives 16*5/6 = 13, "larger" gives 19, and "2em"
// gives 32.
void fontSize(std::string_view v, int parentPx, Font& f) {
    static const std::pair<const char*, int> keywords[] = {{"xx-small", 9}, {"x-small", 10}, {"small", 13},
                                                           {"medium", 16},  {"large", 18},   {"x-large", 24},
                                                           {"xx-large", 32}};
    std::string word = lower(trim(v));
    for (auto& [k, px] : keywords)
        if (word == k) {
            f.sizePx = px;
            return;
        }
    if (word == "smaller")
        f.sizePx = std::max(1, parentPx * 5 / 6);
    else if (word == "larger")
        f.sizePx = parentPx * 6 / 5;
    else if (int px = 0; length(v, parentPx, parentPx, px) && px > 0)
        f.sizePx = std::min(px, 400);
}

void apply(Style& s, const std::string& name, const std::string& value, int parentFontPx) {
    // em is the element's own font size. It is final here because styleTree applies every
    // font-size declaration before any other.
    const int em = s.font.sizePx;
    // v is the lowered value, used for keywords. Lengths and colours are read from the value as
    // written.
    const std::string v = lower(value);
    if (name == "font-size") return fontSize(value, parentFontPx, s.font);
    if (name == "color") {
        parseColor(value, s.color);
    } else if (name == "background-color" || name == "background") {
        Rgb c = 0;
        for (auto w : words(value))
            if (parseColor(w, c)) {
                s.hasBackground = true;
                s.background = c;
            }
        // A background colour found anywhere among the words turns the background on;
        // "transparent" or "none" as the whole value turns it off.
        if (v == "transparent" || v == "none") s.hasBackground = false;
    } else if (name == "font-family") {
        fontFamily(value, s.font);
    } else if (name == "font-weight") {
        // Any other value, including "normal", clears bold. So does a number below 600.
        s.font.bold = v == "bold" || v == "bolder" || std::atoi(v.c_str()) >= 600;
    } else if (name == "font-style") {
        s.font.italic = v == "italic" || v == "oblique";
    } else if (name == "text-decoration") {
        s.font.underline = v.find("underline") != std::string::npos;
    } else if (name == "text-align") {
        if (v == "left")
            s.align = Align::Left;
        else if (v == "right")
            s.align = Align::Right;
        else if (v == "center")
            s.align = Align::Center;
        else
            s.align = Align::Start;
    } else if (name == "direction") {
        s.rightToLeft = v == "rtl";
    } else if (name == "line-height") {
        // A bare number is a factor of the font size (1.5 gives 150); a length is turned into a
        // percentage of it (24px at em 16 gives 150). "normal" is stored as 0.
        int px = 0;
        char* end = nullptr;
        double factor = std::strtod(v.c_str(), &end);
        if (v == "normal")
            s.lineHeightPercent = 0;
        else if (end != v.c_str() && trim(std::string_view(end)).empty() && factor > 0)
            s.lineHeightPercent = static_cast<int>(factor * 100);
        else if (length(value, em, em, px) && px > 0)
            s.lineHeightPercent = px * 100 / std::max(1, em);
    } else if (name == "white-space") {
        s.pre = v == "pre" || v == "pre-wrap";
    } else if (name == "display") {
        if (v == "none")
            s.display = Display::None;
        else if (v == "block")
            s.display = Display::Block;
        else if (v == "inline" || v == "inline-block")
            s.display = Display::Inline;
        else if (v == "list-item")
            s.display = Display::ListItem;
        else if (v == "table")
            s.display = Display::Table;
        else if (v == "table-row-group" || v == "table-header-group" || v == "table-footer-group")
            s.display = Display::RowGroup;
        else if (v == "table-row")
            s.display = Display::Row;
        else if (v == "table-cell")
            s.display = Display::Cell;
    } else if (name == "float") {
        s.floats = v == "right" ? Float::Right : v == "left" ? Float::Left : Float::None;
    } else if (name == "clear") {
        s.clearFloats = v == "both" || v == "left" || v == "right";
    } else if (name == "list-style-type" || name == "list-style") {
        for (auto w : words(v)) {
            if (w == "none")
                s.marker = ListMarker::None;
            else if (w == "disc")
                s.marker = ListMarker::Disc;
            else if (w == "circle")
                s.marker = ListMarker::Circle;
            else if (w == "square")
                s.marker = ListMarker::Square;
            else if (w == "decimal")
                s.marker = ListMarker::Decimal;
        }
    } else if (name == "margin") {
        edges(value, em, s.margin);
    } else if (name == "padding") {
        edges(value, em, s.padding);
    } else if (name.starts_with("margin-") || name.starts_with("padding-")) {
        const bool margin = name.starts_with("margin-");
        int side = sideOf(std::string_view(name).substr(margin ? 7 : 8));
        int px = 0;
        // "margin-" is 7 characters and "padding-" 8. "auto" and negative lengths both give 0, and
        // an unknown side is ignored.
        if (side >= 0 && (v == "auto" || length(value, em, 0, px)))
            *edge(margin ? s.margin : s.padding, side) = std::max(0, px);
    } else if (name == "border") {
        border(value, em, s, {0, 1, 2, 3});
    } else if (name.starts_with("border-")) {
        std::string_view rest = std::string_view(name).substr(7);
        if (int side = sideOf(rest); side >= 0)
            border(value, em, s, {side});
        else if (rest == "color") {
            Rgb c = 0;
            if (parseColor(value, c))
                for (Rgb& bc : s.borderColor) bc = c;
        } else if (rest == "width") {
            Edges e;
            edges(value, em, e);
            s.border = e;
        } else if (rest == "style" && (v == "none" || v == "hidden")) {
            s.border = {};
        }
    } else if (name == "width" || name == "height") {
        int px = 0;
        // Percentages are refused, both through the -1 given as percentOf and by the check for
        // '%'. A value that is refused leaves any earlier width or height in place.
        if (length(value, em, -1, px) && px >= 0 && v.find('%') == std::string::npos)
            (name == "width" ? s.width : s.height) = px;
    }
}

struct Matched {
    // Points into a Rule owned by the rules vector that readPage keeps alive while styleTree runs.
    int specificity;
    size_t order;
    const std::vector<std::pair<std::string, std::string>>* declarations;
};

// Elements whose attributes say how they look, as a browser reads them.
void presentational(Node& n, std::vector<std::pair<std::string, std::string>>& out) {
    // Turns old presentational attributes into declarations, which the cascade places after the
    // default sheet and before the page's own rules. Values pass through apply unchanged, so
    // width="50%" is later refused there like any percentage.
    if (auto a = n.attribute("align"); !a.empty()) out.emplace_back("text-align", a);
    if (auto d = n.attribute("dir"); !d.empty()) out.emplace_back("direction", d);
    if (n.tag == "img") {
        // Example: hspace="5" becomes "margin: 0 5px", five pixels on the left and right.
        if (auto h = n.attribute("hspace"); !h.empty()) out.emplace_back("margin", "0 " + h + "px");
    }
    if (n.tag == "img" || n.tag == "td" || n.tag == "th" || n.tag == "table") {
        if (auto w = n.attribute("width"); !w.empty()) out.emplace_back("width", w);
        if (auto h = n.attribute("height"); !h.empty()) out.emplace_back("height", h);
    }
    if (n.tag == "font") {
        if (auto c = n.attribute("color"); !c.empty()) out.emplace_back("color", c);
        if (auto f = n.attribute("face"); !f.empty()) out.emplace_back("font-family", f);
    }
    if ((n.tag == "td" || n.tag == "th" || n.tag == "table") && !n.attribute("bgcolor").empty())
        out.emplace_back("background-color", n.attribute("bgcolor"));
    if (n.tag == "table" && n.attributes.contains("border")) {
        // A bare "border" attribute has an empty value and counts as 1. Other values are read as a
        // number and clamped to 0..10.
        int px = std::atoi(n.attribute("border").c_str());
        if (n.attribute("border").empty()) px = 1;
        out.emplace_back("border", std::to_string(std::clamp(px, 0, 10)) + "px solid #808080");
    }
    if ((n.tag == "td" || n.tag == "th") && n.parent) {
        // Cells look up their nearest table ancestor. When that table has a border attribute other
        // than "0", each cell also gets a one-pixel border.
        const Node* table = n.parent;
        while (table && table->tag != "table") table = table->parent;
        if (table && table->attributes.contains("border") && table->attribute("border") != "0")
            out.emplace_back("border", "1px solid #a0a0a0");
    }
}

// Styles the children of n from n's already finished style, then recurses into each child. A node
// is thus styled only after its parent.
void styleTree(Node& n, const std::vector<Rule>& rules, size_t firstPageRule) {
    for (auto& child : n.children) {
        Node& c = *child;
        const Style& parent = n.style;
        Style& s = c.style;
        // Inherited values come from the parent, the element's own start anew.
        s = Style{};
        s.font = parent.font;
        s.font.underline = parent.font.underline;  // decoration reaches the text inside
        s.color = parent.color;
        s.lineHeightPercent = parent.lineHeightPercent;
        s.align = parent.align;
        s.rightToLeft = parent.rightToLeft;
        s.pre = parent.pre;
        s.marker = parent.marker;
        // Text nodes take the inherited values only; no rules or attributes apply to them.
        if (c.isText()) {
            s.display = Display::Inline;
            continue;
        }
        std::vector<std::pair<std::string, std::string>> presented;
        presentational(c, presented);
        std::vector<Matched> matched;
        for (const Rule& r : rules)
            if (matches(r.selector, c)) matched.push_back({r.selector.specificity, r.order, &r.declarations});
        // Within each group, less specific rules come first and later rules follow earlier ones,
        // so the most specific rule is applied last and wins.
        std::stable_sort(matched.begin(), matched.end(), [](const Matched& a, const Matched& b) {
            return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
        });
        auto inlineStyle = readDeclarations(c.attribute("style"));
        // Default sheet, then the element's attributes, then the page's sheets
        // and its style attribute: the later one wins.
        std::vector<std::pair<std::string, std::string>> all;
        // Declarations are applied in list order and each overwrites the last. Page rules
        // therefore beat attributes, and attributes beat the default sheet, whatever their
        // specificity.
        for (const auto& m : matched)
            if (m.order < firstPageRule) all.insert(all.end(), m.declarations->begin(), m.declarations->end());
        all.insert(all.end(), presented.begin(), presented.end());
        for (const auto& m : matched)
            if (m.order >= firstPageRule) all.insert(all.end(), m.declarations->begin(), m.declarations->end());
        all.insert(all.end(), inlineStyle.begin(), inlineStyle.end());
        // The font size first: lengths in em depend on it.
        for (const auto& [name, value] : all)
            if (name == "font-size") apply(s, name, value, parent.font.sizePx);
        for (const auto& [name, value] : all)
            if (name != "font-size") apply(s, name, value, parent.font.sizePx);
        styleTree(c, rules, firstPageRule);
    }
}

}  // namespace

// Decodes "&name;" and "&#n;" or "&#xn;" when the ';' comes within ten characters of the '&'.
// Anything unrecognised is copied as it stands, one character at a time. Example: "&#x41;" and
// "&#65;" both give "A", while "&copy" without a ';' stays as written.
std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '&') {
            size_t semi = text.find(';', i + 1);
            if (semi != std::string_view::npos && semi - i <= 10) {
                std::string_view name = text.substr(i + 1, semi - i - 1);
                bool known = false;
                if (name.size() > 1 && name[0] == '#') {
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    std::string digits(name.substr(hex ? 2 : 1));
                    char* end = nullptr;
                    unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                    // The digits must be consumed fully. A code that is zero or too large ends up
                    // as U+FFFD through appendUtf8.
                    if (!digits.empty() && *end == '\0') {
                        appendUtf8(out, code);
                        known = true;
                    }
                } else {
                    for (const auto& e : kEntities)
                        if (name == e.name) {
                            appendUtf8(out, e.code);
                            known = true;
                            break;
                        }
                }
                if (known) {
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// On failure out is left untouched, so a bad colour keeps the previous one.
bool parseColor(std::string_view value, Rgb& out) {
    std::string v = lower(trim(value));
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (!v.empty() && v[0] == '#') {
        std::string digits = v.substr(1);
        for (char c : digits)
            if (hex(c) < 0) return false;
        if (digits.size() == 3) {
            // Each short digit is repeated: "#ccc" gives 12*17 = 204 = 0xCC for each channel,
            // 0xCCCCCC in all.
            out = static_cast<Rgb>((hex(digits[0]) * 17) << 16 | (hex(digits[1]) * 17) << 8 | hex(digits[2]) * 17);
            return true;
        }
        if (digits.size() == 6) {
            out = static_cast<Rgb>(std::strtoul(digits.c_str(), nullptr, 16));
            return true;
        }
        return false;
    }
    // Each part is read as an integer and clamped, so "rgb(300, 0, 0)" gives 0xFF0000. Fewer than
    // three parts fail, and anything after a third comma is ignored.
    if (v.starts_with("rgb(") && v.back() == ')') {
        int parts[3];
        std::string inside = v.substr(4, v.size() - 5);
        size_t start = 0;
        for (int& p : parts) {
            size_t comma = inside.find(',', start);
            std::string part = inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            p = std::clamp(std::atoi(part.c_str()), 0, 255);
            if (comma == std::string::npos && &p != &parts[2]) return false;
            start = comma + 1;
        }
        out = static_cast<Rgb>(parts[0] << 16 | parts[1] << 8 | parts[2]);
        return true;
    }
    static const std::pair<const char*, Rgb> names[] = {
        {"black", 0x000000},  {"white", 0xFFFFFF},   {"red", 0xFF0000},    {"green", 0x008000},  {"blue", 0x0000FF},
        {"gray", 0x808080},   {"grey", 0x808080},    {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"navy", 0x000080},
        {"purple", 0x800080}, {"olive", 0x808000},   {"teal", 0x008080},   {"yellow", 0xFFFF00}, {"lime", 0x00FF00},
        {"aqua", 0x00FFFF},   {"fuchsia", 0xFF00FF}, {"orange", 0xFFA500}};
    for (auto& [name, rgb] : names)
        if (v == name) {
            out = rgb;
            return true;
        }
    return false;
}

// Builds the tree first, then reads the default sheet, so firstPageRule is the number of its
// rules, and then the page's sheets. The root's style is set here directly; styleTree styles only
// its descendants, so sheet rules naming html do not change the root's own style.
Page readPage(std::string_view html) {
    Page page;
    TreeBuilder builder(page);
    tokenize(html, builder);
    std::vector<Rule> rules;
    readSheet(kDefaultSheet, rules);
    const size_t firstPageRule = rules.size();
    readSheet(builder.sheets(), rules);
    Node& root = *page.root;
    root.style = Style{};
    root.style.display = Display::Block;
    styleTree(root, rules, firstPageRule);
    return page;
}

}  // namespace standin
