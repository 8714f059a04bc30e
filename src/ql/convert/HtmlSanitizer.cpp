#include "ql/convert/HtmlSanitizer.h"

#include <array>
#include <vector>

#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/utf.h"
#include "ql/convert/Convert.h"

namespace ql::convert {

namespace {

// What becomes of an element's tags and content. An element without a rule
// loses its tags and keeps its content, sanitized.
enum class Kind {
    Kept,  // tags rebuilt with their allowed attributes, content sanitized
    Empty,  // a kept element that has no content and no closing tag
    DroppedWhole  // tags and content dropped (content the browser would run or hide)
};

struct Rule {
    std::string_view name;
    Kind kind;
    // The element's own allowed attributes, each between blanks.
    std::string_view attributes;
};

// Attributes every kept element may carry.
constexpr std::string_view kCommonAttributes = " title align lang dir ";

constexpr std::array kRules = {
    Rule{"a", Kind::Kept, " href name "},
    Rule{"abbr", Kind::Kept, ""},
    Rule{"acronym", Kind::Kept, ""},
    Rule{"address", Kind::Kept, ""},
    Rule{"b", Kind::Kept, ""},
    Rule{"big", Kind::Kept, ""},
    Rule{"blockquote", Kind::Kept, ""},
    Rule{"br", Kind::Empty, " clear "},
    Rule{"caption", Kind::Kept, ""},
    Rule{"center", Kind::Kept, ""},
    Rule{"cite", Kind::Kept, ""},
    Rule{"code", Kind::Kept, ""},
    Rule{"col", Kind::Empty, " span width valign "},
    Rule{"colgroup", Kind::Kept, " span width valign "},
    Rule{"dd", Kind::Kept, ""},
    Rule{"del", Kind::Kept, ""},
    Rule{"dfn", Kind::Kept, ""},
    Rule{"div", Kind::Kept, ""},
    Rule{"dl", Kind::Kept, ""},
    Rule{"dt", Kind::Kept, ""},
    Rule{"em", Kind::Kept, ""},
    Rule{"font", Kind::Kept, " color size face "},
    Rule{"h1", Kind::Kept, ""},
    Rule{"h2", Kind::Kept, ""},
    Rule{"h3", Kind::Kept, ""},
    Rule{"h4", Kind::Kept, ""},
    Rule{"h5", Kind::Kept, ""},
    Rule{"h6", Kind::Kept, ""},
    Rule{"hr", Kind::Empty, " width size noshade "},
    Rule{"i", Kind::Kept, ""},
    Rule{"img", Kind::Empty, " src alt width height border hspace vspace "},
    Rule{"ins", Kind::Kept, ""},
    Rule{"kbd", Kind::Kept, ""},
    Rule{"li", Kind::Kept, " value type "},
    Rule{"ol", Kind::Kept, " start type "},
    Rule{"p", Kind::Kept, ""},
    Rule{"pre", Kind::Kept, ""},
    Rule{"q", Kind::Kept, ""},
    Rule{"s", Kind::Kept, ""},
    Rule{"samp", Kind::Kept, ""},
    Rule{"small", Kind::Kept, ""},
    Rule{"span", Kind::Kept, ""},
    Rule{"strike", Kind::Kept, ""},
    Rule{"strong", Kind::Kept, ""},
    Rule{"sub", Kind::Kept, ""},
    Rule{"sup", Kind::Kept, ""},
    Rule{"table", Kind::Kept, " border cellpadding cellspacing width summary "},
    Rule{"tbody", Kind::Kept, " valign "},
    Rule{"td", Kind::Kept, " colspan rowspan valign width height nowrap "},
    Rule{"tfoot", Kind::Kept, " valign "},
    Rule{"th", Kind::Kept, " colspan rowspan valign width height nowrap "},
    Rule{"thead", Kind::Kept, " valign "},
    Rule{"tr", Kind::Kept, " valign "},
    Rule{"tt", Kind::Kept, ""},
    Rule{"u", Kind::Kept, ""},
    Rule{"ul", Kind::Kept, " type "},
    Rule{"var", Kind::Kept, ""},
    // Scripts and styles, frames, and the elements whose content the browser
    // reads as raw text: their content is not description text.
    Rule{"script", Kind::DroppedWhole, ""},
    Rule{"style", Kind::DroppedWhole, ""},
    Rule{"iframe", Kind::DroppedWhole, ""},
    Rule{"noembed", Kind::DroppedWhole, ""},
    Rule{"noframes", Kind::DroppedWhole, ""},
    Rule{"noscript", Kind::DroppedWhole, ""},
    Rule{"plaintext", Kind::DroppedWhole, ""},
    Rule{"template", Kind::DroppedWhole, ""},
    Rule{"textarea", Kind::DroppedWhole, ""},
    Rule{"title", Kind::DroppedWhole, ""},
    Rule{"xml", Kind::DroppedWhole, ""},
    Rule{"xmp", Kind::DroppedWhole, ""},
};

// The longest element name of the rules: longer names are unknown elements.
constexpr size_t longestRuleName() {
    size_t longest = 0;
    for (const Rule& rule : kRules) longest = rule.name.size() > longest ? rule.name.size() : longest;
    return longest;
}
constexpr size_t kLongestName = longestRuleName();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lowerCase[i]) return false;
    return true;
}

