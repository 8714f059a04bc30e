// The text's, the scrollable canvas's and the tree columns' sequences for the
// result check (support/ResultSequences.h): texts edited inside lines and
// across breaks, selections, scrolls, tabs; scroll bars given values, ranges
// and thumbs between resizes; tree columns added, removed, moved, sized and
// packed. After each, sizes, lines, the caret, bars, column widths, order
// and item bounds answer as a widget made with its final content.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/TreeColumn.h"
#include "support/ResultWidgets.h"

namespace result {

// ---- Text ----------------------------------------------------------------

// Pieces an edit puts in: breaks, tabs, words for the wrapping, letters of
// several bytes.
inline std::string textPiece(Steps& steps) {
    // Built once. The empty piece makes an insert delete only the selection, and lets "set text"
    // empty the control. The 50-letter run has no space to wrap at.
    static const std::vector<std::string> pieces = {"a",
                                                    "word ",
                                                    "\r\n",
                                                    "\t",
                                                    "x\r\ny\r\nz",
                                                    "several short words that wrap at the width ",
                                                    "\xCE\xB1\xCE\xB2",
                                                    "\xE4\xB8\xAD\xE6\x96\x87",
                                                    std::string(50, 'm'),
                                                    ""};
    return steps.pick(pieces);
}

// An offset of a text moved off the middle of a CR LF pair: an edit there
// would leave a lone CR or LF, which no text set from outside holds (every
// text that enters is given CR LF line ends).
inline int outsidePair(HWND hwnd, int at) {
    // Reads the control's text as UTF-16 through Win32. The buffer has room for the terminator and
    // is then cut to the length GetWindowTextW returns, so offsets here count UTF-16 units.
    std::wstring all(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    all.resize(static_cast<size_t>(GetWindowTextW(hwnd, all.data(), static_cast<int>(all.size()))));
    const size_t k = static_cast<size_t>(at);
    // Example: in "ab\r\ncd", offset 3 falls between the CR and the LF, so 2 is returned, before
    // the pair. Offset 0 and offsets at or past the end are returned unchanged.
    if (k > 0 && k < all.size() && all[k - 1] == L'\r' && all[k] == L'\n') --at;
    return at;
}

inline Check<WidgetSubject<kit::widgets::Text>> textCheck(kit::widgets::Shell* shell, int style,
                                                          std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    using kit::KIT;
    using kit::widgets::Text;
    using Subject = WidgetSubject<Text>;
    kit::widgets::Display* display = shell->getDisplay();
    // The style decides whether the initial text has a line break, whether fresh copies the top
    // index, and whether point offsets are compared.
    const bool multi = (style & KIT::MULTI) != 0;
    Check<Subject> check;
    check.steps = 14;
    check.make = [=] {
        auto t = Text::create(shell, style);
        t->setBounds(0, 0, 180, 120);
        t->setText(multi ? "first line\r\nsecond line" : "one line");
        return std::make_unique<Subject>(display, t);
    };
    // Starts from the operations shared by every control, given the fonts, and appends the text's
    // own edits after them.
    check.operations = controlOperations<Text>(fonts);
    auto length = [](Subject& s) { return s.widget->getCharCount(); };
    check.operations.insert(
        check.operations.end(),
        {
            {"replace", 5,
             [=](Subject& s, Steps& steps) {
                 // The start runs from 0 to the length. The end lies up to 13 characters further,
                 // capped at the length. Each is moved off a CR LF middle on its own, so the
                 // inserted piece never splits a line end.
                 const int start = outsidePair(s.hwnd(), steps.below(length(s) + 1));
                 const int end = outsidePair(s.hwnd(), std::min(length(s), start + steps.below(14)));
                 const std::string piece = textPiece(steps);
                 steps.note("setSelectionRange(" + text(start, end) + "); insert(\"" + piece + "\")");
                 s.widget->setSelectionRange(start, end);
                 s.widget->insert(piece);
             }},
            {"append", 2,
             [](Subject& s, Steps& steps) {
                 const std::string piece = textPiece(steps);
                 steps.note("append(\"" + piece + "\")");
                 s.widget->append(piece);
             }},
            {"set text", 1,
             [](Subject& s, Steps& steps) {
                 std::string all;
                 // Concatenates between none and three pieces; with none, the text is emptied.
                 for (int i = steps.below(4); i > 0; --i) all += textPiece(steps);
                 steps.note("setText(\"" + all + "\")");
                 s.widget->setText(all);
             }},
            {"select", 2,
             [=](Subject& s, Steps& steps) {
                 // Start and end are drawn independently, so end may lie before start and give a
                 // backwards range.
                 const int start = outsidePair(s.hwnd(), steps.below(length(s) + 1)),
                           end = outsidePair(s.hwnd(), steps.below(length(s) + 1));
                 steps.note("setSelectionRange(" + text(start, end) + ")");
                 s.widget->setSelectionRange(start, end);
             }},
            {"scroll", 2,
             [](Subject& s, Steps& steps) {
                 // The top index may equal the line count, one past the last line, to see how the
                 // control limits it.
                 const int top = steps.below(s.widget->getLineCount() + 1);
                 steps.note("setTopIndex(" + text(top) + ")");
                 s.widget->setTopIndex(top);
             }},
            {"tabs", 1,
             [](Subject& s, Steps& steps) {
                 const int tabs = steps.between(1, 12);
                 steps.note("setTabs(" + text(tabs) + ")");
                 s.widget->setTabs(tabs);
             }},
        });
    // Order matters: the control state and tabs come first, then the text, then a selection that
    // fits inside that text, then the top index last, after the text and selection are in place.
    check.fresh = [=](Subject& changed) {
        Text& old = *changed.widget;
        auto t = Text::create(shell, style);
        copyControl(old, *t);
        t->setTabs(old.getTabs());
        t->setText(old.getText());
        // The caret at the selection's start: a range selected backwards.
        const auto selection = old.getSelection();
        // Example: a selection of (2, 7) with the caret at 2 is set as setSelectionRange(7, 2), so
        // the fresh caret also ends at 2.
        if (old.getCaretPosition() == selection.x)
            t->setSelectionRange(selection.y, selection.x);
        else
            t->setSelectionRange(selection.x, selection.y);
        // Only a multi-line control is given the old top index.
        if (multi) t->setTopIndex(old.getTopIndex());
        return std::make_unique<Subject>(display, t);
    };
    check.settle = [](Subject& s) { settleWidget(*s.widget, s.display); };
    check.queries = {
        {"sizes",
         [](Subject& s) {
             // A width hint of 120 is narrower than the 180 bounds, which shows how the text wraps
             // or measures at a smaller width.
             const auto narrow = s.widget->computeSize(120, KIT::DEFAULT, true);
             return sizeAnswers(*s.widget) + " at 120 " + text(narrow.x, narrow.y);
         }},
        {"text", [](Subject& s) { return text(s.widget->getCharCount()) + " " + s.widget->getText(); }},
        {"lines", [](Subject& s) { return text(s.widget->getLineCount(), s.widget->getLineHeight()); }},
        {"selection and caret",
         [](Subject& s) {
             const auto sel = s.widget->getSelection();
             return text(sel.x, sel.y) + " caret " + text(s.widget->getCaretPosition()) + " line " +
                    text(s.widget->getCaretLineNumber());
         }},
        {"top", [](Subject& s) { return text(s.widget->getTopIndex(), s.widget->getTopPixel()); }},
        {"vertical bar", [](Subject& s) { return nativeBar(s.hwnd(), SB_VERT); }},
        // Not compared on a single line: it shows from the character its
        // caret last brought into view, which the control keeps no other
        // record of and nothing sets, so a fresh one cannot be given it.
        {"offsets of points",
         [multi](Subject& s) {
             // A single-line control gives the same fixed answer on both sides, so it always
             // matches.
             if (!multi) return std::string("not compared");
             std::string all;
             // Samples a grid of 36 points: y at 2, 19, 36, 53, 70 and 87, by x at 2, 31, 60, 89,
             // 118 and 147, all inside the 180 by 120 bounds.
             for (int y = 2; y < 100; y += 17)
                 for (int x = 2; x < 170; x += 29) {
                     const kit::graphics::Point p{x, y};
                     all += text(s.widget->getOffsetAt(&p)) + " ";
                 }
             return all;
         }},
    };
    return check;
}

// ---- Scrollable ----------------------------------------------------------

inline std::string barAnswers(kit::widgets::ScrollBar* bar) {
    // A bar that does not exist answers "none". Otherwise the answer is the range, thumb,
    // selection, both increments, visibility and, only when off, the enabled state.
    if (!bar) return "none";
    return text(bar->getMinimum(), bar->getMaximum()) + " thumb " + text(bar->getThumb()) + " at " +
           text(bar->getSelection()) + " steps " + text(bar->getIncrement(), bar->getPageIncrement()) +
           (bar->getVisible() ? " shown" : " hidden") + (bar->getEnabled() ? "" : " disabled");
}

inline Check<WidgetSubject<kit::widgets::Canvas>> scrollableCheck(kit::widgets::Shell* shell) {
    using kit::KIT;
    using kit::widgets::Canvas;
    using kit::widgets::ScrollBar;
    using Subject = WidgetSubject<Canvas>;
    kit::widgets::Display* display = shell->getDisplay();
    // Both bars are requested in the style, so every bar accessor below is expected to return a
    // bar.
    constexpr int style = KIT::H_SCROLL | KIT::V_SCROLL | KIT::BORDER;
    auto bar = [](Subject& s, bool across) {
        return across ? s.widget->getHorizontalBar() : s.widget->getVerticalBar();
    };
    auto name = [](bool across) { return std::string(across ? "horizontal" : "vertical"); };
    Check<Subject> check;
    check.steps = 14;
    check.make = [=] {
        auto canvas = Canvas::create(shell, style);
        canvas->setBounds(0, 0, 200, 150);
        return std::make_unique<Subject>(display, canvas);
    };
    // Gets the shared control operations with an empty list of fonts, since a canvas shows no
    // text.
    check.operations = controlOperations<Canvas>({});
    check.operations.insert(check.operations.end(),
                            {
                                {"values", 4,
                                 [=](Subject& s, Steps& steps) {
                                     const bool across = steps.chance(50);
                                     // The ranges go past the valid values on purpose. The maximum
                                     // can fall below the minimum, the selection can lie outside
                                     // the range, and the thumb can be 0, so each bar's own
                                     // clamping is part of what is compared.
                                     const int minimum = steps.between(0, 20), maximum = steps.between(-5, 400);
                                     const int selection = steps.between(-10, 420), thumb = steps.between(0, 200);
                                     const int increment = steps.between(1, 20), page = steps.between(1, 80);
                                     steps.note(name(across) + " bar setValues(" + text(selection, minimum) + ", " +
                                                text(maximum, thumb) + ", " + text(increment, page) + ")");
                                     bar(s, across)->setValues(selection, minimum, maximum, thumb, increment, page);
                                 }},
                                {"one value", 4,
                                 [=](Subject& s, Steps& steps) {
                                     const bool across = steps.chance(50);
                                     ScrollBar* b = bar(s, across);
                                     const int value = steps.between(-5, 420);
                                     switch (steps.below(4)) {
                                     case 0:
                                         steps.note(name(across) + " bar setSelection(" + text(value) + ")");
                                         b->setSelection(value);
                                         break;
                                     case 1:
                                         steps.note(name(across) + " bar setMaximum(" + text(value) + ")");
                                         b->setMaximum(value);
                                         break;
                                     case 2:
                                         // The minimum takes a quarter of the drawn value and the
                                         // thumb half, keeping them small against the maximum. For
                                         // example, 420 gives a minimum of 105 and a thumb of 210.
                                         steps.note(name(across) + " bar setMinimum(" + text(value / 4) + ")");
                                         b->setMinimum(value / 4);
                                         break;
                                     default:
                                         steps.note(name(across) + " bar setThumb(" + text(value / 2) + ")");
                                         b->setThumb(value / 2);
                                         break;
                                     }
                                 }},
                                {"show", 2,
                                 [=](Subject& s, Steps& steps) {
                                     const bool across = steps.chance(50), on = steps.chance(60);
                                     steps.note(name(across) + " bar setVisible(" + (on ? "true" : "false") + ")");
                                     bar(s, across)->setVisible(on);
                                 }},
                                {"enable", 1,
                                 [=](Subject& s, Steps& steps) {
                                     const bool across = steps.chance(50), on = steps.chance(60);
                                     steps.note(name(across) + " bar setEnabled(" + (on ? "true" : "false") + ")");
                                     bar(s, across)->setEnabled(on);
                                 }},
                            });
    check.fresh = [=](Subject& changed) {
        Canvas& old = *changed.widget;
        auto canvas = Canvas::create(shell, style);
        copyControl(old, *canvas);
        for (bool across : {true, false}) {
            ScrollBar* from = across ? old.getHorizontalBar() : old.getVerticalBar();
            ScrollBar* to = across ? canvas->getHorizontalBar() : canvas->getVerticalBar();
            // The thumb is raised to at least 1 in this first setValues. A thumb of 0 takes the
            // sequence below instead.
            to->setValues(from->getSelection(), from->getMinimum(), from->getMaximum(), std::max(1, from->getThumb()),
                          from->getIncrement(), from->getPageIncrement());
            // Example for a thumb of 0 with range 0 to 300 and selection 50: setValues(50, 0, 0,
            // 1, …) collapses the range, setMaximum(300) widens it again while keeping the page,
            // and setSelection(50) restores the position.
            if (from->getThumb() == 0) {
                // No thumb (a page of one position) is no value a bar is
                // given: the system clamps the page to a range of one
                // position (or empties a reversed range), and a wider range
                // set after keeps that page.
                to->setValues(from->getSelection(), from->getMinimum(), from->getMinimum(), 1, from->getIncrement(),
                              from->getPageIncrement());
                to->setMaximum(from->getMaximum());
                // The selection is set again because, while the range was collapsed to one
                // position, it could not hold the old value.
                to->setSelection(from->getSelection());
            }
            // Visibility and enabled state are copied after the values.
            to->setVisible(from->getVisible());
            to->setEnabled(from->getEnabled());
        }
        return std::make_unique<Subject>(display, canvas);
    };
    check.settle = [](Subject& s) { settleWidget(*s.widget, s.display); };
    check.queries = {
        {"sizes",
         [](Subject& s) {
             // The trim for a client area of 100 by 80 shows what the border and the two bars add
             // around it.
             const auto trim = s.widget->computeTrim(0, 0, 100, 80);
             return sizeAnswers(*s.widget) + " trim " + text(trim.x, trim.y, trim.width, trim.height);
         }},
        {"horizontal", [](Subject& s) { return barAnswers(s.widget->getHorizontalBar()); }},
        {"vertical", [](Subject& s) { return barAnswers(s.widget->getVerticalBar()); }},
        {"bar sizes",
         [](Subject& s) {
             const auto h = s.widget->getHorizontalBar()->getSize(), v = s.widget->getVerticalBar()->getSize();
             return text(h.x, h.y) + " " + text(v.x, v.y);
         }},
        {"native horizontal", [](Subject& s) { return nativeBar(s.hwnd(), SB_HORZ); }},
        {"native vertical", [](Subject& s) { return nativeBar(s.hwnd(), SB_VERT); }},
    };
    return check;
}

// ---- Tree columns --------------------------------------------------------

inline Check<WidgetSubject<kit::widgets::Tree>> treeColumnCheck(kit::widgets::Shell* shell,
                                                                std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    using kit::KIT;
    using kit::Ref;
    using namespace kit::widgets;
    using Subject = WidgetSubject<Tree>;
    kit::widgets::Display* display = shell->getDisplay();
    // The style allows several selected rows, full-row selection and both bars, and is shared by
    // make and fresh.
    constexpr int style = KIT::MULTI | KIT::FULL_SELECTION | KIT::V_SCROLL | KIT::H_SCROLL | KIT::BORDER;
    Check<Subject> check;
    check.steps = 14;
    // Column and row counts are read again at each call, since operations add and remove both.
    auto columns = [](Subject& s) { return s.widget->getColumnCount(); };
    auto rows = [](Subject& s) { return s.widget->getItemCount(); };
    check.make = [=] {
        // The start is a 240 by 140 tree with its header shown, two moveable columns 70 wide, and
        // three rows with text in both columns.
        auto tree = Tree::create(shell, style);
        tree->setBounds(0, 0, 240, 140);
        tree->setHeaderVisible(true);
        for (int c = 0; c < 2; ++c) {
            auto column = TreeColumn::create(tree.get(), KIT::NONE);
            column->setText("column " + text(c));
            column->setWidth(70);
            column->setMoveable(true);
        }
        for (int i = 0; i < 3; ++i) {
            auto item = TreeItem::create(tree.get(), KIT::NONE);
            item->setTextAt(0, "row " + text(i));
            item->setTextAt(1, "cell " + text(i));
        }
        return std::make_unique<Subject>(display, tree);
    };
    check.operations = controlOperations<Tree>(fonts);
    check.operations.insert(
        check.operations.end(),
        {
            {"add column", 2,
             [=](Subject& s, Steps& steps) {
                 // Adding stops at five columns, and each new column's width may be 0.
                 if (columns(s) >= 5) return;
                 const int at = steps.below(columns(s) + 1), width = steps.between(0, 160);
                 steps.note("TreeColumn::create(tree, NONE, " + text(at) + ")->setWidth(" + text(width) + ")");
                 auto column = TreeColumn::create(s.widget.get(), KIT::NONE, at);
                 column->setText("added");
                 column->setWidth(width);
                 column->setMoveable(true);
             }},
            {"remove column", 2,
             [=](Subject& s, Steps& steps) {
                 if (columns(s) == 0) return;
                 const int at = steps.below(columns(s));
                 steps.note("getColumn(" + text(at) + ")->dispose()");
                 // Disposing the column is the only way this check removes one.
                 s.widget->getColumn(at)->dispose();
             }},
            {"move columns", 3,
             [=](Subject& s, Steps& steps) {
                 // Swaps two positions of the current display order. For example, 0 1 2 with a = 0
                 // and b = 2 becomes 2 1 0. When a equals b, the unchanged order is still set.
                 std::vector<int> order = s.widget->getColumnOrder();
                 if (order.size() < 2) return;
                 const size_t a = static_cast<size_t>(steps.below(static_cast<int>(order.size())));
                 const size_t b = static_cast<size_t>(steps.below(static_cast<int>(order.size())));
                 std::swap(order[a], order[b]);
                 std::string shown;
                 for (int i : order) shown += text(i) + " ";
                 steps.note("setColumnOrder(" + shown + ")");
                 s.widget->setColumnOrder(order);
             }},
            {"column width", 3,
             [=](Subject& s, Steps& steps) {
                 if (columns(s) == 0) return;
                 const int at = steps.below(columns(s)), width = steps.between(0, 260);
                 steps.note("getColumn(" + text(at) + ")->setWidth(" + text(width) + ")");
                 s.widget->getColumn(at)->setWidth(width);
             }},
            {"pack", 2,
             [=](Subject& s, Steps& steps) {
                 if (columns(s) == 0) return;
                 const int at = steps.below(columns(s));
                 steps.note("getColumn(" + text(at) + ")->pack()");
                 s.widget->getColumn(at)->pack();
             }},
            {"header text", 1,
             [=](Subject& s, Steps& steps) {
                 if (columns(s) == 0) return;
                 const int at = steps.below(columns(s));
                 const std::string t = itemText(steps);
                 steps.note("getColumn(" + text(at) + ")->setText(\"" + t + "\")");
                 s.widget->getColumn(at)->setText(t);
             }},
            {"header shown", 1,
             [](Subject& s, Steps& steps) {
                 const bool on = steps.chance(70);
                 steps.note(std::string("setHeaderVisible(") + (on ? "true" : "false") + ")");
                 s.widget->setHeaderVisible(on);
             }},
            {"add row", 2,
             [=](Subject& s, Steps& steps) {
                 // The column is drawn from at least one, so a tree without columns still writes
                 // into cell 0.
                 const int at = steps.below(rows(s) + 1), column = steps.below(std::max(1, columns(s)));
                 const std::string t = itemText(steps);
                 steps.note("TreeItem::create(tree, NONE, " + text(at) + ")->setTextAt(" + text(column) + ", \"" + t +
                            "\")");
                 TreeItem::create(s.widget.get(), KIT::NONE, at)->setTextAt(column, t);
             }},
            {"cell text", 2,
             [=](Subject& s, Steps& steps) {
                 if (rows(s) == 0) return;
                 const int row = steps.below(rows(s)), column = steps.below(std::max(1, columns(s)));
                 const std::string t = itemText(steps);
                 steps.note("getItem(" + text(row) + ")->setTextAt(" + text(column) + ", \"" + t + "\")");
                 s.widget->getItem(row)->setTextAt(column, t);
             }},
        });
    // Columns are recreated in creation order with the same texts and widths, and then the old
    // display order is applied. Rows are copied with a text for each column, at least one.
    check.fresh = [=](Subject& changed) {
        Tree& old = *changed.widget;
        auto tree = Tree::create(shell, style);
        copyControl(old, *tree);
        tree->setHeaderVisible(old.getHeaderVisible());
        for (const Ref<TreeColumn>& c : old.getColumns()) {
            auto column = TreeColumn::create(tree.get(), KIT::NONE);
            column->setText(c->getText());
            column->setWidth(c->getWidth());
            column->setMoveable(true);
        }
        // A tree without columns has no order to apply, so the call is skipped.
        if (old.getColumnCount() > 0) tree->setColumnOrder(old.getColumnOrder());
        const int cells = std::max(1, old.getColumnCount());
        for (const Ref<TreeItem>& i : old.getItems()) {
            auto item = TreeItem::create(tree.get(), KIT::NONE);
            for (int c = 0; c < cells; ++c) item->setTextAt(c, i->getTextAt(c));
        }
        // The old horizontal position is read from the native window and given to the new tree as
        // a thumb-position scroll message. MAKEWPARAM carries it in the message's 16-bit high
        // word.
        const int across = GetScrollPos(changed.hwnd(), SB_HORZ);
        SendMessageW(reinterpret_cast<HWND>(tree->getHandle()), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, across), 0);
        return std::make_unique<Subject>(display, tree);
    };
    check.settle = [](Subject& s) { settleWidget(*s.widget, s.display); };
    check.queries = {
        {"sizes", [](Subject& s) { return sizeAnswers(*s.widget); }},
        {"item and header height",
         [](Subject& s) { return text(s.widget->getItemHeight(), s.widget->getHeaderHeight()); }},
        {"horizontal bar", [](Subject& s) { return nativeBar(s.hwnd(), SB_HORZ); }},
        {"column order, widths and headers",
         [](Subject& s) {
             std::string all;
             // Walks the columns in display order, writing each one's creation index, width and
             // header text.
             for (int i : s.widget->getColumnOrder())
                 all += text(i) + ":" + text(s.widget->getColumn(i)->getWidth()) + " " +
                        s.widget->getColumn(i)->getText() + "; ";
             return all;
         }},
        {"item bounds",
         [](Subject& s) {
             std::string all;
             // At least one cell per row is read, even when the tree has no columns, matching what
             // fresh copies.
             const int cells = std::max(1, s.widget->getColumnCount());
             for (int row = 0; row < s.widget->getItemCount(); ++row) {
                 // Each row answers with its whole bounds in brackets, followed by the bounds of
                 // each of its cells.
                 const auto whole = s.widget->getItem(row)->getBounds();
                 all += "[" + text(whole.x, whole.y, whole.width, whole.height) + "] ";
                 for (int c = 0; c < cells; ++c) {
                     const auto r = s.widget->getItem(row)->getBoundsAt(c);
                     all += text(r.x, r.y, r.width, r.height) + "; ";
                 }
             }
             return all;
         }},
    };
    return check;
}

}  // namespace result
