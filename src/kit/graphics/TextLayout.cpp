// Text layout: paragraph state, the style list and the offset encodings.
#include "kit/graphics/TextLayout.h"

#include <mlang.h>
#include <ole2.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "kit/graphics/Device.h"
#include "kit/kithelper/strings.h"

namespace kit::graphics {

namespace {

// mingw-w64's import libraries lack the MLang identifiers.
constexpr GUID CLSID_MultiLanguage = {0x275c23e2, 0x3747, 0x11d0, {0x9f, 0xea, 0x00, 0xaa, 0x00, 0x3f, 0x86, 0x46}};
constexpr GUID IID_MLangFontLink2 = {0xdccfc162, 0x2b38, 0x11d2, {0xb7, 0xec, 0x00, 0xc0, 0x4f, 0x8f, 0x5d, 0x9a}};

// U+200E LEFT-TO-RIGHT MARK and U+200F RIGHT-TO-LEFT MARK.
constexpr char LTR_MARK[] = "\xE2\x80\x8E";
constexpr char RTL_MARK[] = "\xE2\x80\x8F";
constexpr int MARK_LENGTH = 3;

// Walks `text` one code point at a time; a byte that starts no well-formed
// sequence counts as one code point (U+FFFD), as the UTF-16 form shows it.
struct Utf8Step {
    uint32_t cp;
    int length;
};
Utf8Step stepAt(const std::string& text, size_t i) {
    uint32_t cp = 0;
    int len = 0;
    if (kithelper::utils::decodeUtf8(text, i, cp, len)) return {cp, len};
    return {0xFFFD, 1};
}

std::wstring toWideStepwise(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        Utf8Step s = stepAt(text, i);
        if (s.cp >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((s.cp - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((s.cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(s.cp));
        }
        i += static_cast<size_t>(s.length);
    }
    return out;
}

}  // namespace

char32_t TextLayout::codePointAt(const std::string& text, int offset) {
    if (offset < 0 || offset >= static_cast<int>(text.size())) return 0;
    return stepAt(text, static_cast<size_t>(offset)).cp;
}

// Stepping past either end leaves the text (length + 1, or -1).
int TextLayout::stepCodePoint(const std::string& text, int offset, int step) {
    const int length = static_cast<int>(text.size());
    if (step > 0) {
        if (offset >= length) return length + 1;
        return offset + stepAt(text, static_cast<size_t>(offset)).length;
    }
    if (offset <= 0) return -1;
    // Back over at most three continuation bytes to a sequence that ends here.
    for (int back = offset - 1; back >= 0 && offset - back <= 4; --back) {
        if ((static_cast<unsigned char>(text[static_cast<size_t>(back)]) & 0xC0) == 0x80) continue;
        return back + stepAt(text, static_cast<size_t>(back)).length == offset ? back : offset - 1;
    }
    return offset - 1;
}

// ---- StyleItem ---------------------------------------------------------------------------

void TextLayout::StyleItem::free() {
    if (psc) {
        ScriptFreeCache(&psc);
        psc = nullptr;
    }
    glyphs.clear();
    glyphCount = 0;
    clusters.clear();
    visAttrs.clear();
    advances.clear();
    goffsets.clear();
    justify.clear();
    psla.clear();
    fallbackFont.reset();
    width = ascent = descent = x = 0;
    lineBreak = softBreak = false;
}

std::string TextLayout::StyleItem::toString() const {
    return "StyleItem {" + std::to_string(start) + ", " + (style ? style->toString() : std::string("null")) + "}";
}

// ---- Construction and release ------------------------------------------------------------

Ref<TextLayout> TextLayout::create(Device* device) {
    Ref<TextLayout> layout(new TextLayout(device));
    layout->styles = {make<StyleItem>(), make<StyleItem>()};
    // COM for MLang; balanced in destroy. The font link itself is made when
    // first needed (fontLink).
    layout->ole = internal::win32::OleInit::start();
    layout->init();
    return layout;
}

void TextLayout::destroy() {
    freeRuns();
    font = nullptr;
    text.clear();
    wideText.clear();
    // freeRuns keeps these when no runs were computed.
    segmentsText.clear();
    wideSegmentsText.clear();
    tabs.clear();
    styles.clear();
    runs.clear();
    lineOffset.clear();
    lineY.clear();
    lineWidth.clear();
    mLangFontLink2.reset();
    fontLinkMade = true;  // a disposed layout makes none
    ole.reset();
}

IMLangFontLink2* TextLayout::fontLink() const {
    if (!std::exchange(fontLinkMade, true)) {
        // A failure only disables font linking.
        internal::win32::ComRef<IMLangFontLink2> link;
        if (CoCreateInstance(CLSID_MultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_MLangFontLink2, link.putVoid()) ==
            S_OK)
            mLangFontLink2 = std::move(link);
    }
    return mLangFontLink2.get();
}

int TextLayout::extent(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, -MAX_EXTENT, MAX_EXTENT)); }

int TextLayout::lineHeightOf(size_t line) const {
    // Heights that stopped at MAX_EXTENT can leave less than the spacing.
    return std::max(0, lineY[line + 1] - lineY[line] - usedSpacing());
}

void TextLayout::checkLayout() const {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
}

std::string TextLayout::toString() const { return isDisposed() ? "TextLayout {*DISPOSED*}" : "TextLayout {}"; }

void TextLayout::freeRuns() {
    segmentsBuilt = false;  // itemizing builds the segments text again
    if (allRuns.empty()) return;
    for (auto& run : allRuns) run->free();
    allRuns.clear();
    runs.clear();
    segmentsText.clear();
    wideSegmentsText.clear();
    segmentsBuilt = false;
}

// ---- Getters -----------------------------------------------------------------------------

int TextLayout::getAlignment() const {
    checkLayout();
    return alignment;
}
int TextLayout::getAscent() const {
    checkLayout();
    return ascent;
}
int TextLayout::getDescent() const {
    checkLayout();
    return descent;
}
Ref<Font> TextLayout::getFont() const {
    checkLayout();
    return font;
}
int TextLayout::getIndent() const {
    checkLayout();
    return indent;
}
bool TextLayout::getJustify() const {
    checkLayout();
    return justify;
}
int TextLayout::getOrientation() const {
    checkLayout();
    return orientation;
}
int TextLayout::getSpacing() const {
    checkLayout();
    return lineSpacing;
}
int TextLayout::getWidth() const {
    checkLayout();
    return wrapWidth;
}
const std::string& TextLayout::getText() const {
    checkLayout();
    return text;
}
const std::vector<int>& TextLayout::getTabs() const {
    checkLayout();
    return tabs;
}
const std::vector<int>& TextLayout::getSegments() const {
    checkLayout();
    return segments;
}

Ref<TextStyle> TextLayout::getStyle(int offset) const {
    checkLayout();
    if (offset < 0 || offset >= static_cast<int>(text.size())) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    for (size_t i = 1; i < styles.size(); ++i)
        if (styles[i]->start > offset) return styles[i - 1]->style;
    return nullptr;
}

std::vector<Ref<TextStyle>> TextLayout::getStyles() const {
    checkLayout();
    std::vector<Ref<TextStyle>> out;
    for (const auto& item : styles)
        if (item->style) out.push_back(item->style);
    return out;
}

std::vector<int> TextLayout::getRanges() const {
    checkLayout();
    std::vector<int> out;
    for (size_t i = 0; i + 1 < styles.size(); ++i) {
        if (!styles[i]->style) continue;
        out.push_back(styles[i]->start);
        out.push_back(styles[i + 1]->start - 1);
    }
    return out;
}

// ---- Setters -----------------------------------------------------------------------------

void TextLayout::setAlignment(int value) {
    checkLayout();
    const int mask = KIT::LEFT | KIT::CENTER | KIT::RIGHT;
    value &= mask;
    if (value == 0) return;
    if (value & KIT::LEFT) value = KIT::LEFT;
    if (value & KIT::RIGHT) value = KIT::RIGHT;
    if (alignment == value) return;
    freeRuns();
    alignment = value;
}

void TextLayout::setAscent(int value) {
    checkLayout();
    if (value < -1) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (ascent == value) return;
    freeRuns();
    ascent = value;
}

void TextLayout::setDescent(int value) {
    checkLayout();
    if (value < -1) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (descent == value) return;
    freeRuns();
    descent = value;
}

void TextLayout::setFont(Font* value) {
    checkLayout();
    if (value && value->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Ref<Font> old = font;
    font = Ref<Font>(value);
    if (old.get() == value) return;
    if (!old || !old->opEquals(value)) freeRuns();
}

void TextLayout::setIndent(int value) {
    checkLayout();
    if (value < 0 || indent == value) return;
    freeRuns();
    indent = value;
}

void TextLayout::setJustify(bool value) {
    checkLayout();
    if (justify == value) return;
    freeRuns();
    justify = value;
}

void TextLayout::setOrientation(int value) {
    checkLayout();
    value &= KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
    if (value == 0) return;
    if (value & KIT::LEFT_TO_RIGHT) value = KIT::LEFT_TO_RIGHT;
    if (orientation == value) return;
    freeRuns();
    orientation = value;
}

void TextLayout::setSpacing(int value) {
    checkLayout();
    if (value < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (lineSpacing == value) return;
    freeRuns();
    lineSpacing = value;
}

void TextLayout::setTabs(const std::vector<int>& value) {
    checkLayout();
    if (tabs == value) return;
    freeRuns();
    tabs = value;
}

void TextLayout::setWidth(int value) {
    checkLayout();
    if (value < -1 || value == 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (wrapWidth == value) return;
    freeRuns();
    wrapWidth = value;
}

void TextLayout::setSegments(const std::vector<int>& value) {
    checkLayout();
    if (segments == value) return;
    freeRuns();
    segments = value;
    placeMarks();
}

// The marks follow from the segments and the text as they are now (a text
// set after the segments moves them), never from an earlier layout: the
// same text and segments always lay out the same.
//
// Walking the text one character at a time, a mark goes before the
// character at each segment offset in turn; an offset inside a character of
// several bytes marks that whole character, in both forms of the text. When
// the walk ends with offsets left (past the end, or out of order or negative
// ones that hold up the walk), the first of them marks the end of the text
// and the rest mark nothing.
void TextLayout::placeMarks() {
    markOffsets.clear();
    wideMarkOffsets.clear();
    const int length = static_cast<int>(text.size());
    if (segments.size() < 2 || length == 0 || (segments.size() == 2 && segments[0] == 0 && segments[1] == length))
        return;
    size_t next = 0;
    int wide = 0;
    for (int i = 0; i < length;) {
        const Utf8Step s = stepAt(text, static_cast<size_t>(i));
        while (next < segments.size() && segments[next] >= i && segments[next] < i + s.length) {
            markOffsets.push_back(i);
            wideMarkOffsets.push_back(wide);
            ++next;
        }
        i += s.length;
        wide += s.cp >= 0x10000 ? 2 : 1;
    }
    if (next < segments.size()) {
        markOffsets.push_back(length);
        wideMarkOffsets.push_back(wide);
    }
}

void TextLayout::setText(const std::string& value) {
    checkLayout();
    if (value == text) return;
    freeRuns();
    text = value;
    wideText = toWideStepwise(text);
    placeMarks();
    styles = {make<StyleItem>(), make<StyleItem>()};
    styles[1]->start = static_cast<int>(text.size());
}

void TextLayout::addStyleEntry(int at, int start, Ref<TextStyle> style) {
    Ref<StyleItem> item = make<StyleItem>();
    item->start = start;
    item->style = std::move(style);
    styles.insert(styles.begin() + at, item);
}

void TextLayout::setStyle(TextStyle* style, int start, int end) {
    checkLayout();
    const int length = static_cast<int>(text.size());
    if (length == 0 || start > end) return;
    start = std::min(std::max(0, start), length - 1);
    end = std::min(std::max(0, end), length - 1);
    // A style covers whole characters: an end inside a character of several
    // bytes takes the whole character, so no run ever starts inside one.
    const auto continuation = [&](int i) {
        return (static_cast<unsigned char>(text[static_cast<size_t>(i)]) & 0xC0) == 0x80;
    };
    while (start > 0 && continuation(start)) --start;
    while (end + 1 < length && continuation(end + 1)) ++end;
    const int count = static_cast<int>(styles.size());
    int low = -1, high = count;
    while (high - low > 1) {
        const int index = (high + low) / 2;
        if (styles[index + 1]->start > start)
            high = index;
        else
            low = index;
    }
    if (high >= 0 && high < count - 1 && styles[high]->start == start && styles[high + 1]->start - 1 == end) {
        const TextStyle* current = styles[high]->style.get();
        if ((!style && !current) || (style && style->opEquals(current))) return;
    }
    freeRuns();
    const Ref<TextStyle> newStyle(style);
    int modifyStart = high;
    int modifyEnd = modifyStart;
    while (modifyEnd < count - 1 && styles[modifyEnd + 1]->start <= end) ++modifyEnd;
    if (modifyStart == modifyEnd) {
        const int styleStart = styles[modifyStart]->start;
        const int styleEnd = styles[modifyEnd + 1]->start - 1;
        if (styleStart == start && styleEnd == end) {
            styles[modifyStart]->style = newStyle;
            return;
        }
        if (styleStart != start && styleEnd != end) {
            const Ref<TextStyle> old = styles[modifyStart]->style;
            addStyleEntry(modifyStart + 1, start, newStyle);
            addStyleEntry(modifyStart + 2, end + 1, old);
            return;
        }
    }
    if (start == styles[modifyStart]->start) --modifyStart;
    if (end == styles[modifyEnd + 1]->start - 1) ++modifyEnd;
    // Entries strictly between the two are covered by the new range; the
    // entry at modifyEnd now starts right after it.
    std::vector<Ref<StyleItem>> out(styles.begin(), styles.begin() + (modifyStart + 1));
    Ref<StyleItem> item = make<StyleItem>();
    item->start = start;
    item->style = newStyle;
    out.push_back(item);
    out.insert(out.end(), styles.begin() + modifyEnd, styles.end());
    out[static_cast<size_t>(modifyStart + 2)]->start = end + 1;
    styles = std::move(out);
}

// ---- Segments text and offset maps -------------------------------------------------------

namespace {

// `plain` with `mark` inserted before each of `at` (ascending offsets into it).
template <typename Text, typename Mark>
Text withMarks(const Text& plain, const std::vector<int>& at, const Mark& mark) {
    Text out;
    size_t from = 0;
    for (int offset : at) {
        out.append(plain, from, static_cast<size_t>(offset) - from);
        out += mark;
        from = static_cast<size_t>(offset);
    }
    out.append(plain, from);
    return out;
}

}  // namespace

const std::string& TextLayout::getSegmentsText() {
    checkLayout();
    if (segmentsBuilt) return segmentsText;
    const bool rightToLeft = orientation == KIT::RIGHT_TO_LEFT;
    segmentsText = withMarks(text, markOffsets, rightToLeft ? RTL_MARK : LTR_MARK);
    wideSegmentsText = withMarks(wideText, wideMarkOffsets, rightToLeft ? L'\u200F' : L'\u200E');
    buildOffsetMaps();
    segmentsBuilt = true;
    return segmentsText;
}

void TextLayout::buildOffsetMaps() {
    const int narrowLength = static_cast<int>(segmentsText.size());
    const int wideLength = static_cast<int>(wideSegmentsText.size());
    narrowToWide.assign(static_cast<size_t>(narrowLength) + 1, 0);
    wideToNarrow.assign(static_cast<size_t>(wideLength) + 1, 0);
    int n = 0, w = 0;
    while (n < narrowLength && w < wideLength) {
        Utf8Step s = stepAt(segmentsText, static_cast<size_t>(n));
        const int units = s.cp >= 0x10000 ? 2 : 1;
        for (int k = 0; k < s.length; ++k) narrowToWide[static_cast<size_t>(n + k)] = w;
        for (int k = 0; k < units && w + k < wideLength; ++k) wideToNarrow[static_cast<size_t>(w + k)] = n;
        n += s.length;
        w += units;
    }
    for (; n < narrowLength; ++n) narrowToWide[static_cast<size_t>(n)] = wideLength;
    for (; w < wideLength; ++w) wideToNarrow[static_cast<size_t>(w)] = narrowLength;
    narrowToWide[static_cast<size_t>(narrowLength)] = wideLength;
    wideToNarrow[static_cast<size_t>(wideLength)] = narrowLength;
}

int TextLayout::translateOffset(int offset) const {
    checkLayout();
    // One mark before every character at or after a mark's text offset.
    int64_t marks = 0;
    for (int at : markOffsets) {
        if (at > offset) break;
        ++marks;
    }
    return static_cast<int>(std::min<int64_t>(offset + marks * MARK_LENGTH, INT_MAX));
}

int TextLayout::untranslateOffset(int offset) const {
    checkLayout();
    // An offset on a mark (or inside one) is the text offset of its segment.
    int marks = 0;
    for (int at : markOffsets) {
        const int markStart = at + marks * MARK_LENGTH;
        if (offset < markStart) break;
        if (offset < markStart + MARK_LENGTH) return at;
        ++marks;
    }
    return offset - marks * MARK_LENGTH;
}

}  // namespace kit::graphics
