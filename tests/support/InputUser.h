// Input as a user makes it: each row makes a widget with content, finds
// where a user would press (a check box, a header, an expander, a tool item,
// a link) or which keys they would type (with modifiers, the wheel), makes
// that input through the system's input queue with the real pointer, and
// checks the events the widget sent and the state it is left in.
//
// Mouse presses queue their button-up before anything is handled (Wine's
// list view spins after a button-down until a button message is queued), and
// two presses of one row are a double click's time apart.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"

namespace input {

using kit::EventType;
using kit::KIT;
using kit::Ref;
using kit::widgets::Control;
using kit::widgets::Display;
using kit::widgets::Event;
using kit::widgets::Widget;

// One event as received: enough to check what a row expects.
struct Told {
    EventType type;
    // Kept as a plain pointer and only compared with the control's own widgets in a row's check,
    // which `run` calls before it disposes the shell.
    Widget* widget;
    Widget* item;
    int detail;
    int keyCode;
    int stateMask;
    // Carries what the event reports as its text; the link row expects the href of the clicked
    // link here, "first".
    std::string text;
};

// Added by `run` as a listener on the control and on each widget a row's `also` names, once for
// each listened type, so one log sees all of a row's events in the order they were handled.
class Log : public kit::Object, public kit::widgets::Listener {
public:
    void handleEvent(Event* e) override {
        told.push_back({e->type, e->widget.get(), e->item.get(), e->detail, e->keyCode, e->stateMask, e->text});
    }
    // A detail of -1 counts every event of the type: count(Selection) counts all selections,
    // count(Selection, CHECK) only those with detail CHECK.
    int count(EventType type, int detail = -1) const {
        int n = 0;
        for (const Told& t : told) n += t.type == type && (detail == -1 || t.detail == detail);
        return n;
    }
    // Null when no event of the type came; each check tests the answer before reading through it.
    const Told* first(EventType type) const {
        for (const Told& t : told)
            if (t.type == type) return &t;
        return nullptr;
    }
    std::vector<Told> told;
};

// Pumps a fixed 20 rounds with 5 ms sleeps in between, not until the queue is empty, so queued
// input and the messages it sets off get at least about 100 ms to arrive and be handled.
inline void handle(Display* display) {
    for (int round = 0; round < 20; ++round) {
        kit::widgets::test::pump(display);
        Sleep(5);
    }
}

// A left click with the real pointer at a client point of `control`.
[[nodiscard]] inline bool click(Control* control, POINT at, int clicks = 1) {
    Display* display = control->getDisplay();
    Sleep(GetDoubleClickTime() + 50);  // apart from any earlier press
    POINT screen = at;
    ClientToScreen(reinterpret_cast<HWND>(control->getHandle()), &screen);
    if (!kit::widgets::test::pointerTo(screen)) return false;
    // With `clicks` 2, two down/up pairs are queued back to back at one point, well within the
    // double-click time, which the double-clicked divider rows rely on.
    for (int i = 0; i < clicks; ++i) {
        Event e;
        e.type = KIT::MouseDown;
        e.button = 1;
        if (!display->postInputEvent(&e)) return false;
        // The same event is posted again with only its type changed, so the release keeps button
        // 1.
        e.type = KIT::MouseUp;
        if (!display->postInputEvent(&e)) return false;
    }
    // Handled once, after every press and release of the click is queued.
    handle(display);
    return true;
}

// Keys pressed in order and let go in reverse: modifiers by key code
// (KIT::CTRL, SHIFT, ALT), characters by character.
struct Key {
    int keyCode = 0;
    char character = 0;
};
// For {SHIFT, END} it posts Shift down, End down, End up, Shift up, so End is pressed while Shift
// is held; it answers false at the first event that cannot be posted and posts none after it.
[[nodiscard]] inline bool keys(Display* display, const std::vector<Key>& pressed) {
    auto post = [&](EventType type, const Key& k) {
        Event e;
        e.type = type;
        e.keyCode = k.keyCode;
        e.character = k.character;
        return display->postInputEvent(&e);
    };
    for (const Key& k : pressed)
        if (!post(KIT::KeyDown, k)) return false;
    for (auto k = pressed.rbegin(); k != pressed.rend(); ++k)
        if (!post(KIT::KeyUp, *k)) return false;
    handle(display);
    return true;
}

// `notches` of the wheel (negative: towards the user) at a client point.
[[nodiscard]] inline bool wheel(Control* control, POINT at, int notches) {
    POINT screen = at;
    ClientToScreen(reinterpret_cast<HWND>(control->getHandle()), &screen);
    if (!kit::widgets::test::pointerTo(screen)) return false;
    Event e;
    e.type = KIT::MouseWheel;
    e.detail = KIT::SCROLL_LINE;
    e.count = notches;
    if (!control->getDisplay()->postInputEvent(&e)) return false;
    handle(control->getDisplay());
    return true;
}

// One input: the widget it is made on, the events listened for, the input
// made (false: it could not be made), and what it must have done ("" when
// it did: else what went wrong).
struct Row {
    const char* name;
    std::function<Ref<Control>(kit::widgets::Shell*)> make;
    // Each type is listened for on the control and, when `also` is set, on each widget it names.
    std::vector<EventType> listen;  // on the control and on what `also` names
    std::function<std::vector<Widget*>(Control*)> also;
    // When this answers false, `run` reports that the input could not be made and does not call
    // `check`.
    std::function<bool(Control*)> act;
    std::function<std::string(Control*, const Log&)> check;
};

// The client point in row `row` of a list view whose hit test answers
// `flags`, scanning across; nothing when there is none.
inline std::optional<POINT> listViewPoint(HWND list, int row, UINT flags) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    // A row the list view cannot give bounds for answers nothing.
    if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r))) return {};
    for (int x = r.left; x < r.right; ++x) {
        LVHITTESTINFO hit{};
        hit.pt = {x, (r.top + r.bottom) / 2};
        SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // The first x whose hit test names this row and any of the asked flags wins, e.g.
        // LVHT_ONITEMSTATEICON finds the leftmost pixel of row 1's check box.
        if (hit.iItem == row && (hit.flags & flags)) return hit.pt;
    }
    return {};
}

