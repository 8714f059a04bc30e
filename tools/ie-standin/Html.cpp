/*
 * Turns an HTML string into plain text in three passes. The first drops comments, tags and the
 * bodies of script and style elements, and turns block-level tags into newlines. The second
 * decodes entities and replaces each no-break space with a space. The last joins runs of blanks
 * into one space and runs of line breaks into one CRLF, and drops white space at both ends.
 */
#include "Html.h"

#include "Page.h"

#include <cctype>

namespace standin {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isBlock(const std::string& tag) {
    static const char* blocks[] = {"p",  "br", "div", "li",    "tr", "h1", "h2", "h3",
                                   "h4", "h5", "h6",  "table", "ul", "ol", "hr", "title"};
    for (const char* b : blocks)
        if (tag == b) return true;
    return false;
}

}  // namespace

std::string htmlToText(const std::string& html) {
    std::string raw;
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        char c = html[i];
        if (c == '<') {
            if (html.compare(i, 4, "<!--") == 0) {
                size_t end = html.find("-->", i + 4);
                // An unterminated comment swallows everything up to the end of the input.
                i = end == std::string::npos ? n : end + 3;
                continue;
            }
            size_t end = html.find('>', i + 1);
            // A '<' with no closing '>' ends the text, so everything from it onward is dropped.
            if (end == std::string::npos) break;
            std::string inside = html.substr(i + 1, end - i - 1);
            // A leading slash marks a closing tag. The name is the run of letters and digits after
            // it, lowercased, so "<BR/>" gives "br" and "</P >" gives "p".
            size_t k = inside[0] == '/' ? 1 : 0;
            size_t stop = k;
            while (stop < inside.size() && std::isalnum(static_cast<unsigned char>(inside[stop]))) ++stop;
            std::string tag = lower(inside.substr(k, stop - k));
            i = end + 1;
            // Only an opening script or style tag skips its body. The closing tag is searched for
            // in a lowercased copy of the whole document, so its case does not matter.
            if (k == 0 && (tag == "script" || tag == "style")) {
                size_t close = lower(html).find("</" + tag, i);
                // If the closing tag has no '>', find returns npos and npos + 1 wraps to 0, which
                // the next line turns into the end of the input.
                i = close == std::string::npos ? n : html.find('>', close) + 1;
                if (i == 0) i = n;
                continue;
            }
            // Opening and closing block tags alike add a newline; the collapse below merges the
            // duplicates.
            if (isBlock(tag)) raw += '\n';
            continue;
        }
        raw += c;
        ++i;
    }
    // Entities are decoded once the markup is gone, so a decoded '<' is text;
    // a no-break space counts as a space here.
    raw = decodeEntities(raw);
    for (size_t at = raw.find("\xC2\xA0"); at != std::string::npos; at = raw.find("\xC2\xA0", at))
        raw.replace(at, 2, " ");
    // Collapse white space: runs of blanks become one space, line breaks
    // survive (one per run), and lines are trimmed.
    std::string out;
    bool pendingSpace = false, pendingBreak = false;
    for (char c : raw) {
        if (c == '\n') {
            // The pending flags are set only once output exists, so leading blanks and breaks
            // vanish. Pending white space is written only before a visible character, so trailing
            // white space never appears. A break outranks a space: "a \n b" gives "a\r\nb".
            pendingBreak = !out.empty();
            pendingSpace = false;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            pendingSpace = !out.empty();
        } else {
            if (pendingBreak)
                out += "\r\n";
            else if (pendingSpace)
                out += ' ';
            pendingBreak = pendingSpace = false;
            out += c;
        }
    }
    return out;
}

}  // namespace standin