// The rule of an element name in any case; null for an unknown element.
const Rule* ruleOf(std::string_view name) {
    if (name.empty() || name.size() > kLongestName) return nullptr;
    const char first = lower(name[0]);
    for (const Rule& rule : kRules)
        if (rule.name[0] == first && equalsNoCase(name, rule.name)) return &rule;
    return nullptr;
}

// A lower-case attribute name's entry in a list of blank-separated names (a
// view of the list, which outlives the input), or the empty view.
std::string_view listed(std::string_view list, std::string_view name) {
    if (name.empty() || name.find(' ') != std::string_view::npos) return {};
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1))
        if (at > 0 && list[at - 1] == ' ' && at + name.size() < list.size() && list[at + name.size()] == ' ')
            return list.substr(at, name.size());
    return {};
}

bool isAddressAttribute(std::string_view name) { return name == "href" || name == "src"; }

// Nothing, surrogate halves and numbers past Unicode read as the
// replacement character, as browsers read them.
void appendCodePoint(std::string& out, unsigned long code) {
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    kit::kithelper::utils::appendUtf8(out, static_cast<uint32_t>(code));
}

// An attribute value as the browser reads it: numeric character references
// (their ';' optional, as browsers accept) and the markup references decoded.
// Other named references stay as written; the value is written back fully
// escaped, so the browser never decodes them either.
std::string decodeReferences(std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
        {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
    std::string out;
    out.reserve(value.size());
    size_t i = 0;
    while (i < value.size()) {
        if (value[i] != '&') {
            out.push_back(value[i++]);
            continue;
        }
        size_t j = i + 1;
        if (j < value.size() && value[j] == '#') {
            const bool hex = j + 1 < value.size() && (value[j + 1] == 'x' || value[j + 1] == 'X');
            j += hex ? 2 : 1;
            const size_t digits = j;
            unsigned long code = 0;
            for (; j < value.size() && (hex ? isHexDigit(value[j]) : isDigit(value[j])); ++j) {
                const char c = lower(value[j]);
                const unsigned long digit =
                    isDigit(c) ? static_cast<unsigned long>(c - '0') : static_cast<unsigned long>(c - 'a' + 10);
                // Past Unicode it stays past Unicode without overflowing.
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + digit;
            }
            if (j == digits) {  // "&#" with no number: text
                out.push_back(value[i++]);
                continue;
            }
            if (j < value.size() && value[j] == ';') ++j;
            appendCodePoint(out, code);
            i = j;
            continue;
        }
        bool decoded = false;
        for (const auto& [name, c] : kNamed) {
            if (value.substr(j, name.size()) == name) {
                j += name.size();
                if (j < value.size() && value[j] == ';') ++j;
                out.push_back(c);
                i = j;
                decoded = true;
                break;
            }
        }
        if (!decoded) out.push_back(value[i++]);
    }
    return out;
}

// A value written inside double quotes. With `keepReferences`, a '&' that
// starts a character reference stays, so an alternative text keeps its
// "&eacute;"; a reference inside a quoted value cannot end it.
void appendAttributeValue(std::string& out, std::string_view value, bool keepReferences) {
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '&': {
            size_t j = i + 1;
            while (j < value.size() && (isLetter(value[j]) || isDigit(value[j]) || value[j] == '#')) ++j;
            const bool reference = keepReferences && j > i + 1 && j < value.size() && value[j] == ';';
            out += reference ? "&" : "&amp;";
            break;
        }
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\0': break;
        default: out.push_back(c);
        }
    }
}