// The client point of a tree item's expander, scanning across its row.
inline std::optional<POINT> treeButtonPoint(HWND tree, int y) {
    // Only x from 0 to 199 at height `y` is tried, and any expander hit counts, whatever item the
    // hit test names.
    for (int x = 0; x < 200; ++x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags & TVHT_ONITEMBUTTON) return hit.pt;
    }
    return {};
}

// The first client point on row `y` the link control places on a link.
inline std::optional<POINT> linkPoint(HWND link, int y) {
    // Scans x from 0 to 299, the width the link row gives its control.
    for (int x = 0; x < 300; ++x) {
        LHITTESTINFO hit{};
        hit.pt = POINT{x, y};
        // Answers one pixel right of the first point the hit test places on a link.
        if (SendMessageW(link, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) return POINT{x + 1, y};
    }
    return {};
}

// Runs each row in a fresh shell; answers one message per row that failed.
inline std::vector<std::string> run(Display* display, const std::vector<Row>& rows) {
    // One message per failed row, each prefixed with the row's name; rows that pass add nothing.
    std::vector<std::string> failed;
    for (const Row& row : rows) {
        Ref<kit::widgets::Shell> shell = kit::widgets::Shell::create(display, KIT::SHELL_TRIM);
        shell->setBounds(20, 20, 420, 320);
        Ref<Control> control = row.make(shell.get());
        shell->open();
        shell->forceActive();
        control->setFocus();
        // Handled before the listeners are added, so events from opening, activating and focusing
        // the shell are not logged.
        handle(display);
        auto log = kit::make<Log>();
        for (EventType type : row.listen) {
            control->addListener(type, log.get());
            if (row.also)
                for (Widget* w : row.also(control.get())) w->addListener(type, log.get());
        }
        std::string problem;
        if (!row.act(control.get()))
            problem = "the input could not be made";
        else
            problem = row.check(control.get(), *log);
        if (!problem.empty()) failed.push_back(std::string(row.name) + ": " + problem);
        // Disposed and its messages handled before the next row, so no row sees another's shell.
        shell->dispose();
        handle(display);
    }
    return failed;
}

// ---- The widgets' rows ---------------------------------------------------

inline kit::widgets::Table* asTable(Control* c) { return static_cast<kit::widgets::Table*>(c); }
inline kit::widgets::Tree* asTree(Control* c) { return static_cast<kit::widgets::Tree*>(c); }
inline HWND hwndOf(Control* c) { return reinterpret_cast<HWND>(c->getHandle()); }

// The empty string stands for a passed check; `run` treats any other text as the failure message.
inline std::string expect(bool ok, const std::string& otherwise) { return ok ? std::string() : otherwise; }

inline std::vector<Row> widgetRows() {
    using namespace kit::widgets;
    // A bordered table of 300 by 200 pixels with a visible header, two columns 100 pixels wide and
    // three rows named "row 0" to "row 2"; `style` adds CHECK or MULTI.
    auto table = [](Shell* shell, int style) {
        Ref<Table> t = Table::create(shell, style | KIT::BORDER);
        t->setBounds(0, 0, 300, 200);
        t->setHeaderVisible(true);
        for (int c = 0; c < 2; ++c) {
            Ref<TableColumn> column = TableColumn::create(t.get(), KIT::NONE);
            column->setText("column " + std::to_string(c));
            column->setWidth(100);
        }
        for (int i = 0; i < 3; ++i) TableItem::create(t.get(), KIT::NONE)->setText("row " + std::to_string(i));
        return Ref<Control>(t);
    };
    auto checkBoxClick = [](Control* c) {
        // Targets row 1's check box, the state icon of the list view's second item.
        const std::optional<POINT> box = listViewPoint(hwndOf(c), 1, LVHT_ONITEMSTATEICON);
        return box && click(c, *box);
    };
    return {
        {"a table row's check box clicked",
         [=](Shell* s) { return table(s, KIT::CHECK); },
         {KIT::Selection},
         {},
         checkBoxClick,
         [](Control* c, const Log& log) {
             Table* t = asTable(c);
             if (!t->getItem(1)->getChecked()) return std::string("row 1 stays unchecked");
             if (t->getItem(0)->getChecked() || t->getItem(2)->getChecked()) return std::string("another row checked");
             // Ends at the last CHECK selection; it is read only after the count has been found to
             // be 1, so it is not null there.
             const Told* e = nullptr;
             for (const Told& told : log.told)
                 if (told.type == KIT::Selection && told.detail == KIT::CHECK) e = &told;
             return expect(log.count(KIT::Selection, KIT::CHECK) == 1 && e->item == t->getItem(1).get(),
                           std::to_string(log.count(KIT::Selection, KIT::CHECK)) +
                               " Selection events with detail CHECK for row 1, 1 expected");
         }},
        {"a table row's check box clicked twice, apart",
         [=](Shell* s) { return table(s, KIT::CHECK); },
         {KIT::Selection},
         {},
         [=](Control* c) { return checkBoxClick(c) && checkBoxClick(c); },
         [](Control* c, const Log& log) {
             // `click` waits a double-click time before each press, so the two clicks are two
             // single clicks and the box is toggled on and then off again.
             return expect(!asTable(c)->getItem(1)->getChecked() && log.count(KIT::Selection, KIT::CHECK) == 2,
                           "row 1 must be unchecked again after two CHECK events; " +
                               std::to_string(log.count(KIT::Selection, KIT::CHECK)) + " CHECK events");
         }},
        {"a table header clicked",
         [=](Shell* s) { return table(s, KIT::NONE); },
         {KIT::Selection},
         [](Control* c) { return std::vector<Widget*>{asTable(c)->getColumn(1).get()}; },
         [](Control* c) {
             // The header is a window of its own, so its item 1 rectangle is taken from it and its
             // centre mapped into the table's client coordinates, which `click` expects.
             HWND header = asTable(c)->getHeaderHandle();
             RECT r{};
             if (!header || !SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r))) return false;
             POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
             MapWindowPoints(header, hwndOf(c), &p, 1);
             return click(c, p);
         },
         [](Control* c, const Log& log) {
             const Told* e = log.first(KIT::Selection);
             // The Selection comes from column 1, which this row's `also` names, not from the
             // table itself.
             return expect(log.count(KIT::Selection) == 1 && e && e->widget == asTable(c)->getColumn(1).get(),
                           std::to_string(log.count(KIT::Selection)) + " Selection events, 1 of column 1 expected");
         }},
        {"a tree item's expander clicked",
         [](Shell* s) {
             Ref<Tree> t = Tree::create(s, KIT::BORDER);
             t->setBounds(0, 0, 300, 200);
             for (int i = 0; i < 2; ++i) {
                 // Each of the two nodes gets one leaf child, so both show an expander.
                 Ref<TreeItem> item = TreeItem::create(t.get(), KIT::NONE);
                 item->setText("node " + std::to_string(i));
                 TreeItem::create(item.get(), KIT::NONE)->setText("leaf");
             }
             return Ref<Control>(t);
         },
         {KIT::Expand, KIT::Collapse},
         {},
         [](Control* c) {
             const auto b = asTree(c)->getItem(1)->getBounds();
             // Scans across the vertical middle of node 1's row to find its expander.
             const std::optional<POINT> at = treeButtonPoint(hwndOf(c), b.y + b.height / 2);
             return at && click(c, *at);
         },
         [](Control* c, const Log& log) {
             Tree* t = asTree(c);
             const Told* e = log.first(KIT::Expand);
             // Passes only when node 1 expanded with exactly one Expand naming it, no Collapse
             // came and node 0 stayed collapsed.
             return expect(t->getItem(1)->getExpanded() && !t->getItem(0)->getExpanded() &&
                               log.count(KIT::Expand) == 1 && log.count(KIT::Collapse) == 0 && e &&
                               e->item == t->getItem(1).get(),
                           "node 1 expanded with one Expand expected; " + std::to_string(log.count(KIT::Expand)) +
                               " Expand events");
         }},
        {"a tool item clicked",
         [](Shell* s) {
             Ref<ToolBar> bar = ToolBar::create(s, KIT::FLAT);
             bar->setBounds(0, 0, 300, 40);
             for (const char* text : {"one", "two", "three"}) ToolItem::create(bar.get(), KIT::PUSH)->setText(text);
             return Ref<Control>(bar);
         },
         {KIT::Selection},
         [](Control* c) {
             std::vector<Widget*> items;
             // The items are listened on because the Selection comes from the tool item, not from
             // the bar.
             for (const auto& i : static_cast<ToolBar*>(c)->getItems()) items.push_back(i.get());
             return items;
         },
         [](Control* c) {
             const auto b = static_cast<ToolBar*>(c)->getItem(1)->getBounds();
             // The centre of item "two", the second of the three.
             return click(c, POINT{b.x + b.width / 2, b.y + b.height / 2});
         },
         [](Control* c, const Log& log) {
             const Told* e = log.first(KIT::Selection);
             return expect(log.count(KIT::Selection) == 1 && e && e->widget == static_cast<ToolBar*>(c)->getItem(1),
                           std::to_string(log.count(KIT::Selection)) + " Selection events, 1 of item two expected");
         }},
        {"a link clicked",
         [](Shell* s) {
             Ref<Link> link = Link::create(s, KIT::NONE);
             // Only the first link has an href; the check expects that href as the Selection's
             // text.
             link->setText("<a href=\"first\">one</a> and <a>two</a>");
             link->setBounds(0, 0, 300, 30);
             return Ref<Control>(link);
         },
         {KIT::Selection},
         {},
         [](Control* c) {
             // Height 8 falls inside the text line of the 30-pixel-high link control.
             const std::optional<POINT> at = linkPoint(hwndOf(c), 8);
             return at && click(c, *at);
         },
         [](Control*, const Log& log) {
             const Told* e = log.first(KIT::Selection);
             return expect(log.count(KIT::Selection) == 1 && e && e->text == "first",
                           std::to_string(log.count(KIT::Selection)) + " Selection events" +
                               (e ? " with text \"" + e->text + "\"" : std::string()) + ", 1 with \"first\" expected");
         }},
        {"Shift+End typed in a text",
         [](Shell* s) {
             Ref<Text> text = Text::create(s, KIT::SINGLE | KIT::BORDER);
             text->setBounds(0, 0, 300, 30);
             // "hello world" has 11 characters; selection 0 puts the caret at the start, so
             // Shift+End must select 0..11.
             text->setText("hello world");
             text->setSelection(0);
             return Ref<Control>(text);
         },
         {KIT::KeyDown},
         {},
         [](Control* c) {
             return keys(c->getDisplay(), {{KIT::SHIFT, 0}, {KIT::END, 0}});
         },
         [](Control* c, const Log& log) {
             const auto selection = static_cast<Text*>(c)->getSelection();
             bool told = false;
             // The End key must have been told with SHIFT in its state mask, as `keys` holds Shift
             // down while End is pressed.
             for (const Told& t : log.told) told |= t.keyCode == KIT::END && (t.stateMask & KIT::SHIFT);
             return expect(selection.x == 0 && selection.y == 11 && told,
                           "selection " + std::to_string(selection.x) + ".." + std::to_string(selection.y) +
                               (told ? "" : ", no KeyDown of End with SHIFT") + "; 0..11 expected");
         }},
        {"Shift+Down typed in a multi-selection table",
         [=](Shell* s) {
             Ref<Control> t = table(s, KIT::MULTI);
             // Row 0 starts selected, so Shift+Down must extend the selection to rows 0 and 1, two
             // rows in all.
             asTable(t.get())->select(0);
             return t;
         },
         {KIT::KeyDown, KIT::Selection},
         {},
         [](Control* c) {
             return keys(c->getDisplay(), {{KIT::SHIFT, 0}, {KIT::ARROW_DOWN, 0}});
         },
         [](Control* c, const Log& log) {
             bool told = false;
             for (const Told& t : log.told) told |= t.keyCode == KIT::ARROW_DOWN && (t.stateMask & KIT::SHIFT);
             Table* t = asTable(c);
             return expect(told && t->getSelectionCount() == 2 && t->isSelected(0) && t->isSelected(1) &&
                               log.count(KIT::Selection) >= 1,
                           std::to_string(t->getSelectionCount()) + " rows selected, " +
                               std::to_string(log.count(KIT::Selection)) + " Selection events" +
                               (told ? "" : ", no KeyDown of Down with SHIFT") + "; rows 0 and 1 expected");
         }},
        {"the wheel turned over a long list",
         [](Shell* s) {
             Ref<List> list = List::create(s, KIT::V_SCROLL | KIT::BORDER);
             // 50 items in a list 100 pixels high, so there is room to scroll down.
             list->setBounds(0, 0, 200, 100);
             for (int i = 0; i < 50; ++i) list->add("item " + std::to_string(i));
             return Ref<Control>(list);
         },
         {KIT::MouseWheel},
         {},
         [](Control* c) {
             // Minus three notches turns the wheel towards the user, which scrolls down.
             return wheel(c, POINT{20, 20}, -3);
         },
         [](Control* c, const Log& log) {
             const int top = static_cast<List*>(c)->getTopIndex();
             // The three notches arrive as one MouseWheel event; the top index must have moved
             // past 0.
             return expect(top > 0 && log.count(KIT::MouseWheel) == 1,
                           "top index " + std::to_string(top) + " after one notch down, " +
                               std::to_string(log.count(KIT::MouseWheel)) + " MouseWheel events");
         }},
    };
}

}  // namespace input
