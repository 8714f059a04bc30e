// The styled text's sequences for the result check (support/ResultSequences.h):
// edits that start inside a line and cross line breaks (by call and by the
// Delete key on a selection), styles, fonts, scrolls, resizes and
// selections; then its scroll bars, positions, sizes, widest width,
// selection and offset bounds answer as a widget made with its final text.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledText.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Shell.h"
#include "support/ResultSequences.h"

namespace result {

// Pairs a styled text widget with its display, so operations and settling can handle events.
// Copying is deleted so only one subject ever disposes a given widget.
struct StyledTextSubject {
    StyledTextSubject(kit::widgets::Display* display, kit::Ref<kit::custom::StyledText> t)
        : display(display), text(std::move(t)) {}
    // Disposes the widget when the subject goes, unless it is already disposed, so the widget is
    // never disposed twice.
    ~StyledTextSubject() {
        if (text && !text->isDisposed()) text->dispose();
    }
    StyledTextSubject(const StyledTextSubject&) = delete;
    StyledTextSubject& operator=(const StyledTextSubject&) = delete;
    kit::widgets::Display* display;
    kit::Ref<kit::custom::StyledText> text;
};

// Dispatches pending events until `readAndDispatch` reports none left. The cap of 1000 stops
// events that keep causing more events from hanging the run.
inline void handleEvents(kit::widgets::Display* display) {
    for (int i = 0; i < 1000 && display->readAndDispatch(); ++i) {
    }
}

// The styled text's check, on widgets made in `shell` (open); `fonts` are
// the fonts a step may set (the shell's font is always one).
inline Check<StyledTextSubject> styledTextCheck(kit::widgets::Shell* shell,
                                                std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    using kit::KIT;
    using kit::Ref;
    using kit::custom::StyledText;
    using kit::custom::StyleRange;
    using Subject = StyledTextSubject;
    kit::widgets::Display* display = shell->getDisplay();
    // Multi-line with both scroll bars, so the two bar queries have bars to report.
    constexpr int style = KIT::MULTI | KIT::V_SCROLL | KIT::H_SCROLL;

    // An offset inside a line (or at either end of it), never inside a line
    // break: line `line`, column `column` (cut to the line's length).
    auto at = [](StyledText& t, int line, int column) {
        // The line is clamped into the text, and the column is cut to that line's length. For
        // example, with line "short", column 30 gives the line's offset plus 5, which is its end
        // and never inside the "\r\n" after it.
        line = std::clamp(line, 0, t.getLineCount() - 1);
        const int length = static_cast<int>(t.getLine(line).size());
        return t.getOffsetAtLine(line) + std::clamp(column, 0, length);
    };
    // A span from inside a line to a point up to three lines on.
    auto span = [at](StyledText& t, Steps& s) {
        // `line + s.below(4)` may pass the last line; `at` clamps it. The two ends may come out in
        // either order, so min and max sort them, and the span may be empty.
        const int line = s.below(t.getLineCount());
        const int start = at(t, line, s.between(0, 30));
        const int end = at(t, line + s.below(4), s.between(0, 30));
        return std::pair{std::min(start, end), std::max(start, end)};
    };
    // Escapes "\r" and "\n" so that each logged call stays on one line and reads as a string
    // literal a plain test can reuse.
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        for (char c : s) q += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        return q + "\"";
    };
    // The empty string, bare line breaks, text with breaks inside it and long runs of 40 and 150
    // characters, which can change the widest line.
    const std::vector<std::string> inserts = {"",
                                              "x",
                                              "\r\n",
                                              "word ",
                                              "ab\r\ncd",
                                              std::string(40, 'w'),
                                              std::string(150, 'W'),
                                              "one\r\n" + std::string(90, 'm') + "\r\nthree",
                                              "\r\n\r\n"};

