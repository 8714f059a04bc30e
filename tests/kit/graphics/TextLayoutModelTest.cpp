// Text layout under random paragraphs: text made of Latin, Hebrew, Arabic and
// CJK words, blanks, tabs and every kind of line break, laid out with a random
// wrap width, indent, alignment, justification, spacing, tab stops,
// orientation, glyph-metric styles and segments. Every getter answers for
// every line and offset, and the answers agree with each other and the text:
//
// - the line offsets start at 0, end at the text length and grow; every line
//   but the last holds at least one character, a hard break only at its end,
//   and without wrapping the lines are exactly the hard-broken ones;
// - the line index of an offset is the line whose offsets hold it;
// - the line bounds stack without gaps, line spacing between them, and add
//   up to the paragraph's bounds;
// - a character's location lies on its line, and its bounds of range span
//   its line's height;
// - caret moves go forward and backward by at least one code point and stop
//   on code point starts (a character move by exactly one);
// - a point anywhere, inside or outside the paragraph, hits a code point
//   start;
// - one direction only: in left-to-right text the leading edge of a
//   character at least two pixels wide hits that character again
//   (getOffset(getLocation(o)) is o, or the character before o with the
//   trailing flag). The reverse does not
//   hold (a point inside a character is not that character's edge), nor
//   does it at direction changes, where one x is the edge of two characters
//   that are not neighbours in the text; there only the line is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "TestDevice.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/TextLayout.h"
#include "support/ModelRun.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using kit::internal::win32::OS;
using model_test::Trial;
using testing_support::ScreenDevice;

