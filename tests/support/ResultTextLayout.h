// The text layout's sequences for the result check
// (support/ResultSequences.h): its text edited (inside a line, across line
// breaks, with letters of several bytes), styles, fonts, width, alignment,
// indent, spacing, tabs and segments changed in any order, some of them
// asked in between; then bounds, lines, locations, offsets, line metrics and
// caret movement answer as a layout made with the final settings.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/graphics/TextLayout.h"
#include "kit/graphics/TextStyle.h"
#include "support/ResultSequences.h"

namespace result {

// Holds the layout under check; the destructor disposes it unless something already did, and
// copying is deleted so that only one holder ever disposes a given layout.
struct LayoutSubject {
    explicit LayoutSubject(kit::Ref<kit::graphics::TextLayout> l) : layout(std::move(l)) {}
    ~LayoutSubject() {
        if (layout && !layout->isDisposed()) layout->dispose();
    }
    LayoutSubject(const LayoutSubject&) = delete;
    LayoutSubject& operator=(const LayoutSubject&) = delete;
    kit::Ref<kit::graphics::TextLayout> layout;
};

// Pieces of text an edit puts in: breaks of each kind, a tab, words for the
// wrapping, and letters of two, three and four bytes.
inline std::string layoutPiece(Steps& steps) {
    // The list mixes single breaks of both kinds, a piece holding two breaks, a tab, a run of
    // thirty letters with no space to break at, phrases that wrap at small widths, and the letters
    // of several bytes from the comment above.
    static const std::vector<std::string> pieces = {"a",
                                                    "word ",
                                                    "\n",
                                                    "\r\n",
                                                    "\t",
                                                    " ",
                                                    "several short words that wrap ",
                                                    "\xCE\xB1\xCE\xB2 ",
                                                    "\xE4\xB8\xAD\xE6\x96\x87",
                                                    "\xF0\x9F\x98\x80",
                                                    "x\ny\nz",
                                                    std::string(30, 'm'),
                                                    ""};
    return steps.pick(pieces);
}

// The start of the character holding byte `at` of `s` (UTF-8).
inline int characterStart(const std::string& s, int at) {
    // The offset is first clamped to 0 through the text's size, and an offset equal to the size is
    // returned as it is, since the end of the text is always a start.
    at = std::clamp(at, 0, static_cast<int>(s.size()));
    // Steps back over UTF-8 continuation bytes, whose top two bits are 10, so an edit never splits
    // a letter. With a three-byte letter at bytes 0 to 2, an `at` of 2 steps back to 1 and then to
    // 0, and 0 is returned.
    while (at > 0 && at < static_cast<int>(s.size()) &&
           (static_cast<unsigned char>(s[static_cast<size_t>(at)]) & 0xC0) == 0x80)
        --at;
    return at;
}

inline std::string rectangleText(const kit::graphics::Rectangle& r) { return text(r.x, r.y, r.width, r.height); }

inline Check<LayoutSubject> textLayoutCheck(kit::graphics::Device* device,
                                            std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    using kit::KIT;
    using kit::make;
    using kit::Ref;
    using namespace kit::graphics;
    Check<LayoutSubject> check;
    check.steps = 14;
    // Every sequence starts from two lines joined by one break, so the line queries see more than
    // one line before any edit.
    check.make = [=] {
        auto layout = TextLayout::create(device);
        layout->setText("first line\nsecond line");
        return std::make_unique<LayoutSubject>(layout);
    };
    // A style of one of a few kinds: a font, a raised run, fixed metrics, an
    // underline with a border.
    auto style = [fonts](Steps& steps, std::string& shown) -> Ref<TextStyle> {
        // Builds one style of a kind picked by `steps`, and writes into `shown` the words the
        // step's note uses for it.
        Ref<TextStyle> s = make<TextStyle>();
        switch (steps.below(4)) {
        case 0: {
            // The index is taken from the range of `fonts`, so this case indexes an empty vector
            // unless at least one font is given.
            const size_t f = static_cast<size_t>(steps.below(static_cast<int>(fonts.size())));
            s->font = fonts[f];
            shown = "font " + text(static_cast<int>(f));
            break;
        }
        case 1:
            s->rise = steps.between(-4, 6);
            shown = "rise " + text(s->rise);
            break;
        case 2:
            // The note on the next line shows these three numbers back as ascent and descent, then
            // width.
            s->metrics = make<GlyphMetrics>(steps.between(0, 20), steps.between(0, 8), steps.between(0, 60));
            shown = "metrics " + text(s->metrics->ascent, s->metrics->descent) + " " + text(s->metrics->width);
            break;
        default:
            s->underline = true;
            s->borderStyle = KIT::BORDER_SOLID;
            shown = "underline and border";
            break;
        }
        return s;
    };
    check.operations = {
        {"edit", 5,
         [](LayoutSubject& s, Steps& steps) {
             // Works on a copy of the text and hands all of it back through setText, so every
             // edit, however small, replaces the layout's whole text.
             std::string t = s.layout->getText();
             const int length = static_cast<int>(t.size());
             // `start` is snapped to a letter start. `end` is at most fifteen bytes later, clamped
             // to the length and snapped back, and it cannot fall below `start`, which is already
             // a start. With the first text of 22 bytes, a start of 20 and a pick of 9 give
             // min(22, 29) = 22, so the replaced span is 20 to 22.
             const int start = characterStart(t, steps.below(length + 1));
             const int end = characterStart(t, std::min(length, start + steps.below(16)));
             const std::string piece = layoutPiece(steps);
             t.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), piece);
             steps.note("setText(text with " + text(start, end) + " replaced by \"" + piece + "\")");
             s.layout->setText(t);
         }},
        {"style", 4,
         [=](LayoutSubject& s, Steps& steps) {
             const int length = static_cast<int>(s.layout->getText().size());
             // The range may begin at -1 and end up to eleven bytes past the text's end. It is
             // passed to setStyle as it is, so ranges outside the text are part of the sequences.
             const int start = steps.between(-1, length), end = start + steps.below(12);
             std::string shown;
             // Sometimes no style is built at all and a null style goes to setStyle; the note then
             // shows "null".
             Ref<TextStyle> st = steps.chance(15) ? Ref<TextStyle>() : style(steps, shown);
             steps.note("setStyle(" + (st ? shown : std::string("null")) + ", " + text(start, end) + ")");
             s.layout->setStyle(st.get(), start, end);
         }},
        {"font", 1,
         [fonts](LayoutSubject& s, Steps& steps) {
             // The pick runs one past the last font, and that last value passes nullptr to
             // setFont. The note shows it as the font number equal to the size of `fonts`.
             const size_t which = static_cast<size_t>(steps.below(static_cast<int>(fonts.size()) + 1));
             steps.note("setFont(font " + text(static_cast<int>(which)) + ")");
             s.layout->setFont(which < fonts.size() ? fonts[which].get() : nullptr);
         }},
        {"width", 3,
         [](LayoutSubject& s, Steps& steps) {
             // Either -1 or a positive width up to 260, so narrow widths that wrap most pieces are
             // common.
             const int width = steps.chance(25) ? -1 : steps.between(1, 260);
             steps.note("setWidth(" + text(width) + ")");
             s.layout->setWidth(width);
         }},
        {"alignment", 1,
         [](LayoutSubject& s, Steps& steps) {
             static const std::vector<int> all = {KIT::LEFT, KIT::CENTER, KIT::RIGHT};
             const int a = steps.pick(all);
             steps.note("setAlignment(" + text(a) + ")");
             s.layout->setAlignment(a);
         }},
        {"indent", 1,
         [](LayoutSubject& s, Steps& steps) {
             const int indent = steps.between(0, 40);
             steps.note("setIndent(" + text(indent) + ")");
             s.layout->setIndent(indent);
         }},
        {"spacing", 1,
         [](LayoutSubject& s, Steps& steps) {
             const int spacing = steps.between(0, 12);
             steps.note("setSpacing(" + text(spacing) + ")");
             s.layout->setSpacing(spacing);
         }},
        {"tabs", 1,
         [](LayoutSubject& s, Steps& steps) {
             std::vector<int> tabs;
             std::string shown;
             // Makes zero, one or two stops, each 8 to 60 past the one before, so the stops always
             // rise. Zero stops sends an empty list.
             for (int i = steps.below(3), at = 0; i > 0; --i) {
                 at += steps.between(8, 60);
                 tabs.push_back(at);
                 shown += text(at) + " ";
             }
             steps.note("setTabs(" + shown + ")");
             s.layout->setTabs(tabs);
         }},
        {"segments", 1,
         [](LayoutSubject& s, Steps& steps) {
             std::vector<int> segments;
             std::string shown;
             const std::string& t = s.layout->getText();
             // Some steps send an empty list. Otherwise up to two offsets are made, each snapped
             // to a letter start and clamped to the text, and the loop stops at the first one that
             // does not rise. With the text "ab", a first pick of 5 clamps to 2; the next offset
             // clamps to 2 again, so the loop breaks after one offset.
             if (!steps.chance(30))
                 for (int i = steps.below(3), at = 0; i > 0 && at <= static_cast<int>(t.size()); --i) {
                     at = characterStart(t, at + steps.below(8));
                     if (!segments.empty() && segments.back() >= at) break;
                     segments.push_back(at);
                     shown += text(at) + " ";
                 }
             steps.note("setSegments(" + shown + ")");
             s.layout->setSegments(segments);
         }},
        // Asked in between, so that what a change must forget is built.
        {"ask", 3,
         [](LayoutSubject& s, Steps& steps) {
             steps.note("getBounds(); getLineCount(); getLocation(end, false)");
             s.layout->getBounds();
             s.layout->getLineCount();
             // The end of the text is asked on purpose: it is the offset just past the last
             // letter, which each edit moves.
             s.layout->getLocation(static_cast<int>(s.layout->getText().size()), false);
         }},
    };
    // Rebuilds a layout from the values the changed one reports. The text is set before the
    // segments and styles, because both name offsets into it.
    check.fresh = [=](LayoutSubject& changed) {
        TextLayout& old = *changed.layout;
        auto layout = TextLayout::create(device);
        layout->setFont(old.getFont().get());
        layout->setAlignment(old.getAlignment());
        layout->setIndent(old.getIndent());
        layout->setSpacing(old.getSpacing());
        layout->setWidth(old.getWidth());
        layout->setTabs(old.getTabs());
        layout->setText(old.getText());
        layout->setSegments(old.getSegments());
        // getRanges holds a start and end pair for each style, at 2k and 2k+1. The loop stops when
        // either list runs out. With ranges {0, 3, 5, 9} and two styles, the calls are
        // setStyle(styles[0], 0, 3) and setStyle(styles[1], 5, 9).
        const std::vector<int> ranges = old.getRanges();
        const std::vector<Ref<TextStyle>> styles = old.getStyles();
        for (size_t k = 0; k < styles.size() && 2 * k + 1 < ranges.size(); ++k)
            layout->setStyle(styles[k].get(), ranges[2 * k], ranges[2 * k + 1]);
        return std::make_unique<LayoutSubject>(layout);
    };
    // Every caret stop of one kind of movement, from the start forward.
    auto stops = [](TextLayout& l, int movement) {
        std::vector<int> all;
        const int length = static_cast<int>(l.getText().size());
        for (int at = 0, guard = 0; guard <= length + 1; ++guard) {
            all.push_back(at);
            const int next = l.getNextOffset(at, movement);
            if (next <= at || next > length) break;
            at = next;
        }
        return all;
    };
    // Each number is followed by a space; the "settings" query relies on that trailing space to
    // separate its labels.
    auto joined = [](const std::vector<int>& all) {
        std::string s;
        for (int v : all) s += text(v) + " ";
        return s;
    };
    check.queries = {
        {"settings",
         [=](LayoutSubject& s) {
             // Reads the width, style ranges and segments back from the layout, so settings it
             // stores differently from how they were given show up in the comparison.
             const std::vector<int> ranges = s.layout->getRanges();
             return "width " + text(s.layout->getWidth()) + " ranges " + joined(ranges) + "segments " +
                    joined(s.layout->getSegments());
         }},
        {"bounds", [](LayoutSubject& s) { return rectangleText(s.layout->getBounds()); }},
        {"line count", [](LayoutSubject& s) { return text(s.layout->getLineCount()); }},
        {"line offsets", [=](LayoutSubject& s) { return joined(s.layout->getLineOffsets()); }},
        {"line bounds and metrics",
         [](LayoutSubject& s) {
             std::string all;
             // For each line, gives its bounds together with its ascent, descent, height and
             // leading.
             for (int line = 0; line < s.layout->getLineCount(); ++line) {
                 const Ref<FontMetrics> m = s.layout->getLineMetrics(line);
                 all += rectangleText(s.layout->getLineBounds(line)) + " metrics " +
                        text(m->getAscent(), m->getDescent()) + " " + text(m->getHeight(), m->getLeading()) + "; ";
             }
             return all;
         }},
        {"locations and line indices",
         [=](LayoutSubject& s) {
             std::string all;
             // At each letter stop, gives the leading and trailing location and the line index, so
             // both sides of a break or of a multi-byte letter are compared.
             for (int at : stops(*s.layout, KIT::MOVEMENT_CHAR)) {
                 const auto lead = s.layout->getLocation(at, false), trail = s.layout->getLocation(at, true);
                 all += text(at) + "@" + text(lead.x, lead.y) + "/" + text(trail.x, trail.y) + " line " +
                        text(s.layout->getLineIndex(at)) + "; ";
             }
             return all;
         }},
        {"offsets of points",
         [](LayoutSubject& s) {
             const auto b = s.layout->getBounds();
             std::string all;
             // Samples a grid from just above and left of the bounds to past their bottom right
             // corner, 23 pixels apart across and 7 pixels down, so points outside the text are
             // also hit-tested.
             for (int y = -2; y <= b.height + 4; y += 7)
                 for (int x = -3; x <= b.width + 6; x += 23) {
                     // A one-element vector that getOffset fills with the trailing value of the
                     // hit.
                     std::vector<int> trailing(1, 0);
                     const int at = s.layout->getOffset(x, y, &trailing);
                     all += text(at, trailing[0]) + " ";
                 }
             return all;
         }},
        {"next offsets",
         [=](LayoutSubject& s) {
             std::string all;
             // Cluster, word and word-end stops are each walked from the start; the lists are
             // separated by "| ".
             for (int movement : {KIT::MOVEMENT_CLUSTER, KIT::MOVEMENT_WORD, KIT::MOVEMENT_WORD_END})
                 all += joined(stops(*s.layout, movement)) + "| ";
             return all;
         }},
        {"previous offsets",
         [](LayoutSubject& s) {
             std::string all;
             const int length = static_cast<int>(s.layout->getText().size());
             for (int movement : {KIT::MOVEMENT_CHAR, KIT::MOVEMENT_WORD_START}) {
                 // Walks back from the end of the text and ends at the first answer that does not
                 // move backward or that is negative. The same guard bounds the walk.
                 for (int at = length, guard = 0; guard <= length + 1; ++guard) {
                     all += text(at) + " ";
                     const int previous = s.layout->getPreviousOffset(at, movement);
                     if (previous >= at || previous < 0) break;
                     at = previous;
                 }
                 all += "| ";
             }
             return all;
         }},
    };
    return check;
}

}  // namespace result