struct Attribute {
    std::string_view name;  // lower case, one of the rule's
    std::string value;  // as written back
};

// A parsed tag: the position after its '>', or npos when the input ends
// inside it.
struct Tag {
    size_t end = std::string_view::npos;
    std::vector<Attribute> attributes;  // the allowed ones, first occurrence only
};

// Parses the tag whose name starts at `at`, keeping the attributes `rule`
// allows (none for an end tag or an element that is not kept).
Tag parseTag(std::string_view html, size_t at, const Rule* keep) {
    Tag tag;
    const size_t n = html.size();
    size_t j = at;
    while (j < n && !isBlank(html[j]) && html[j] != '/' && html[j] != '>') ++j;
    for (;;) {
        while (j < n && (isBlank(html[j]) || html[j] == '/')) ++j;
        if (j >= n) return tag;
        if (html[j] == '>') {
            tag.end = j + 1;
            return tag;
        }
        // A name runs to a blank, '/', '>' or '=' (a leading '=' included).
        const size_t nameStart = j++;
        while (j < n && !isBlank(html[j]) && html[j] != '/' && html[j] != '>' && html[j] != '=') ++j;
        const std::string_view name = html.substr(nameStart, j - nameStart);
        while (j < n && isBlank(html[j])) ++j;
        std::string_view value;
        if (j < n && html[j] == '=') {
            ++j;
            while (j < n && isBlank(html[j])) ++j;
            if (j >= n) return tag;
            if (html[j] == '"' || html[j] == '\'') {
                const size_t close = html.find(html[j], j + 1);
                if (close == std::string_view::npos) return tag;
                value = html.substr(j + 1, close - j - 1);
                j = close + 1;
            } else {
                const size_t valueStart = j;
                while (j < n && !isBlank(html[j]) && html[j] != '>') ++j;
                value = html.substr(valueStart, j - valueStart);
            }
        }
        if (!keep || name.size() > kLongestName) continue;
        std::string lowerName;
        for (char c : name) lowerName.push_back(lower(c));
        std::string_view known = listed(kCommonAttributes, lowerName);
        if (known.empty()) known = listed(keep->attributes, lowerName);
        if (known.empty()) continue;
        bool seen = false;
        for (const Attribute& a : tag.attributes) seen = seen || a.name == known;
        if (seen) continue;  // the browser takes the first
        Attribute attribute{known, {}};
        if (isAddressAttribute(known)) {
            const std::string address = decodeReferences(value);
            if (!Convert::isSafeAddress(address)) continue;
            appendAttributeValue(attribute.value, address, false);
        } else {
            appendAttributeValue(attribute.value, value, true);
        }
        tag.attributes.push_back(std::move(attribute));
    }
}

// Where the end tag of a raw-text element starts ("</name" and a blank, '/'
// or '>'), or the end of the input.
size_t findEndTag(std::string_view html, size_t from, std::string_view name) {
    for (size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        const size_t after = at + 2 + name.size();
        if (equalsNoCase(html.substr(at + 2, name.size()), name) &&
            (after >= html.size() || isBlank(html[after]) || html[after] == '/' || html[after] == '>'))
            return at;
    }
    return html.size();
}

