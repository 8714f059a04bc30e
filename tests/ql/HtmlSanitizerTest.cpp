/*
 * Checks the HTML sanitizer by running tables of description fragments through
 * HtmlSanitizer::sanitize and comparing the result byte for byte with the expected text. The
 * tables show the rules the output keeps: allowed formatting tags are rebuilt in lower case with
 * double-quoted attributes, active elements, attributes and address schemes are removed, markup
 * that never completes becomes escaped text, bytes that are not UTF-8 become U+FFFD, and open
 * elements are capped at HtmlSanitizer::kMaxOpenElements and closed at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ql/convert/HtmlSanitizer.h"

using ql::convert::HtmlSanitizer;

namespace {

// One table row: a label printed on failure, the input, and the exact output expected.
struct Case {
    const char* what;
    std::string html;
    std::string kept;
};

// EXPECT_EQ rather than ASSERT, so every row of a table runs after one fails; the message names
// the row and repeats its input.
void expectAll(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(HtmlSanitizer::sanitize(c.html), c.kept) << c.what << ": " << c.html;
}

}  // namespace

// What a description may use comes through, its tags rebuilt.
TEST(HtmlSanitizer, KeepsFormatting) {
    // Output is rebuilt, not copied: "<br/>" comes back as "<br>", ALIGN=center as align="center",
    // and a quoted '>' in a title as &gt;. References in an href are decoded before it is written
    // again, so "&#109;&#x61;ilto:" comes out as "mailto:", and numeric references that name no
    // character each become one U+FFFD.
    expectAll({
        {"headings and emphasis", "<h1>T</h1><h3>S</h3><p><em>a</em> <strong>b</strong> <code>c</code></p>",
         "<h1>T</h1><h3>S</h3><p><em>a</em> <strong>b</strong> <code>c</code></p>"},
        {"lists", "<ul>\n<li>x</li>\n</ul><ol start=\"2\"><li>y</li></ol>",
         "<ul>\n<li>x</li>\n</ul><ol start=\"2\"><li>y</li></ol>"},
        {"tables", "<table border=\"1\"><tr><th>h</th><td colspan=\"2\" align=\"right\">c</td></tr></table>",
         "<table border=\"1\"><tr><th>h</th><td colspan=\"2\" align=\"right\">c</td></tr></table>"},
        {"web image", "<img src=\"http://img.example.com/a.png\" alt=\"A &amp; B\" />",
         "<img src=\"http://img.example.com/a.png\" alt=\"A &amp; B\">"},
        {"web link", "<a href=\"https://example.com/?a=1&amp;b=2\" title=\"t\">l</a>",
         "<a href=\"https://example.com/?a=1&amp;b=2\" title=\"t\">l</a>"},
        {"mail and relative links", "<a href=\"mailto:a@b.example\">m</a><a href=\"page.html#x\">r</a>",
         "<a href=\"mailto:a@b.example\">m</a><a href=\"page.html#x\">r</a>"},
        {"hidden mail address", "<a href=\"&#109;&#x61;ilto:a@b\">m</a>", "<a href=\"mailto:a@b\">m</a>"},
        {"numbers past Unicode", "<a href=\"http://a.example/&#x110000;&#55296;\">u</a>",
         "<a href=\"http://a.example/\xEF\xBF\xBD\xEF\xBF\xBD\">u</a>"},
        {"upper case, unquoted", "<P ALIGN=center>x</P>", "<p align=\"center\">x</p>"},
        {"empty elements", "a<br/>b<hr />", "a<br>b<hr>"},
        {"references in text and names", "<p title=\"caf&eacute;\">&copy; 1 &lt; 2</p>",
         "<p title=\"caf&eacute;\">&copy; 1 &lt; 2</p>"},
        {"a quoted '>'", "<a title=\"a>b\" href=\"http://x.example/\">t</a>",
         "<a title=\"a&gt;b\" href=\"http://x.example/\">t</a>"},
    });
}

// Whatever could run, load or leave the page is dropped.
TEST(HtmlSanitizer, DropsActiveContent) {
    // Raw-text elements such as script, style, textarea and noscript lose their content even when
    // never closed, and "</scriptx>" does not end a script. The noscript row shows its content
    // ends at the first "</noscript>" even inside a quoted value, after which the img is parsed
    // and its handler dropped. Removed containers like object and form keep their inner text.
    // Schemes are checked after numeric references, with or without ';', are decoded and tabs or
    // NULs are skipped; "&colon;" is not decoded, so its '&' is escaped and the href kept. The NUL
    // row passes length 26 so the embedded zero byte stays in the input.
    expectAll({
        {"script", "a<script>alert(1)</script>b", "ab"},
        {"script in capitals with an address", "<SCRIPT src=http://e.example/x.js></SCRIPT>b", "b"},
        {"script not closed", "a<script>alert(1)", "a"},
        {"a false end", "<script>a</scriptx>b</script>c", "c"},
        {"script split by a tag", "<scr<script>ipt>alert(1)</script>", "ipt>alert(1)"},
        {"handlers", "<div onclick=\"x()\" ONMOUSEOVER=y>d</div><img src=\"http://i.example/x\" onerror=alert(1)>",
         "<div>d</div><img src=\"http://i.example/x\">"},
        {"slashes between attributes", "<img/src=\"http://i.example/x\"/onerror=alert(1)>",
         "<img src=\"http://i.example/x\">"},
        {"script address", "<a href=\"javascript:alert(1)\">j</a>", "<a>j</a>"},
        {"mixed case", "<a href=\"JaVaScRiPt:alert(1)\">j</a>", "<a>j</a>"},
        {"encoded colon and letters", "<a href=\"&#106;avascript&#58;alert(1)\">j</a>", "<a>j</a>"},
        {"references without ';'", "<a href=\"&#0000106&#0000097vascript:x\">j</a>", "<a>j</a>"},
        {"a tab inside the scheme", "<a href=\"java&#x09;script:x\">j</a>", "<a>j</a>"},
        {"nothing before the scheme", "<a href=\"&#0;javascript:x\">j</a>", "<a>j</a>"},
        {"a named reference", "<a href=\"javascript&colon;x\">j</a>", "<a href=\"javascript&amp;colon;x\">j</a>"},
        {"other schemes", "<a href='vbscript:msgbox'>v</a><a href=file:///C:/boot.ini>f</a>", "<a>v</a><a>f</a>"},
        {"data image", "<img src=\"data:image/png;base64,AAAA\" alt=x>", ""},
        {"image without address", "<img alt=x>", ""},
        {"the first of two addresses", "<a href=\"http://a.example/\" href=\"javascript:x\">l</a>",
         "<a href=\"http://a.example/\">l</a>"},
        {"frames", "<iframe src=\"http://e.example/\">in</iframe>t<frameset><frame src=x></frameset>", "t"},
        {"plug-ins keep their fallback text",
         "<object data=\"x.swf\"><param name=a value=b>fallback</object><embed src=\"x.swf\">"
         "<applet code=x>ap</applet>",
         "fallbackap"},
        {"refresh", "<meta http-equiv=\"refresh\" content=\"0;url=javascript:x\">t", "t"},
        {"base address", "<base href=\"javascript:x//\">t", "t"},
        {"form", "<form action=\"http://e.example/\"><input name=a value=v><button>b</button></form>", "b"},
        {"style attribute", "<p style=\"width:expression(alert(1))\">x</p>", "<p>x</p>"},
        {"style element", "<style>p{width:expression(alert(1))}</style>y", "y"},
        {"link element", "<link rel=stylesheet href=\"http://e.example/x.css\">y", "y"},
        {"raw-text elements", "<textarea><b>t</b></textarea><title>t</title><xmp><b>x</b></xmp><noscript>n</noscript>y",
         "y"},
        {"an end tag inside an attribute", "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">",
         "<img src=\"x\">\">"},
        {"svg", "<svg><script>alert(1)</script><a href=\"javascript:x\">s</a></svg>", "<a>s</a>"},
        {"null inside a name", std::string("<scr\0ipt>alert(1)</script>", 26), "alert(1)"},
    });
}

// Markup other than elements, and markup cut short.
TEST(HtmlSanitizer, CommentsDeclarationsAndMalformedTags) {
    // Comments, CDATA, doctypes and processing instructions vanish with their content, and an
    // unclosed comment swallows the rest. A '<' that starts no complete tag is escaped and
    // everything after it kept as text. An end tag closes the elements opened inside it first, so
    // "<b><i>x</b>" gives "<b><i>x</i></b>"; the later "</i>", with nothing open, is dropped.
    expectAll({
        {"comment", "a<!-- <script>x</script> -->b", "ab"},
        {"conditional comment", "a<!--[if IE]><script>x</script><![endif]-->b", "ab"},
        {"comment not closed", "a<!-- <b>", "a"},
        {"CDATA", "a<![CDATA[<script>x</script>]]>b", "ab"},
        {"declaration and instruction", "<!DOCTYPE html>a<?xml version=\"1.0\"?>b", "ab"},
        {"bogus end tag", "a</ 3>b", "ab"},
        {"lone '<'", "a < b <3 <", "a &lt; b &lt;3 &lt;"},
        {"tag not closed", "x<a href=\"http://a.example/\" title=\"t", "x&lt;a href=\"http://a.example/\" title=\"t"},
        {"quote not closed", "<b>x</b><a title=\"t>y", "<b>x</b>&lt;a title=\"t>y"},
        {"open elements closed at the end", "<b><i>x", "<b><i>x</i></b>"},
        {"crossed elements", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"end tag never opened", "</div>x</p>", "x"},
        {"unknown elements keep their text", "<blink>b</blink><custom-tag x=1>c</custom-tag>", "bc"},
    });
}

// A byte that is not UTF-8 leaves as U+FFFD: a decoder that took the quote
// after a stray lead byte into its sequence would read the rest of a value
// as attributes, and one after "<" as a tag.
TEST(HtmlSanitizer, BytesThatAreNotUtf8AreReplaced) {
    // Each invalid byte, and a sequence cut off at the end, becomes one U+FFFD; the overlong
    // two-byte form gives two, so it is never read as '<'. Well-formed multibyte text passes
    // unchanged.
    expectAll({
        {"lead byte before a closing quote", "<p title=\"x\xC3\">onmouseover=alert(1) y=\"</p>",
         "<p title=\"x\xEF\xBF\xBD\">onmouseover=alert(1) y=\"</p>"},
        {"lead byte before an unquoted value's end", "<a href=http://a.example/\xE2\x82 title=t>l</a>",
         "<a href=\"http://a.example/\xEF\xBF\xBD\" title=\"t\">l</a>"},
        {"lead byte before a tag", "a\xF0<b>b</b>", "a\xEF\xBF\xBD<b>b</b>"},
        {"overlong '<'", "\xC0\xBCscript>", "\xEF\xBF\xBD\xEF\xBF\xBDscript>"},
        {"cut off at the end", "x\xE2\x82", "x\xEF\xBF\xBD"},
        {"well-formed text stays", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    });
}

// A thousand nested <b> tags keep only the first kMaxOpenElements; the extra ones are dropped, not
// escaped, and the kept ones are closed after the text.
TEST(HtmlSanitizer, NestingIsBounded) {
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "<b>";
    deep += "x";
    std::string kept;
    for (size_t i = 0; i < HtmlSanitizer::kMaxOpenElements; ++i) kept += "<b>";
    kept += "x";
    for (size_t i = 0; i < HtmlSanitizer::kMaxOpenElements; ++i) kept += "</b>";
    EXPECT_EQ(HtmlSanitizer::sanitize(deep), kept);
}