    Check<Subject> check;
    // Fourteen operations per sequence, overriding the default of twelve.
    check.steps = 14;
    check.make = [=] {
        auto t = StyledText::create(shell, style);
        t->setBounds(0, 0, 220, 140);
        // The starting text mixes short lines with lines of 122 and 60 characters, so a sequence
        // starts with horizontal scrolling possible.
        t->setText("short\r\nab" + std::string(120, 'w') + "\r\nnext line\r\n" + std::string(60, 'v') + "\r\nlast");
        return std::make_unique<Subject>(display, t);
    };
    check.operations = {
        {"replace", 6,
         [=](Subject& s, Steps& steps) {
             const auto [start, end] = span(*s.text, steps);
             const std::string& with = steps.pick(inserts);
             // Logs the length as `end - start`, the form `replaceTextRange` takes, so the line
             // repeats exactly as a call.
             steps.note("replaceTextRange(" + text(start) + ", " + text(end - start) + ", " + quoted(with) + ")");
             s.text->replaceTextRange(start, end - start, with);
         }},
        {"delete key", 4,
         [=](Subject& s, Steps& steps) {
             const auto [start, end] = span(*s.text, steps);
             steps.note("setSelection(" + text(start, end) + "); invokeAction(DELETE_NEXT)");
             // The Delete key is reached by selecting the span first; DELETE_NEXT then acts on
             // that selection.
             s.text->setSelection(start, end);
             s.text->invokeAction(StyledText::Action::DELETE_NEXT);
         }},
        {"backspace", 2,
         [=](Subject& s, Steps& steps) {
             const auto [start, end] = span(*s.text, steps);
             steps.note("setSelection(" + text(end, start) + "); invokeAction(DELETE_PREVIOUS)");
             // The span's ends are passed in reverse order, so this selection runs from its end
             // back to its start before DELETE_PREVIOUS.
             s.text->setSelection(end, start);
             s.text->invokeAction(StyledText::Action::DELETE_PREVIOUS);
         }},
        {"type", 2,
         [=](Subject& s, Steps& steps) {
             // The caret goes to a point inside some line, and the insert happens there.
             const int caret = at(*s.text, steps.below(s.text->getLineCount()), steps.between(0, 30));
             const std::string& with = steps.pick(inserts);
             steps.note("setCaretOffset(" + text(caret) + "); insert(" + quoted(with) + ")");
             s.text->setCaretOffset(caret);
             s.text->insert(with);
         }},
        {"append", 1,
         [=](Subject& s, Steps& steps) {
             const std::string& with = steps.pick(inserts);
             steps.note("append(" + quoted(with) + ")");
             s.text->append(with);
         }},
        {"style", 3,
         [=](Subject& s, Steps& steps) {
             const auto [start, end] = span(*s.text, steps);
             const int fontStyle = steps.pick(std::vector<int>{KIT::NORMAL, KIT::BOLD, KIT::ITALIC});
             steps.note("setStyleRange(StyleRange(" + text(start) + ", " + text(end - start) + ", fontStyle " +
                        text(fontStyle) + "))");
             // Null colours, so only the font style changes over the span.
             s.text->setStyleRange(kit::make<StyleRange>(start, end - start, nullptr, nullptr, fontStyle));
         }},
        {"font", 1,
         [=](Subject& s, Steps& steps) {
             // `which` runs from 0 to `fonts.size()`; the extra value sets a null font. With two
             // fonts, 0 or 1 picks one of them and 2 passes nullptr.
             const size_t which = static_cast<size_t>(steps.below(static_cast<int>(fonts.size()) + 1));
             steps.note("setFont(font " + text(static_cast<int>(which)) + ")");
             s.text->setFont(which < fonts.size() ? fonts[which].get() : nullptr);
         }},
        {"scroll down", 2,
         [=](Subject& s, Steps& steps) {
             // Any pixel from 0 to the full height of all lines, inclusive.
             const int pixel = steps.below(s.text->getLineCount() * s.text->getLineHeight() + 1);
             steps.note("setTopPixel(" + text(pixel) + ")");
             s.text->setTopPixel(pixel);
         }},
        {"scroll across", 2,
         [=](Subject& s, Steps& steps) {
             // Up to 1499 pixels, which can be farther than the widest line reaches.
             const int pixel = steps.below(1500);
             steps.note("setHorizontalPixel(" + text(pixel) + ")");
             s.text->setHorizontalPixel(pixel);
         }},
        {"resize", 2,
         [=](Subject& s, Steps& steps) {
             const int width = steps.between(60, 380), height = steps.between(40, 260);
             steps.note("setBounds(0, 0, " + text(width, height) + ")");
             s.text->setBounds(0, 0, width, height);
         }},
        {"select", 2,
         [=](Subject& s, Steps& steps) {
             const auto [start, end] = span(*s.text, steps);
             steps.note("setSelection(" + text(start, end) + ")");
             s.text->setSelection(start, end);
         }},
        {"events", 1,
         [=](Subject& s, Steps& steps) {
             // Handles events between operations, so work that waits for events happens in the
             // middle of a sequence as well as at its end.
             steps.note("(events handled)");
             handleEvents(s.display);
         }},
    };
    // Every line measured (widths are measured as lines are first shown),
    // then the positions the widget had before.
    auto measureAll = [](StyledText& t) {
        // Saves both scroll positions so they can be restored once every line has been shown.
        const int top = t.getTopPixel(), across = t.getHorizontalPixel();
        const int page = std::max(1, t.getClientArea().height);
        // Scrolls one page at a time over all lines plus one page, so every line is shown at least
        // once. For example, with 10 lines of 15 pixels and a 100-pixel page, the height is 250
        // and y takes the values 0, 100 and 200.
        const int height = t.getLineCount() * t.getLineHeight() + page;
        for (int y = 0; y <= height; y += page) {
            t.setTopPixel(y);
            handleEvents(t.getDisplay());
        }
        t.setTopPixel(top);
        t.setHorizontalPixel(across);
    };
    check.fresh = [=](Subject& changed) {
        StyledText& old = *changed.text;
        // Handles the changed widget's pending events before its state is read.
        handleEvents(display);
        auto t = StyledText::create(shell, style);
        const auto bounds = old.getBounds();
        t->setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
        t->setFont(old.getFont().get());
        t->setText(old.getText());
        t->setStyleRanges(old.getStyleRanges());
        const auto selection = old.getSelection();
        const int caret = old.getCaretOffset();
        // The anchor is whichever selection end is not the caret. For example, with selection 4..9
        // and caret 4, this calls setSelection(9, 4), which puts the caret back at 4.
        t->setSelection(caret == selection.x ? selection.y : selection.x, caret);
        handleEvents(display);
        // Both widgets are measured, so their lazily measured widths come from the same full pass.
        measureAll(*changed.text);
        measureAll(*t);
        // The scroll positions are copied only after both widgets are measured, so each position
        // is applied to fully measured content.
        t->setTopPixel(old.getTopPixel());
        t->setHorizontalPixel(old.getHorizontalPixel());
        return std::make_unique<Subject>(display, t);
    };
    check.settle = [](Subject& s) { handleEvents(s.display); };
    // Reports a bar's maximum, thumb, selection and visibility, or "none" when the widget has no
    // such bar.
    auto bar = [](kit::widgets::ScrollBar* b) {
        return b ? text(b->getMaximum(), b->getThumb()) + " at " + text(b->getSelection()) +
                       (b->getVisible() ? " shown" : " hidden")
                 : std::string("none");
    };
    check.queries = {
        {"horizontal bar", [=](Subject& s) { return bar(s.text->getHorizontalBar()); }},
        {"vertical bar", [=](Subject& s) { return bar(s.text->getVerticalBar()); }},
        {"client area",
         [](Subject& s) {
             const auto r = s.text->getClientArea();
             return text(r.x, r.y, r.width, r.height);
         }},
        {"top pixel", [](Subject& s) { return text(s.text->getTopPixel()); }},
        {"top and bottom index", [](Subject& s) { return text(s.text->getTopIndex(), s.text->getBottomIndex()); }},
        {"horizontal pixel", [](Subject& s) { return text(s.text->getHorizontalPixel()); }},
        {"preferred size",
         [](Subject& s) {
             const auto p = s.text->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
             return text(p.x, p.y);
         }},
        {"line count", [](Subject& s) { return text(s.text->getLineCount()); }},
        {"selection and caret",
         [](Subject& s) {
             const auto p = s.text->getSelection();
             return text(p.x, p.y) + " caret " + text(s.text->getCaretOffset());
         }},
        {"caret location",
         [](Subject& s) {
             const auto p = s.text->getLocationAtOffset(s.text->getCaretOffset());
             return text(p.x, p.y);
         }},
        {"text bounds",
         [](Subject& s) {
             const int count = s.text->getCharCount();
             // With no characters there is no range from 0 to `count - 1` to ask for, so empty
             // text answers "empty".
             if (count == 0) return std::string("empty");
             const auto r = s.text->getTextBounds(0, count - 1);
             return text(r.x, r.y, r.width, r.height);
         }},
        // Last: they scroll.
        {"farthest across",
         [](Subject& s) {
             // Asks for a pixel far past the end; the position the widget keeps is the farthest it
             // can scroll across. This query and the next come last because they move the widget,
             // and the other queries read its positions.
             s.text->setHorizontalPixel(1000000);
             return text(s.text->getHorizontalPixel());
         }},
        {"farthest down",
         [](Subject& s) {
             // The same for vertical scrolling: the top pixel and top line the widget settles on
             // when pushed far past the end.
             s.text->setTopPixel(1000000);
             return text(s.text->getTopPixel(), s.text->getTopIndex());
         }},
    };
    return check;
}

}  // namespace result