// Text, with a '<' that starts no tag escaped.
void appendText(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c != '\0')
            out.push_back(c);
    }
}

// After `from`, past the first `end`, or the end of the input.
size_t skipPast(std::string_view html, size_t from, std::string_view end) {
    const size_t at = html.find(end, from);
    return at == std::string_view::npos ? html.size() : at + end.size();
}

}  // namespace

std::string HtmlSanitizer::sanitize(std::string_view input) {
    // Bytes that are not UTF-8 are replaced first: the browser's decoder
    // could take the quote or '<' after a stray lead byte into its
    // sequence and read what was checked here as text as markup.
    const std::string wellFormed = kit::kithelper::utf::wellFormedUtf8(input);
    const std::string_view html = wellFormed;
    std::string out;
    out.reserve(html.size());
    std::vector<const Rule*> open;
    const size_t n = html.size();
    size_t i = 0;
    while (i < n) {
        const size_t lt = html.find('<', i);
        appendText(out, html.substr(i, (lt == std::string_view::npos ? n : lt) - i));
        if (lt == std::string_view::npos) break;
        i = lt;
        const std::string_view rest = html.substr(i);
        // Comments, CDATA sections, declarations and processing
        // instructions: dropped, as is everything after one left open.
        if (rest.substr(0, 4) == "<!--") {
            i = skipPast(html, i + 4, "-->");
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            i = skipPast(html, i + 9, "]]>");
            continue;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            i = skipPast(html, i + 2, ">");
            continue;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        const size_t nameAt = i + (closing ? 2 : 1);
        if (nameAt >= n || !isLetter(html[nameAt])) {
            if (closing && nameAt < n) {
                // "</" and no letter: the browser reads a comment up to '>'.
                i = skipPast(html, nameAt, ">");
            } else {
                out += "&lt;";
                ++i;
            }
            continue;
        }
        // Only a kept element's start tag keeps attributes; end tags have none.
        const Rule* rule = nullptr;
        {
            size_t j = nameAt;
            while (j < n && j - nameAt <= kLongestName && !isBlank(html[j]) && html[j] != '/' && html[j] != '>') ++j;
            rule = ruleOf(html.substr(nameAt, j - nameAt));
        }
        const bool keepsAttributes = !closing && rule && (rule->kind == Kind::Kept || rule->kind == Kind::Empty);
        Tag tag = parseTag(html, nameAt, keepsAttributes ? rule : nullptr);
        if (tag.end == std::string_view::npos) {
            // A tag the input never closes: the rest is text.
            appendText(out, html.substr(i));
            break;
        }
        i = tag.end;
        if (!rule) continue;
        if (closing) {
            if (rule->kind != Kind::Kept) continue;
            for (size_t k = open.size(); k-- > 0;) {
                if (open[k] != rule) continue;
                while (open.size() > k) {
                    out += "</";
                    out += open.back()->name;
                    out += '>';
                    open.pop_back();
                }
                break;
            }
            continue;
        }
        if (rule->kind == Kind::DroppedWhole) {
            i = findEndTag(html, i, rule->name);
            continue;
        }
        if (rule->name == "img") {
            bool hasSource = false;
            for (const Attribute& a : tag.attributes) hasSource = hasSource || a.name == "src";
            if (!hasSource) continue;  // an image from nowhere, or from an address not allowed
        }
        if (rule->kind == Kind::Kept) {
            if (open.size() >= kMaxOpenElements) continue;
            open.push_back(rule);
            QL_INVARIANT(open.size() <= kMaxOpenElements);
        }
        out += '<';
        out += rule->name;
        for (const Attribute& a : tag.attributes) {
            out += ' ';
            out += a.name;
            out += "=\"";
            out += a.value;
            out += '"';
        }
        out += '>';
    }
    while (!open.empty()) {
        out += "</";
        out += open.back()->name;
        out += '>';
        open.pop_back();
    }
    return out;
}

}  // namespace ql::convert
