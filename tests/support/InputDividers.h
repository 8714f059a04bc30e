// Dividers moved as a user moves them (support/InputUser.h): a sash pressed,
// dragged and let go with the real pointer, and a table's or tree's column
// divider dragged or double-clicked in its header. Each row checks the
// events the widget sent, with their detail and position, and the state it
// is left in (the sash's place, the column's width).
//
// The press and the moves are queued before anything is handled, as a
// user's quick drag is; the release comes once the pointer is at the end.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/widgets/Sash.h"
#include "kit/widgets/TreeColumn.h"
#include "support/InputUser.h"

namespace input {

// Pressed at a client point of `control`, moved in `steps` even steps by
// (dx, dy) and let go there.
[[nodiscard]] inline bool drag(Control* control, POINT from, int dx, int dy, int steps = 4) {
    Display* display = control->getDisplay();
    Sleep(GetDoubleClickTime() + 50);  // apart from any earlier press
    POINT screen = from;
    ClientToScreen(reinterpret_cast<HWND>(control->getHandle()), &screen);
    if (!kit::widgets::test::pointerTo(screen)) return false;
    Event e;
    e.type = KIT::MouseDown;
    e.button = 1;
    if (!display->postInputEvent(&e)) return false;
    for (int i = 1; i <= steps; ++i) {
        Event move;
        move.type = KIT::MouseMove;
        move.x = screen.x + dx * i / steps;
        move.y = screen.y + dy * i / steps;
        if (!display->postInputEvent(&move)) return false;
    }
    // The moves are handled before the release: the system may still be
    // moving the pointer when a release queued at once is read.
    if (!kit::widgets::test::pointerTo(POINT{screen.x + dx, screen.y + dy})) return false;
    handle(display);
    e.type = KIT::MouseUp;
    if (!display->postInputEvent(&e)) return false;
    handle(display);
    return true;
}

// A sash's Selection events as told: detail and proposed place.
struct SashMove {
    int detail, x, y;
};
class SashMoves : public kit::Object, public kit::widgets::Listener {
public:
    void handleEvent(Event* e) override {
        if (e->type == KIT::Selection) moves.push_back({e->detail, e->x, e->y});
    }
    std::vector<SashMove> moves;
};

inline std::string sashMovesText(const std::vector<SashMove>& moves) {
    std::string s;
    for (const SashMove& m : moves)
        s += (s.empty() ? "" : ", ") + std::string(m.detail == KIT::DRAG ? "DRAG" : "0") + "@" + std::to_string(m.x) +
             "," + std::to_string(m.y);
    return s.empty() ? "none" : s;
}

// What a drag of a sash by `delta` along its axis must have told: the press
// and the moves with detail DRAG (without SMOOTH), the last at the end
// place, then one release with detail 0 at the end place.
inline std::string sashDragTold(const std::vector<SashMove>& moves, bool vertical, int start, int delta, bool smooth) {
    const int end = start + delta;
    auto along = [&](const SashMove& m) { return vertical ? m.x : m.y; };
    std::string problem;
    if (moves.size() < 3)
        problem = "fewer than three Selection events (press, move, release)";
    else if (along(moves.front()) != start)
        problem = "the press proposed another place than the sash's own";
    else if (moves.back().detail != 0 || along(moves.back()) != end)
        problem = "the release was not told with detail 0 at the end place";
    else if (along(moves[moves.size() - 2]) != end)
        problem = "the last move did not propose the end place";
    for (size_t i = 0; problem.empty() && i + 1 < moves.size(); ++i)
        if (moves[i].detail != (smooth ? 0 : KIT::DRAG)) problem = "a press or move with the wrong detail";
    return problem.empty() ? problem
                           : problem + " (told: " + sashMovesText(moves) + "; " + std::to_string(start) + " to " +
                                 std::to_string(end) + " expected)";
}

// `f` called with the table or the tree `c` is.
template <class F>
auto withColumns(Control* c, F f) {
    if (auto* t = dynamic_cast<kit::widgets::Table*>(c)) return f(t);
    return f(static_cast<kit::widgets::Tree*>(c));
}

inline std::vector<Row> dividerRows() {
    using namespace kit::widgets;
    constexpr int delta = 40;
    // A sash between two halves of the shell; a program moves it to the
    // place the release proposes, as a sash's user does.
    auto sashRow = [=](const char* name, int style) {
        const bool vertical = (style & KIT::VERTICAL) != 0;
        auto moves = std::make_shared<Ref<SashMoves>>();
        return Row{name,
                   [=](Shell* s) {
                       Ref<Sash> sash = Sash::create(s, style);
                       if (vertical)
                           sash->setBounds(100, 0, 6, 200);
                       else
                           sash->setBounds(0, 80, 300, 6);
                       *moves = kit::make<SashMoves>();
                       sash->addListener(KIT::Selection, moves->get());
                       sash->addListener(
                           KIT::Selection,
                           Listener::dgListener([](Event* e) {
                               if (e->detail != KIT::DRAG)
                                   static_cast<Control*>(e->widget.get())->setBounds(e->x, e->y, e->width, e->height);
                           }).get());
                       return Ref<Control>(sash);
                   },
                   {},
                   {},
                   [=](Control* c) {
                       return drag(c, POINT{3, 3}, vertical ? delta : 0, vertical ? 0 : delta);
                   },
                   [=](Control* c, const Log&) {
                       const std::string told = sashDragTold((*moves)->moves, vertical, vertical ? 100 : 80, delta,
                                                             (style & KIT::SMOOTH) != 0);
                       if (!told.empty()) return told;
                       const auto b = c->getBounds();
                       return expect((vertical ? b.x : b.y) == (vertical ? 100 : 80) + delta,
                                     "the sash left at " + std::to_string(vertical ? b.x : b.y) + ", " +
                                         std::to_string((vertical ? 100 : 80) + delta) + " expected");
                   }};
    };
    // Two columns of 100 pixels with three rows under a visible header.
    auto columns = [](Control* c, auto column, auto item) {
        for (int i = 0; i < 2; ++i) {
            auto made = column(i);
            made->setText("column " + std::to_string(i));
            made->setWidth(100);
        }
        for (int i = 0; i < 3; ++i) item(i)->setText("row " + std::to_string(i));
        c->setBounds(0, 0, 300, 200);
    };
    auto table = [=](Shell* s) {
        Ref<Table> t = Table::create(s, KIT::BORDER);
        t->setHeaderVisible(true);
        columns(
            t.get(), [&](int) { return TableColumn::create(t.get(), KIT::NONE); },
            [&](int) { return TableItem::create(t.get(), KIT::NONE); });
        return Ref<Control>(t);
    };
    auto tree = [=](Shell* s) {
        Ref<Tree> t = Tree::create(s, KIT::BORDER);
        t->setHeaderVisible(true);
        columns(
            t.get(), [&](int) { return TreeColumn::create(t.get(), KIT::NONE); },
            [&](int) { return TreeItem::create(t.get(), KIT::NONE); });
        return Ref<Control>(t);
    };
    auto headerOf = [](Control* c) { return withColumns(c, [](auto* t) { return t->getHeaderHandle(); }); };
    auto columnOf = [](Control* c, int i) {
        return withColumns(c, [i](auto* t) -> Widget* { return t->getColumn(i).get(); });
    };
    auto widthOf = [](Control* c, int i) {
        return withColumns(c, [i](auto* t) { return t->getColumn(i)->getWidth(); });
    };
    auto packed = [](Control* c, int i) { withColumns(c, [i](auto* t) { t->getColumn(i)->pack(); }); };
    // The client point of the control on column 0's divider in the header.
    auto divider = [=](Control* c) -> std::optional<POINT> {
        HWND header = headerOf(c);
        RECT r{};
        if (!header || !SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return {};
        POINT p{r.right - 1, (r.top + r.bottom) / 2};
        MapWindowPoints(header, hwndOf(c), &p, 1);
        return p;
    };
    auto bothColumns = [=](Control* c) { return std::vector<Widget*>{columnOf(c, 0), columnOf(c, 1)}; };
    auto dragged = [=](const char* name, std::function<Ref<Control>(Shell*)> make) {
        return Row{name,
                   make,
                   {KIT::Resize, KIT::Move},
                   bothColumns,
                   [=](Control* c) {
                       const std::optional<POINT> at = divider(c);
                       return at && drag(c, *at, delta, 0);
                   },
                   [=](Control* c, const Log& log) {
                       int resized = 0, moved = 0;
                       for (const Told& t : log.told) {
                           resized += t.type == KIT::Resize && t.widget == columnOf(c, 0);
                           moved += t.type == KIT::Move && t.widget == columnOf(c, 1);
                       }
                       return expect(widthOf(c, 0) == 100 + delta && widthOf(c, 1) == 100 && resized >= 1 && moved >= 1,
                                     "column 0 is " + std::to_string(widthOf(c, 0)) + " wide (" +
                                         std::to_string(100 + delta) + " expected), column 1 " +
                                         std::to_string(widthOf(c, 1)) + "; " + std::to_string(resized) +
                                         " Resize of column 0, " + std::to_string(moved) +
                                         " Move of column 1 (at least 1 each expected)");
                   }};
    };
    auto doubleClicked = [=](const char* name, std::function<Ref<Control>(Shell*)> make) {
        return Row{name,
                   make,
                   {KIT::Resize},
                   bothColumns,
                   [=](Control* c) {
                       const std::optional<POINT> at = divider(c);
                       return at && click(c, *at, 2);
                   },
                   [=](Control* c, const Log& log) {
                       const int width = widthOf(c, 0);
                       packed(c, 0);
                       int resized = 0;
                       for (const Told& t : log.told) resized += t.type == KIT::Resize && t.widget == columnOf(c, 0);
                       return expect(width != 100 && width == widthOf(c, 0) && resized >= 1,
                                     "column 0 is " + std::to_string(width) + " wide, packed " +
                                         std::to_string(widthOf(c, 0)) + ", " + std::to_string(resized) +
                                         " Resize events; packed to its content with a Resize expected");
                   }};
    };
    return {
        sashRow("a vertical sash dragged right", KIT::VERTICAL),
        sashRow("a horizontal sash dragged down", KIT::HORIZONTAL),
        sashRow("a smooth vertical sash dragged right", KIT::VERTICAL | KIT::SMOOTH),
        dragged("a table column's divider dragged", table),
        dragged("a tree column's divider dragged", tree),
        doubleClicked("a table column's divider double-clicked", table),
        doubleClicked("a tree column's divider double-clicked", tree),
    };
}

}  // namespace input
