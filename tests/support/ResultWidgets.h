// The list's, table's and tree's sequences for the result check
// (support/ResultSequences.h): items added, removed, renamed (wider and
// narrower), checked and expanded, columns added, moved and sized,
// selections, scrolls, resizes and fonts; then sizes, scroll ranges and
// positions, the widest extent, item bounds and the selection answer as a
// widget made with its final content.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "support/ResultSequences.h"

namespace result {

template <class W>
struct WidgetSubject {
    // Disposes the widget when the subject is destroyed, unless it is already disposed; copying is
    // deleted, so no second subject can dispose the same widget again.
    WidgetSubject(kit::widgets::Display* display, kit::Ref<W> w) : display(display), widget(std::move(w)) {}
    ~WidgetSubject() {
        if (widget && !widget->isDisposed()) widget->dispose();
    }
    WidgetSubject(const WidgetSubject&) = delete;
    WidgetSubject& operator=(const WidgetSubject&) = delete;
    // Display whose event queue handleWidgetEvents drains for this widget.
    kit::widgets::Display* display;
    kit::Ref<W> widget;
    // Native window handle of the widget, for the Win32 scroll queries and messages below; it
    // needs a widget that is set.
    HWND hwnd() const { return reinterpret_cast<HWND>(widget->getHandle()); }
};

// Dispatches queued events until readAndDispatch returns false, stopping after 1000 so a stream of
// events that keeps coming back cannot hold the check forever.
inline void handleWidgetEvents(kit::widgets::Display* display) {
    for (int i = 0; i < 1000 && display->readAndDispatch(); ++i) {
    }
}

// Events handled and the widget painted on top (the changed and the fresh
// widget overlap): native lists measure some items (a tree's texts asked for
// by callback) only as they paint them.
template <class W>
void settleWidget(W& w, kit::widgets::Display* display) {
    // Events already queued are handled first, so the paint below sees the widget's latest state.
    handleWidgetEvents(display);
    // Passing null to moveAbove raises the widget above its siblings, so the paint that follows is
    // its own and not the overlapping one's.
    w.moveAbove(nullptr);
    // redraw marks the whole widget for painting and update paints it at once; the second round of
    // events then handles what painting asked for.
    w.redraw();
    w.update();
    handleWidgetEvents(display);
}

// Item texts of several widths, so the widest one changes as items change.
inline std::string itemText(Steps& steps) {
    // Built once; the widths run from the empty text through one letter to a 40-character text and
    // a 97-character one, so a rename can make an item the widest or stop it being the widest.
    static const std::vector<std::string> texts = {
        "a", "item", "a longer item", std::string(40, 'w'), std::string(90, 'W') + " widest", ""};
    return steps.pick(texts);
}

// A native scroll bar of the widget's window: range, page and position.
inline std::string nativeBar(HWND hwnd, int bar) {
    // SIF_ALL asks for range, page and position together.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // No scroll information at all answers "none", information with the bar's style bit off
    // answers "hidden", so the two cases compare as different.
    if (!GetScrollInfo(hwnd, bar, &info)) return "none";
    // SB_HORZ is checked against WS_HSCROLL, any other bar against WS_VSCROLL.
    const bool shown = (GetWindowLongW(hwnd, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    if (!shown) return "hidden";
    return text(info.nMin, info.nMax) + " page " + text(static_cast<int>(info.nPage)) + " at " + text(info.nPos);
}

template <class W>
std::string sizeAnswers(W& w) {
    // The answer puts preferred size and client area together, so a changed and a fresh widget
    // differ here if either one differs.
    const auto p = w.computeSize(kit::KIT::DEFAULT, kit::KIT::DEFAULT, true);
    const auto c = w.getClientArea();
    return "preferred " + text(p.x, p.y) + " client " + text(c.width, c.height);
}

// Operations every control shares: a resize and a font.
template <class W>
std::vector<Operation<WidgetSubject<W>>> controlOperations(std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    return {
        {"resize", 2,
         [](WidgetSubject<W>& s, Steps& steps) {
             // A size is chosen each time within those bounds, so a resize can make the widget
             // smaller than its content or larger.
             const int width = steps.between(40, 380), height = steps.between(30, 260);
             steps.note("setBounds(0, 0, " + text(width, height) + ")");
             s.widget->setBounds(0, 0, width, height);
         }},
        {"font", 1,
         [fonts](WidgetSubject<W>& s, Steps& steps) {
             // One choice past the last font is allowed and sets no font: with two fonts, a pick
             // of 2 passes nullptr and returns the control to its default.
             const size_t which = static_cast<size_t>(steps.below(static_cast<int>(fonts.size()) + 1));
             steps.note("setFont(font " + text(static_cast<int>(which)) + ")");
             s.widget->setFont(which < fonts.size() ? fonts[which].get() : nullptr);
         }},
        {"events", 1,
         [](WidgetSubject<W>& s, Steps& steps) {
             // Lets queued events run in the middle of a sequence instead of only at settle time.
             steps.note("(events handled)");
             handleWidgetEvents(s.display);
         }},
    };
}

template <class W>
void copyControl(W& from, W& to) {
    // Bounds are read before anything is set on the copy; the bounds are set last, after the font.
    const auto b = from.getBounds();
    // Only a font of its own: a control told its default font by name is
    // not one left with its default (a table's header keeps its own then).
    if (!from.getFont()->opEquals(to.getFont().get())) to.setFont(from.getFont().get());
    to.setBounds(b.x, b.y, b.width, b.height);
}

// ---- List ----------------------------------------------------------------

inline Check<WidgetSubject<kit::widgets::List>> listCheck(kit::widgets::Shell* shell,
                                                          std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    using kit::KIT;
    using kit::widgets::List;
    using Subject = WidgetSubject<List>;
    // The shell's display is captured by make and fresh and stored in every subject.
    kit::widgets::Display* display = shell->getDisplay();
    // MULTI lets the selection hold several items; both scroll bars are asked for so either one
    // can appear.
    constexpr int style = KIT::MULTI | KIT::V_SCROLL | KIT::H_SCROLL | KIT::BORDER;
    Check<Subject> check;
    check.steps = 16;
    // Every sequence starts from this list: 160 by 120 with three short items.
    check.make = [=] {
        auto list = List::create(shell, style);
        list->setBounds(0, 0, 160, 120);
        for (const char* t : {"one", "two", "three"}) list->add(t);
        return std::make_unique<Subject>(display, list);
    };
    check.operations = controlOperations<List>(fonts);
    // Reads the live item count at each call, so each operation's bounds follow the adds and
    // removes made before it.
    auto count = [](Subject& s) { return s.widget->getItemCount(); };
    check.operations.insert(check.operations.end(),
                            {
                                {"add", 4,
                                 [=](Subject& s, Steps& steps) {
                                     const std::string t = itemText(steps);
                                     // The count plus one is passed so the position after the last
                                     // item is among the choices.
                                     const int at = steps.below(count(s) + 1);
                                     steps.note("addAt(\"" + t + "\", " + text(at) + ")");
                                     s.widget->addAt(t, at);
                                 }},
                                {"remove", 3,
                                 [=](Subject& s, Steps& steps) {
                                     // removeRange needs at least one item, so an empty list is
                                     // left as it is.
                                     if (count(s) == 0) return;
                                     const int from = steps.below(count(s));
                                     // The end is clamped to the last index: with 5 items, from 3
                                     // and a step of 2, the range 3 to 5 becomes 3 to 4.
                                     const int to = std::min(count(s) - 1, from + steps.below(3));
                                     steps.note("removeRange(" + text(from, to) + ")");
                                     s.widget->removeRange(from, to);
                                 }},
                                {"rename", 3,
                                 [=](Subject& s, Steps& steps) {
                                     if (count(s) == 0) return;
                                     const int at = steps.below(count(s));
                                     const std::string t = itemText(steps);
                                     steps.note("setItem(" + text(at) + ", \"" + t + "\")");
                                     s.widget->setItem(at, t);
                                 }},
                                {"select", 2,
                                 [=](Subject& s, Steps& steps) {
                                     // The start may equal the count and the end lies a small step
                                     // past the start, so ranges that run past the items are tried
                                     // as well.
                                     const int from = steps.below(count(s) + 1), to = from + steps.below(3);
                                     steps.note("setSelectionRange(" + text(from, to) + ")");
                                     s.widget->setSelectionRange(from, to);
                                 }},
                                {"scroll", 2,
                                 [=](Subject& s, Steps& steps) {
                                     // The top index may equal the item count, one past the last
                                     // item.
                                     const int top = steps.below(count(s) + 1);
                                     steps.note("setTopIndex(" + text(top) + ")");
                                     s.widget->setTopIndex(top);
                                 }},
                                {"scroll across", 1,
                                 [](Subject& s, Steps& steps) {
                                     const int pos = steps.below(600);
                                     steps.note("WM_HSCROLL to " + text(pos));
                                     // Sent to the native window, so the list's own horizontal
                                     // scrolling moves it, with a position that may lie beyond the
                                     // range.
                                     SendMessageW(s.hwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
                                 }},
                                {"set items", 1,
                                 [](Subject& s, Steps& steps) {
                                     std::vector<std::string> all;
                                     // From none to a few texts; no texts empties the list.
                                     for (int i = steps.below(4); i > 0; --i) all.push_back(itemText(steps));
                                     steps.note("setItems(" + text(static_cast<int>(all.size())) + " items)");
                                     s.widget->setItems(all);
                                 }},
                            });
    // Builds a new list with the changed list's final content: font and bounds, then items, then
    // selection and top index, which both refer to items, then the horizontal position.
    check.fresh = [=](Subject& changed) {
        List& old = *changed.widget;
        auto list = List::create(shell, style);
        copyControl(old, *list);
        list->setItems(old.getItems());
        list->setSelectionIndices(old.getSelectionIndices());
        list->setTopIndex(old.getTopIndex());
        // The horizontal position is read from the changed list's native bar and sent to the new
        // list with the same message the scroll operation uses.
        const int across = GetScrollPos(changed.hwnd(), SB_HORZ);
        SendMessageW(reinterpret_cast<HWND>(list->getHandle()), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, across), 0);
        return std::make_unique<Subject>(display, list);
    };
    // Both widgets are settled the same way before any query runs.
    check.settle = [](Subject& s) { settleWidget(*s.widget, s.display); };
    check.queries = {
        {"sizes", [](Subject& s) { return sizeAnswers(*s.widget); }},
        {"item height", [](Subject& s) { return text(s.widget->getItemHeight()); }},
        // An emptied list has no extent, one given no items the margin:
        // either shows no bar, which the next query compares.
        {"widest extent",
         [](Subject& s) {
             if (s.widget->getItemCount() == 0) return std::string("empty");
             // The extent the native list box scrolls across, as the list box reports it.
             return text(static_cast<int>(SendMessageW(s.hwnd(), LB_GETHORIZONTALEXTENT, 0, 0)));
         }},
        {"horizontal bar", [](Subject& s) { return nativeBar(s.hwnd(), SB_HORZ); }},
        {"vertical bar", [](Subject& s) { return nativeBar(s.hwnd(), SB_VERT); }},
        {"top index", [](Subject& s) { return text(s.widget->getTopIndex()); }},
        {"selection",
         [](Subject& s) {
             std::string all;
             // Selected indices joined with spaces; nothing selected answers the empty string.
             for (int i : s.widget->getSelectionIndices()) all += text(i) + " ";
             return all;
         }},
    };
    return check;
}

// ---- Table ---------------------------------------------------------------

inline Check<WidgetSubject<kit::widgets::Table>> tableCheck(kit::widgets::Shell* shell,
                                                            std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    using kit::KIT;
    using kit::Ref;
    using namespace kit::widgets;
    using Subject = WidgetSubject<Table>;
    kit::widgets::Display* display = shell->getDisplay();
    // CHECK gives each row a check box, and FULL_SELECTION selects across the whole row.
    constexpr int style = KIT::MULTI | KIT::CHECK | KIT::FULL_SELECTION | KIT::V_SCROLL | KIT::H_SCROLL | KIT::BORDER;
    Check<Subject> check;
    check.steps = 16;
    // Every sequence starts from this table: 240 by 140, header shown, two moveable columns 70
    // wide and four rows.
    check.make = [=] {
        auto table = Table::create(shell, style);
        table->setBounds(0, 0, 240, 140);
        table->setHeaderVisible(true);
        for (int c = 0; c < 2; ++c) {
            auto column = TableColumn::create(table.get(), KIT::NONE);
            column->setText("column " + text(c));
            column->setWidth(70);
            column->setMoveable(true);
        }
        // setText fills the row's first column.
        for (int i = 0; i < 4; ++i) TableItem::create(table.get(), KIT::NONE)->setText("row " + text(i));
        return std::make_unique<Subject>(display, table);
    };
    check.operations = controlOperations<Table>(fonts);
    auto rows = [](Subject& s) { return s.widget->getItemCount(); };
    auto columns = [](Subject& s) { return s.widget->getColumnCount(); };
    check.operations.insert(
        check.operations.end(),
        {
            {"add row", 4,
             [=](Subject& s, Steps& steps) {
                 const int at = steps.below(rows(s) + 1);
                 const std::string t = itemText(steps);
                 steps.note("TableItem::create(table, NONE, " + text(at) + ")->setText(\"" + t + "\")");
                 TableItem::create(s.widget.get(), KIT::NONE, at)->setText(t);
             }},
            {"remove rows", 3,
             [=](Subject& s, Steps& steps) {
                 if (rows(s) == 0) return;
                 const int from = steps.below(rows(s));
                 // Same clamp as the list: the end never passes the last row.
                 const int to = std::min(rows(s) - 1, from + steps.below(3));
                 steps.note("removeRange(" + text(from, to) + ")");
                 s.widget->removeRange(from, to);
             }},
            {"cell text", 3,
             [=](Subject& s, Steps& steps) {
                 if (rows(s) == 0) return;
                 // The column is chosen from at least one, so with no columns column 0, the only
                 // text such a table shows, is still picked.
                 const int row = steps.below(rows(s)), column = steps.below(std::max(1, columns(s)));
                 const std::string t = itemText(steps);
                 steps.note("getItem(" + text(row) + ")->setTextAt(" + text(column) + ", \"" + t + "\")");
                 s.widget->getItem(row)->setTextAt(column, t);
             }},
            {"check", 2,
             [=](Subject& s, Steps& steps) {
                 if (rows(s) == 0) return;
                 const int row = steps.below(rows(s));
                 const bool on = steps.chance(50);
                 steps.note("getItem(" + text(row) + ")->setChecked(" + (on ? "true" : "false") + ")");
                 s.widget->getItem(row)->setChecked(on);
             }},
            {"add column", 1,
             [=](Subject& s, Steps& steps) {
                 // No more columns are added once there are five.
                 if (columns(s) >= 5) return;
                 // A width of 0 is allowed, giving a column with no width.
                 const int at = steps.below(columns(s) + 1), width = steps.between(0, 160);
                 steps.note("TableColumn::create(table, NONE, " + text(at) + ")->setWidth(" + text(width) + ")");
                 auto column = TableColumn::create(s.widget.get(), KIT::NONE, at);
                 column->setText("added");
                 column->setWidth(width);
                 column->setMoveable(true);
             }},
            {"remove column", 1,
             [=](Subject& s, Steps& steps) {
                 // A column is disposed only while two or more remain, so this operation never
                 // removes the last one.
                 if (columns(s) <= 1) return;
                 const int at = steps.below(columns(s));
                 steps.note("getColumn(" + text(at) + ")->dispose()");
                 s.widget->getColumn(at)->dispose();
             }},
            {"move columns", 2,
             [=](Subject& s, Steps& steps) {
                 // The order gives column indices in display order; two positions are swapped, and
                 // when a equals b the order stays the same.
                 std::vector<int> order = s.widget->getColumnOrder();
                 if (order.size() < 2) return;
                 const size_t a = static_cast<size_t>(steps.below(static_cast<int>(order.size())));
                 const size_t b = static_cast<size_t>(steps.below(static_cast<int>(order.size())));
                 std::swap(order[a], order[b]);
                 std::string shown;
                 for (int i : order) shown += text(i) + " ";
                 steps.note("setColumnOrder(" + shown + ")");
                 // The new order is set even when it equals the old one.
                 s.widget->setColumnOrder(order);
             }},
            {"column width", 2,
             [=](Subject& s, Steps& steps) {
                 if (columns(s) == 0) return;
                 const int at = steps.below(columns(s)), width = steps.between(0, 260);
                 steps.note("getColumn(" + text(at) + ")->setWidth(" + text(width) + ")");
                 s.widget->getColumn(at)->setWidth(width);
             }},
            {"select", 2,
             [=](Subject& s, Steps& steps) {
                 const int from = steps.below(rows(s) + 1), to = from + steps.below(3);
                 steps.note("setSelectionRange(" + text(from, to) + ")");
                 s.widget->setSelectionRange(from, to);
             }},
            {"scroll", 2,
             [=](Subject& s, Steps& steps) {
                 const int top = steps.below(rows(s) + 1);
                 steps.note("setTopIndex(" + text(top) + ")");
                 s.widget->setTopIndex(top);
             }},
            {"show column", 1,
             [=](Subject& s, Steps& steps) {
                 if (columns(s) == 0) return;
                 const int at = steps.below(columns(s));
                 steps.note("showColumn(getColumn(" + text(at) + "))");
                 // showColumn scrolls the table across so the chosen column is in view.
                 s.widget->showColumn(s.widget->getColumn(at).get());
             }},
        });
    // Columns are made first in creation order with their text and width, then put in display
    // order, then rows filled for every column and check, then selection, top row and horizontal
    // position.
    check.fresh = [=](Subject& changed) {
        Table& old = *changed.widget;
        auto table = Table::create(shell, style);
        copyControl(old, *table);
        table->setHeaderVisible(old.getHeaderVisible());
        for (const Ref<TableColumn>& c : old.getColumns()) {
            auto column = TableColumn::create(table.get(), KIT::NONE);
            column->setText(c->getText());
            column->setWidth(c->getWidth());
            column->setMoveable(true);
        }
        // setColumnOrder is called only when there are columns to order.
        if (old.getColumnCount() > 0) table->setColumnOrder(old.getColumnOrder());
        // At least one text per row is copied, matching the cell text operation.
        const int columnTexts = std::max(1, old.getColumnCount());
        for (const Ref<TableItem>& i : old.getItems()) {
            auto item = TableItem::create(table.get(), KIT::NONE);
            for (int c = 0; c < columnTexts; ++c) item->setTextAt(c, i->getTextAt(c));
            item->setChecked(i->getChecked());
        }
        table->setSelectionIndices(old.getSelectionIndices());
        table->setTopIndex(old.getTopIndex());
        // A list view scrolls across by its own message only.
        const HWND fresh = reinterpret_cast<HWND>(table->getHandle());
        // LVM_SCROLL takes a distance, not a position: changed at 120 and fresh at 0 scrolls the
        // fresh table 120 across.
        SendMessageW(fresh, LVM_SCROLL, GetScrollPos(changed.hwnd(), SB_HORZ) - GetScrollPos(fresh, SB_HORZ), 0);
        return std::make_unique<Subject>(display, table);
    };
    check.settle = [](Subject& s) { settleWidget(*s.widget, s.display); };
    check.queries = {
        {"sizes", [](Subject& s) { return sizeAnswers(*s.widget); }},
        {"item and header height",
         [](Subject& s) { return text(s.widget->getItemHeight(), s.widget->getHeaderHeight()); }},
        {"horizontal bar", [](Subject& s) { return nativeBar(s.hwnd(), SB_HORZ); }},
        {"vertical bar", [](Subject& s) { return nativeBar(s.hwnd(), SB_VERT); }},
        {"top index", [](Subject& s) { return text(s.widget->getTopIndex()); }},
        {"column order and widths",
         [](Subject& s) {
             std::string all;
             // Each column in display order gives its index and its width joined by a colon.
             for (int i : s.widget->getColumnOrder())
                 all += text(i) + ":" + text(s.widget->getColumn(i)->getWidth()) + " ";
             return all;
         }},
        {"item bounds",
         [](Subject& s) {
             std::string all;
             // Bounds of every cell, row by row; a table without columns gives one bounds per row.
             const int columnCount = std::max(1, s.widget->getColumnCount());
             for (int row = 0; row < s.widget->getItemCount(); ++row)
                 for (int c = 0; c < columnCount; ++c) {
                     const auto r = s.widget->getItem(row)->getBoundsAt(c);
                     all += text(r.x, r.y, r.width, r.height) + "; ";
                 }
             return all;
         }},
        {"checked and selected",
         [](Subject& s) {
             std::string all;
             for (int row = 0; row < s.widget->getItemCount(); ++row)
                 all += std::string(s.widget->getItem(row)->getChecked() ? "x" : "-") +
                        (s.widget->isSelected(row) ? "s" : "") + " ";
             return all;
         }},
    };
    return check;
}

// ---- Tree ----------------------------------------------------------------

inline Check<WidgetSubject<kit::widgets::Tree>> treeCheck(kit::widgets::Shell* shell,
                                                          std::vector<kit::Ref<kit::graphics::Font>> fonts) {
    using kit::KIT;
    using kit::Ref;
    using namespace kit::widgets;
    using Subject = WidgetSubject<Tree>;
    kit::widgets::Display* display = shell->getDisplay();
    // Like the table but without FULL_SELECTION; CHECK gives each item a check box.
    constexpr int style = KIT::MULTI | KIT::CHECK | KIT::V_SCROLL | KIT::H_SCROLL | KIT::BORDER;
    // Every item, depth first (the order the tree shows them when expanded).
    struct Walk {
        // Appends each item before its children, recursing through every level.
        static void all(const std::vector<Ref<TreeItem>>& items, std::vector<Ref<TreeItem>>& out) {
            for (const Ref<TreeItem>& i : items) {
                out.push_back(i);
                all(i->getItems(), out);
            }
        }
        // Makes each item under the given parent, or at the tree's top when parent is null, with
        // text and check, then its children beneath it.
        static void copy(const std::vector<Ref<TreeItem>>& from, Tree* tree, TreeItem* parent) {
            for (const Ref<TreeItem>& i : from) {
                Ref<TreeItem> item = parent ? TreeItem::create(parent, KIT::NONE) : TreeItem::create(tree, KIT::NONE);
                item->setText(i->getText());
                item->setChecked(i->getChecked());
                copy(i->getItems(), tree, item.get());
            }
        }
        // Walks both trees in step, pairing items by position and stopping at the shorter list; it
        // runs as a separate pass after copy so every item already has its children when it is
        // expanded.
        static void expand(const std::vector<Ref<TreeItem>>& from, const std::vector<Ref<TreeItem>>& to) {
            for (size_t k = 0; k < from.size() && k < to.size(); ++k) {
                to[k]->setExpanded(from[k]->getExpanded());
                expand(from[k]->getItems(), to[k]->getItems());
            }
        }
    };
    // Every item of the tree in one flat list, so an operation can pick any item by a single index
    // and fresh can pair old and new items by position.
    auto everything = [](Tree& t) {
        std::vector<Ref<TreeItem>> out;
        Walk::all(t.getItems(), out);
        return out;
    };
    Check<Subject> check;
    check.steps = 16;
    // Every sequence starts from this tree: 200 by 140, three collapsed nodes with two leaves
    // each.
    check.make = [=] {
        auto tree = Tree::create(shell, style);
        tree->setBounds(0, 0, 200, 140);
        for (int i = 0; i < 3; ++i) {
            Ref<TreeItem> item = TreeItem::create(tree.get(), KIT::NONE);
            item->setText("node " + text(i));
            for (int j = 0; j < 2; ++j) TreeItem::create(item.get(), KIT::NONE)->setText("leaf " + text(j));
        }
        return std::make_unique<Subject>(display, tree);
    };
    check.operations = controlOperations<Tree>(fonts);
    check.operations.insert(
        check.operations.end(),
        {
            {"add", 4,
             [=](Subject& s, Steps& steps) {
                 const auto all = everything(*s.widget);
                 const std::string t = itemText(steps);
                 // An empty tree always gets a top-level item; otherwise one add in about three
                 // goes to the top level.
                 if (all.empty() || steps.chance(30)) {
                     const int at = steps.below(s.widget->getItemCount() + 1);
                     steps.note("TreeItem::create(tree, NONE, " + text(at) + ")->setText(\"" + t + "\")");
                     TreeItem::create(s.widget.get(), KIT::NONE, at)->setText(t);
                     return;
                 }
                 const int parent = steps.below(static_cast<int>(all.size()));
                 // The parent is picked from the flat list: in the starting tree, index 1 is node
                 // 0's first leaf, so a child can go at any depth.
                 TreeItem* p = all[static_cast<size_t>(parent)].get();
                 const int at = steps.below(p->getItemCount() + 1);
                 steps.note("TreeItem::create(item " + text(parent) + ", NONE, " + text(at) + ")->setText(\"" + t +
                            "\")");
                 TreeItem::create(p, KIT::NONE, at)->setText(t);
             }},
            {"remove", 3,
             [=](Subject& s, Steps& steps) {
                 const auto all = everything(*s.widget);
                 if (all.empty()) return;
                 // Any item at any depth may be disposed, top-level nodes together with whatever
                 // lies beneath them.
                 const int at = steps.below(static_cast<int>(all.size()));
                 steps.note("item " + text(at) + " dispose()");
                 all[static_cast<size_t>(at)]->dispose();
             }},
            {"rename", 2,
             [=](Subject& s, Steps& steps) {
                 const auto all = everything(*s.widget);
                 if (all.empty()) return;
                 const int at = steps.below(static_cast<int>(all.size()));
                 const std::string t = itemText(steps);
                 steps.note("item " + text(at) + " setText(\"" + t + "\")");
                 all[static_cast<size_t>(at)]->setText(t);
             }},
            {"expand", 4,
             [=](Subject& s, Steps& steps) {
                 const auto all = everything(*s.widget);
                 if (all.empty()) return;
                 const int at = steps.below(static_cast<int>(all.size()));
                 // Expands with a chance of 70 in 100, so expanding happens more often than
                 // collapsing.
                 const bool on = steps.chance(70);
                 steps.note("item " + text(at) + " setExpanded(" + (on ? "true" : "false") + ")");
                 all[static_cast<size_t>(at)]->setExpanded(on);
             }},
            {"check", 1,
             [=](Subject& s, Steps& steps) {
                 const auto all = everything(*s.widget);
                 if (all.empty()) return;
                 const int at = steps.below(static_cast<int>(all.size()));
                 steps.note("item " + text(at) + " setChecked(true)");
                 // Only ever checks an item; this operation never unchecks.
                 all[static_cast<size_t>(at)]->setChecked(true);
             }},
            {"select", 2,
             [=](Subject& s, Steps& steps) {
                 const auto all = everything(*s.widget);
                 if (all.empty()) return;
                 const int at = steps.below(static_cast<int>(all.size()));
                 steps.note("setSelection(item " + text(at) + ")");
                 // Picks any item at any depth, including one inside a collapsed node.
                 s.widget->setSelection(all[static_cast<size_t>(at)].get());
             }},
            {"remove all", 1,
             [](Subject& s, Steps& steps) {
                 steps.note("removeAll()");
                 // Empties the tree; afterwards every operation but add returns early until an
                 // item exists again.
                 s.widget->removeAll();
             }},
        });
    check.fresh = [=](Subject& changed) {
        Tree& old = *changed.widget;
        auto tree = Tree::create(shell, style);
        copyControl(old, *tree);
        // The item structure is copied first, then expansion in a second pass, as Walk::copy and
        // Walk::expand require.
        Walk::copy(old.getItems(), tree.get(), nullptr);
        Walk::expand(old.getItems(), tree->getItems());
        const auto from = everything(old), to = everything(*tree);
        const auto selected = old.getSelection();
        // An old item is matched to a new one by its position in the flat lists and by the pointer
        // it holds; select adds each match to the selection.
        for (size_t k = 0; k < from.size() && k < to.size(); ++k)
            for (const Ref<TreeItem>& i : selected)
                if (i.get() == from[k].get()) tree->select(to[k].get());
        // The top item is mapped to the new tree by the same position match.
        if (Ref<TreeItem> top = old.getTopItem())
            for (size_t k = 0; k < from.size() && k < to.size(); ++k)
                if (from[k].get() == top.get()) tree->setTopItem(to[k].get());
        // The horizontal position is read from the changed tree's native bar and sent to the fresh
        // tree by message.
        const int across = GetScrollPos(changed.hwnd(), SB_HORZ);
        SendMessageW(reinterpret_cast<HWND>(tree->getHandle()), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, across), 0);
        return std::make_unique<Subject>(display, tree);
    };
    check.settle = [](Subject& s) { settleWidget(*s.widget, s.display); };
    // Held: Wine's tree view decides its vertical bar from the bars it shows
    // already, so rows that just fit above a horizontal bar keep a vertical
    // bar with nothing to scroll when the tree reached them with one shown,
    // and none when it reached them without. Such a bar answers as none, and
    // the width it takes is given back to the client area and the
    // horizontal bar's page.
    auto idleBarWidth = [](Subject& s) {
        // Gives the vertical bar's width when the bar is shown but its page covers the whole
        // range: range 0 to 9 with page 10 has nothing to scroll; otherwise 0.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        const bool shown = (GetWindowLongW(s.hwnd(), GWL_STYLE) & WS_VSCROLL) != 0;
        // No bar, or no scroll information, counts as no idle bar.
        if (!shown || !GetScrollInfo(s.hwnd(), SB_VERT, &info)) return 0;
        return static_cast<int>(info.nPage) > info.nMax - info.nMin ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    };
    check.queries = {
        {"sizes",
         [=](Subject& s) {
             const auto p = s.widget->computeSize(kit::KIT::DEFAULT, kit::KIT::DEFAULT, true);
             const auto c = s.widget->getClientArea();
             // The client width is counted as if an idle vertical bar were absent, so a tree with
             // one and a tree without answer the same.
             return "preferred " + text(p.x, p.y) + " client " + text(c.width + idleBarWidth(s), c.height);
         }},
        {"item height", [](Subject& s) { return text(s.widget->getItemHeight()); }},
        {"horizontal bar",
         [=](Subject& s) {
             SCROLLINFO info{};
             info.cbSize = sizeof info;
             info.fMask = SIF_ALL;
             const bool shown = (GetWindowLongW(s.hwnd(), GWL_STYLE) & WS_HSCROLL) != 0;
             // A hidden horizontal bar, or one without information, answers the way nativeBar
             // does.
             if (!shown || !GetScrollInfo(s.hwnd(), SB_HORZ, &info)) return nativeBar(s.hwnd(), SB_HORZ);
             // The horizontal page is widened by an idle vertical bar's width, as the client width
             // above is.
             return text(info.nMin, info.nMax) + " page " + text(static_cast<int>(info.nPage) + idleBarWidth(s)) +
                    " at " + text(info.nPos);
         }},
        {"vertical bar",
         [=](Subject& s) { return idleBarWidth(s) ? std::string("hidden") : nativeBar(s.hwnd(), SB_VERT); }},
        {"top item",
         [](Subject& s) {
             const Ref<TreeItem> top = s.widget->getTopItem();
             // The top item's text, or "none" when the tree has no top item.
             return top ? top->getText() : std::string("none");
         }},
        {"item bounds and states",
         [=](Subject& s) {
             std::string all;
             for (const Ref<TreeItem>& i : everything(*s.widget)) {
                 // Each item in flat order gives its bounds, with + when expanded and x when
                 // checked.
                 const auto r = i->getBounds();
                 all += text(r.x, r.y, r.width, r.height) + (i->getExpanded() ? "+" : "") +
                        (i->getChecked() ? "x" : "") + "; ";
             }
             return all;
         }},
        {"selection",
         [](Subject& s) {
             std::string all;
             // Selected items by text; several items may share a text, and nothing selected
             // answers the empty string.
             for (const Ref<TreeItem>& i : s.widget->getSelection()) all += i->getText() + "; ";
             return all;
         }},
    };
    return check;
}

}  // namespace result