namespace {

// The pieces a paragraph is made of. The right-to-left and CJK words need
// fallback fonts (Tahoma has no Arabic and no CJK glyphs).
const std::vector<std::string> kLatin = {"a", "wrap", "Hello", "justified", "x1y2", "(\xC3\xA9t\xC3\xA9)", "12345"};
const std::vector<std::string> kOther = {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",  // Hebrew
                                         "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",  // Arabic
                                         "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"};  // CJK
const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r"};

struct Paragraph {
    std::string text;
    bool leftToRightOnly = true;  // no Hebrew or Arabic
};

Paragraph randomParagraph(Trial& run) {
    Paragraph p;
    const int pieces = run.oneIn(10) ? 0 : run.between(1, 14);
    for (int i = 0; i < pieces; ++i) {
        switch (run.between(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3: p.text += run.pick(kLatin); break;
        case 4:
        case 5: {
            const std::string& w = run.pick(kOther);
            if (w != kOther.back()) p.leftToRightOnly = false;
            p.text += w;
            break;
        }
        case 6: p.text += std::string(static_cast<size_t>(run.between(1, 3)), ' '); break;
        case 7: p.text += "\t"; break;
        default: p.text += run.pick(kBreaks); break;
        }
    }
    return p;
}

// The code point starts of `text`, and its length.
std::vector<int> caretOffsets(const std::string& text) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
        if ((static_cast<unsigned char>(text[static_cast<size_t>(i)]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(static_cast<int>(text.size()));
    return out;
}

bool isBreak(char c) { return c == '\n' || c == '\r'; }

std::string text(const kit::graphics::Rectangle& r) {
    return std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height);
}

class TextLayoutModel : public ::testing::Test {
protected:
    void SetUp() override {
        OS::initialize();
        device = ScreenDevice::open();
        font = Font::create(device.get(), "Tahoma", 10, 0);
        image = Image::withSize(device.get(), 320, 200);
        selectionForeground = Color::create(device.get(), 255, 255, 255);
        selectionBackground = Color::create(device.get(), 0, 0, 128);
    }
    void TearDown() override {
        selectionForeground->dispose();
        selectionBackground->dispose();
        image->dispose();
        font->dispose();
        device->dispose();
    }

    // Sets up `layout` at random and writes what it did to the trial's log.
    Paragraph configure(Trial& run, TextLayout& layout) {
        Paragraph p = randomParagraph(run);
        layout.setFont(font.get());
        layout.setText(p.text);
        run.step("text ", model_test::quoted(p.text));
        if (run.oneIn(2)) {
            const int width = run.oneIn(6) ? run.between(1, 8) : run.between(20, 300);
            layout.setWidth(width);
            run.step("width ", width);
        }
        if (run.oneIn(3)) {
            const int indent = run.between(0, 60);
            layout.setIndent(indent);
            run.step("indent ", indent);
        }
        if (run.oneIn(2)) {
            const int alignment = run.pick(std::vector<int>{KIT::LEFT, KIT::CENTER, KIT::RIGHT});
            layout.setAlignment(alignment);
            run.step("alignment ", alignment);
        }
        if (run.oneIn(3)) {
            layout.setJustify(true);
            run.step("justify");
        }
        if (run.oneIn(3)) {
            const int spacing = run.between(0, 6);
            layout.setSpacing(spacing);
            run.step("spacing ", spacing);
        }
        if (run.oneIn(3)) {
            std::vector<int> tabs;
            int at = run.oneIn(4) ? 0 : run.between(1, 60);
            for (int n = run.between(1, 3); n > 0; --n, at += run.between(0, 50)) tabs.push_back(at);
            layout.setTabs(tabs);
            run.step("tabs ", ::testing::PrintToString(tabs));
        }
        if (run.oneIn(4)) {
            layout.setOrientation(KIT::RIGHT_TO_LEFT);
            run.step("right to left");
        }
        if (run.oneIn(4)) {
            const int ascent = run.between(-1, 20), descent = run.between(-1, 10);
            layout.setAscent(ascent);
            layout.setDescent(descent);
            run.step("ascent ", ascent, " descent ", descent);
        }
        const int length = static_cast<int>(p.text.size());
        for (int n = run.oneIn(2) ? run.between(1, 3) : 0; n > 0 && length > 0; --n) {
            const int start = run.between(0, length - 1), end = run.between(start, length - 1);
            Ref<TextStyle> style = make<TextStyle>();
            if (run.oneIn(2))
                style->metrics = make<GlyphMetrics>(run.between(0, 20), run.between(0, 8), run.between(0, 15));
            style->rise = run.oneIn(3) ? run.between(-4, 4) : 0;
            style->underline = run.oneIn(2);
            layout.setStyle(style.get(), start, end);
            if (style->metrics)
                run.step("style ", start, "..", end, " with glyph metrics ", style->metrics->ascent, ", ",
                         style->metrics->descent, ", ", style->metrics->width, " rise ", style->rise);
            else
                run.step("style ", start, "..", end, " rise ", style->rise);
        }
        if (run.oneIn(6) && length > 0) {
            std::vector<int> segments{0};
            // Segments are the caller's; one between a CR and its LF would make
            // two breaks of the pair, so none goes there.
            for (int at : caretOffsets(p.text))
                if (at > 0 && run.oneIn(4) &&
                    !(p.text[static_cast<size_t>(at) - 1] == '\r' && at < length &&
                      p.text[static_cast<size_t>(at)] == '\n'))
                    segments.push_back(at);
            layout.setSegments(segments);
            run.step("segments ", ::testing::PrintToString(segments));
        }
        return p;
    }

    void checkLines(Trial& run, TextLayout& layout, const Paragraph& p, std::vector<kit::graphics::Rectangle>& lines) {
        const int length = static_cast<int>(p.text.size());
        const int count = layout.getLineCount();
        run.expect(count >= 1, "at least one line");
        const std::vector<int> offsets = layout.getLineOffsets();
        run.step("line offsets ", ::testing::PrintToString(offsets));
        run.expectEq(offsets.size(), static_cast<size_t>(count) + 1, "line offsets");
        run.expectEq(offsets.front(), 0, "first line offset");
        run.expectEq(offsets.back(), length, "last line offset");
        int hardBreaks = 0;
        for (int i = 0; i < length; ++i) {
            const char c = p.text[static_cast<size_t>(i)];
            if (c == '\n' || (c == '\r' && (i + 1 == length || p.text[static_cast<size_t>(i) + 1] != '\n')))
                ++hardBreaks;
        }
        run.expect(count >= hardBreaks + 1, "a line for each hard break");
        if (layout.getWidth() == -1) run.expectEq(count, hardBreaks + 1, "without wrapping only hard breaks");
        for (int l = 0; l < count; ++l) {
            const int from = offsets[static_cast<size_t>(l)], to = offsets[static_cast<size_t>(l) + 1];
            const std::string at = "line " + std::to_string(l);
            if (l + 1 < count) run.expect(from < to, at + " holds a character");
            run.expect(from <= to, at + " offsets grow");
            // A hard break ends its line: none before the line's last character(s).
            int breakAt = from;
            while (breakAt < to && !isBreak(p.text[static_cast<size_t>(breakAt)])) ++breakAt;
            if (breakAt < to) {
                const bool pair = p.text[static_cast<size_t>(breakAt)] == '\r' && breakAt + 1 < length &&
                                  p.text[static_cast<size_t>(breakAt) + 1] == '\n';
                run.expectEq(to, breakAt + (pair ? 2 : 1), at + " ends at its hard break");
            }
            lines.push_back(layout.getLineBounds(l));
            const auto& b = lines.back();
            // Glyph metrics with no ascent and no descent make a line of no height.
            run.expect(b.height >= 0 && b.width >= 0, at + " bounds have a size");
            const int expectedY = l == 0 ? 0
                                         : lines[static_cast<size_t>(l) - 1].y +
                                               lines[static_cast<size_t>(l) - 1].height + layout.getSpacing();
            run.expectEq(b.y, expectedY, at + " top");
            run.expect(layout.getLineMetrics(l)->getHeight() > 0, at + " metrics");
        }
        const kit::graphics::Rectangle all = layout.getBounds();
        run.expectEq(all.height, lines.back().y + lines.back().height + layout.getSpacing(), "paragraph height");
        if (layout.getWidth() != -1) run.expectEq(all.width, layout.getWidth(), "paragraph width when wrapping");
        for (const auto& b : lines)
            if (layout.getWidth() == -1) run.expect(b.x + b.width <= all.width, "line inside the paragraph");
    }

    void checkOffsets(Trial& run, TextLayout& layout, const Paragraph& p,
                      const std::vector<kit::graphics::Rectangle>& lines, bool roundTrip) {
        const int length = static_cast<int>(p.text.size());
        const std::vector<int> carets = caretOffsets(p.text);
        auto isCaret = [&](int o) { return std::binary_search(carets.begin(), carets.end(), o); };
        const std::vector<int> offsets = layout.getLineOffsets();
        const int count = static_cast<int>(lines.size());
        for (size_t k = 0; k < carets.size(); ++k) {
            const int o = carets[k];
            const std::string at = "offset " + std::to_string(o);
            int line = count - 1;
            for (int l = 0; l < count; ++l)
                if (o < offsets[static_cast<size_t>(l) + 1]) {
                    line = l;
                    break;
                }
            run.expectEq(layout.getLineIndex(o), line, at + " line index");
            const auto& b = lines[static_cast<size_t>(line)];
            const Point lead = layout.getLocation(o, false);
            const Point trail = layout.getLocation(o, true);
            run.expectEq(lead.y, b.y, at + " location on its line");
            run.expectEq(trail.y, b.y, at + " trailing location on its line");
            run.expect(lead.x >= b.x && lead.x <= b.x + b.width, at + " location inside its line");
            if (o < length) {
                const kit::graphics::Rectangle r = layout.getBoundsOfRange(o, o);
                run.expectEq(r.y, b.y, at + " bounds top");
                run.expectEq(r.height, b.height, at + " bounds height");
                run.expect(r.width >= 0, at + " bounds width");
                layout.getLevel(o);
            }
            // Caret moves: one code point at least, onto a code point start.
            for (int movement : {KIT::MOVEMENT_CHAR, KIT::MOVEMENT_CLUSTER, KIT::MOVEMENT_WORD,
                                 KIT::MOVEMENT_WORD_START, KIT::MOVEMENT_WORD_END}) {
                const std::string move = at + " movement " + std::to_string(movement);
                const int next = layout.getNextOffset(o, movement);
                const int previous = layout.getPreviousOffset(o, movement);
                run.expect(isCaret(next) && isCaret(previous), move + " lands on code point starts");
                if (o < length)
                    run.expect(next > o, move + " next moves forward: " + std::to_string(next));
                else
                    run.expectEq(next, length, move + " next from the end");
                if (o > 0)
                    run.expect(previous < o, move + " previous moves back: " + std::to_string(previous));
                else
                    run.expectEq(previous, 0, move + " previous from the start");
                if (movement == KIT::MOVEMENT_CHAR) {
                    if (o < length) run.expectEq(next, carets[k + 1], move + " next is the next code point");
                    if (o > 0) run.expectEq(previous, carets[k - 1], move + " previous is the code point before");
                }
            }
            // The leading edge of a character hits it again.
            std::vector<int> trailing{7};
            const int hit = layout.getOffset(lead.x, lead.y, &trailing);
            run.expect(trailing[0] == 0 || trailing[0] == 1, at + " trailing flag");
            run.expect(isCaret(hit), at + " hit on a code point start");
            // A line without width has no run under any point: one that ends in
            // a hard break answers the break, a wrapped one its end, which is
            // where the next line starts.
            const bool emptyWrapped = b.width == 0 && hit == offsets[static_cast<size_t>(line) + 1];
            // A line of no height (glyph metrics with no ascent and no
            // descent) holds no point: its top is the next line's, and a
            // point there hits that line.
            const bool flat = b.height == 0;
            if (!emptyWrapped && !flat)
                run.expectEq(layout.getLineIndex(hit), line,
                             at + " at (" + std::to_string(lead.x) + ", " + std::to_string(lead.y) + ") hits " +
                                 std::to_string(hit) + " on line (line bounds " + text(b) + ")");
            const bool insidePair = o > 0 && p.text[static_cast<size_t>(o) - 1] == '\r' && o < length &&
                                    p.text[static_cast<size_t>(o)] == '\n';
            // A character one pixel wide has no leading half of its own.
            if (roundTrip && !insidePair && !flat && std::abs(trail.x - lead.x) >= 2) {
                const int caret = trailing[0] ? layout.getNextOffset(hit, KIT::MOVEMENT_CHAR) : hit;
                run.expectEq(caret, o,
                             at + " leading edge hits it (offset " + std::to_string(hit) + ", trailing " +
                                 std::to_string(trailing[0]) + ")");
            }
        }
        // Points anywhere hit code point starts.
        const kit::graphics::Rectangle all = layout.getBounds();
        for (int n = 0; n < 20; ++n) {
            std::vector<int> trailing{7};
            const int x = run.between(-20, all.width + 20), y = run.between(-20, all.height + 20);
            const int hit = layout.getOffset(x, y, &trailing);
            run.expect(isCaret(hit), "point " + std::to_string(x) + "," + std::to_string(y) + " hits a code point");
            run.expect(trailing[0] == 0 || trailing[0] == 1, "trailing flag of a point");
        }
        if (length > 0) {
            // From the top of the first line to the bottom of the last character's.
            const kit::graphics::Rectangle r = layout.getBoundsOfRange(0, length - 1);
            const auto& last = lines[static_cast<size_t>(layout.getLineIndex(length - 1))];
            run.expectEq(r.y, 0, "bounds of the whole text: top");
            run.expectEq(r.height, last.y + last.height, "bounds of the whole text: height");
        }
    }

    Ref<ScreenDevice> device;
    Ref<Font> font;
    Ref<Image> image;
    Ref<Color> selectionForeground, selectionBackground;
};

TEST_F(TextLayoutModel, EveryGetterAgreesWithTheTextAndTheOthers) {
    model_test::forEachSeed(40, [&](Trial& run) {
        Ref<TextLayout> layout = TextLayout::create(device.get());
        const model_test::Finally disposeLayout{[&] { layout->dispose(); }};
        const Paragraph p = configure(run, *layout);
        std::vector<kit::graphics::Rectangle> lines;
        run.step("check lines");
        checkLines(run, *layout, p, lines);
        // The edge round trip holds in left-to-right text without segments.
        const bool roundTrip =
            p.leftToRightOnly && layout->getOrientation() == KIT::LEFT_TO_RIGHT && layout->getSegments().empty();
        run.step("check offsets", roundTrip ? " with round trips" : "");
        checkOffsets(run, *layout, p, lines, roundTrip);
        // Drawing reads every run: with and without a selection.
        const int length = static_cast<int>(p.text.size());
        Ref<GC> gc = GC::create(image.get());
        const model_test::Finally disposeGC{[&] { gc->dispose(); }};
        const int start = run.between(-1, length), end = run.between(-1, length);
        run.step("draw, selection ", start, "..", end);
        layout->draw(gc.get(), run.between(-10, 10), run.between(-10, 10));
        layout->drawWithSelection(gc.get(), 0, 0, start, end, selectionForeground.get(), selectionBackground.get());
    });
}

}  // namespace
