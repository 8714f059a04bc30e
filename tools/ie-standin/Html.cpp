#include "Html.h"

#include <cctype>
#include <cstdlib>

namespace standin {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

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

bool isBlock(const std::string& tag) {
    static const char* blocks[] = {"p", "br", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "table", "ul", "ol", "hr", "title"};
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
                i = end == std::string::npos ? n : end + 3;
                continue;
            }
            size_t end = html.find('>', i + 1);
            if (end == std::string::npos) break;
            std::string inside = html.substr(i + 1, end - i - 1);
            size_t k = inside[0] == '/' ? 1 : 0;
            size_t stop = k;
            while (stop < inside.size() && std::isalnum(static_cast<unsigned char>(inside[stop]))) ++stop;
            std::string tag = lower(inside.substr(k, stop - k));
            i = end + 1;
            if (k == 0 && (tag == "script" || tag == "style")) {
                size_t close = lower(html).find("</" + tag, i);
                i = close == std::string::npos ? n : html.find('>', close) + 1;
                if (i == 0) i = n;
                continue;
            }
            if (isBlock(tag)) raw += '\n';
            continue;
        }
        if (c == '&') {
            size_t semi = html.find(';', i + 1);
            if (semi != std::string::npos && semi - i <= 10) {
                std::string name = html.substr(i + 1, semi - i - 1);
                bool known = true;
                if (name == "amp") raw += '&';
                else if (name == "lt") raw += '<';
                else if (name == "gt") raw += '>';
                else if (name == "quot") raw += '"';
                else if (name == "apos") raw += '\'';
                else if (name == "nbsp") raw += ' ';
                else if (name.size() > 1 && name[0] == '#') {
                    bool hex = name[1] == 'x' || name[1] == 'X';
                    appendUtf8(raw, std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
                } else known = false;
                if (known) {
                    i = semi + 1;
                    continue;
                }
            }
        }
        raw += c;
        ++i;
    }
    // Collapse white space: runs of blanks become one space, line breaks
    // survive (one per run), and lines are trimmed.
    std::string out;
    bool pendingSpace = false, pendingBreak = false;
    for (char c : raw) {
        if (c == '\n') {
            pendingBreak = !out.empty();
            pendingSpace = false;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            pendingSpace = !out.empty();
        } else {
            if (pendingBreak) out += "\r\n";
            else if (pendingSpace) out += ' ';
            pendingBreak = pendingSpace = false;
            out += c;
        }
    }
    return out;
}

}  // namespace standin
