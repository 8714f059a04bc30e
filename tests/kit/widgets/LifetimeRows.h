// The lifetime table of the widgets (run in four programs, so none runs long
// under Wine): every widget class made and ended, many times, in each way it can end: its
// own dispose, its parent's disposal, its shell closed, and its display
// released (a display made for the run on a thread of its own). Afterwards
// the process holds what it held before (support/Lifetimes.h). Widgets are
// held by their parents: dropping the last reference a caller has is not a
// way a widget ends, so it is not among the ways.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/IME.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/ToolTip.h"
#include "kit/widgets/Tray.h"
#include "kit/widgets/TrayItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "support/LifetimeWays.h"
#include "LifetimeClasses.inc"

namespace widget_lifetimes {

using namespace kit::widgets;
using namespace qltest::lifetimes::widget_ways;
using kit::KIT;
using kit::kithelper::Ref;
using qltest::lifetimes::Row;
using qltest::lifetimes::Way;

// The image the items show: one for the program, made on the test thread's
// display (images are the caller's to dispose, not the item's); items on a
// display made for one run show none.
Ref<kit::graphics::Image> smallImage(Display* d) {
    static Ref<kit::graphics::Image> image = kit::graphics::Image::withSize(display(), 16, 16);
    return d == display() ? image : nullptr;
}

template <class T>
Maker control(int style) {
    return [style](Composite* p) { return Made{T::create(p, style), nullptr}; };
}

Made table(Composite* p) {
    Ref<Table> t = Table::create(p, KIT::CHECK | KIT::MULTI | KIT::FULL_SELECTION);
    t->setHeaderVisible(true);
    Ref<TableColumn> c = TableColumn::create(t.get(), KIT::NONE);
    c->setText("Name");
    c->setToolTipText("the name");
    c->setWidth(80);
    for (int i = 0; i < 3; ++i) {
        Ref<TableItem> item = TableItem::create(t.get(), KIT::NONE);
        item->setText("row");
        item->setChecked(i == 1);
    }
    return {t, nullptr};
}

Made tree(Composite* p) {
    Ref<Tree> t = Tree::create(p, KIT::CHECK | KIT::MULTI);
    t->setHeaderVisible(true);
    TreeColumn::create(t.get(), KIT::NONE)->setWidth(80);
    Ref<TreeItem> root = TreeItem::create(t.get(), KIT::NONE);
    root->setText("root");
    TreeItem::create(root.get(), KIT::NONE)->setText("leaf");
    root->setExpanded(true);
    return {t, nullptr};
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = [] {
        std::vector<Row> out = {
            {"kit::widgets::Button", ways(control<Button>(KIT::PUSH))},
            {"kit::widgets::Canvas", ways(control<Canvas>(KIT::NONE))},
            {"kit::widgets::Composite", ways(control<Composite>(KIT::NONE))},
            {"kit::widgets::CoolBar", ways(control<CoolBar>(KIT::NONE))},
            {"kit::widgets::Label", ways(control<Label>(KIT::NONE))},
            {"kit::widgets::Link", ways([](Composite* p) {
                 Ref<Link> l = Link::create(p, KIT::NONE);
                 l->setText("see <a>here</a>");
                 return Made{l, nullptr};
             })},
            {"kit::widgets::List", ways([](Composite* p) {
                 Ref<List> l = List::create(p, KIT::MULTI | KIT::V_SCROLL);
                 l->add("one");
                 l->add("two");
                 return Made{l, nullptr};
             })},
            {"kit::widgets::ProgressBar", ways(control<ProgressBar>(KIT::NONE))},
            {"kit::widgets::Sash", ways(control<Sash>(KIT::NONE))},
            {"kit::widgets::Table", ways(table)},
            {"kit::widgets::Text", ways([](Composite* p) {
                 Ref<Text> t = Text::create(p, KIT::MULTI | KIT::V_SCROLL);
                 t->setText("text");
                 return Made{t, nullptr};
             })},
            {"kit::widgets::ToolBar", ways(control<ToolBar>(KIT::FLAT))},
            {"kit::widgets::Tree", ways(tree)},
            {"kit::widgets::TableColumn", ways([](Composite* p) {
                 Ref<Table> t = Table::create(p, KIT::NONE);
                 Ref<TableColumn> c = TableColumn::create(t.get(), KIT::NONE);
                 c->setToolTipText("tip");
                 c->setImage(smallImage(p->getDisplay()));
                 return Made{c, t};
             })},
            {"kit::widgets::TableItem", ways([](Composite* p) {
                 Ref<Table> t = Table::create(p, KIT::CHECK);
                 Ref<TableItem> i = TableItem::create(t.get(), KIT::NONE);
                 i->setImage(smallImage(p->getDisplay()));
                 return Made{i, t};
             })},
            {"kit::widgets::TreeColumn", ways([](Composite* p) {
                 Ref<Tree> t = Tree::create(p, KIT::NONE);
                 return Made{TreeColumn::create(t.get(), KIT::NONE), t};
             })},
            {"kit::widgets::TreeItem", ways([](Composite* p) {
                 Ref<Tree> t = Tree::create(p, KIT::CHECK);
                 Ref<TreeItem> i = TreeItem::create(t.get(), KIT::NONE);
                 i->setImage(smallImage(p->getDisplay()));
                 TreeItem::create(i.get(), KIT::NONE);
                 return Made{i, t};
             })},
            {"kit::widgets::ToolItem", ways([](Composite* p) {
                 Ref<ToolBar> b = ToolBar::create(p, KIT::FLAT);
                 Ref<ToolItem> i = ToolItem::create(b.get(), KIT::PUSH);
                 i->setImage(smallImage(p->getDisplay()));
                 i->setToolTipText("tip");
                 return Made{i, b};
             })},
            {"kit::widgets::CoolItem", ways([](Composite* p) {
                 Ref<CoolBar> b = CoolBar::create(p, KIT::NONE);
                 Ref<CoolItem> i = CoolItem::create(b.get(), KIT::NONE);
                 i->setControl(Button::create(b.get(), KIT::PUSH).get());
                 return Made{i, b};
             })},
            {"kit::widgets::ScrollBar", ways([](Composite* p) {
                 Ref<Canvas> c = Canvas::create(p, KIT::V_SCROLL | KIT::H_SCROLL);
                 return Made{Ref<Widget>(c->getVerticalBar()), c};
             })},
            {"kit::widgets::Caret", ways([](Composite* p) {
                 Ref<Canvas> c = Canvas::create(p, KIT::NONE);
                 Ref<Caret> caret = Caret::create(c.get(), KIT::NONE);
                 c->setCaret(caret.get());
                 return Made{caret, c};
             })},
            {"kit::widgets::IME", ways([](Composite* p) {
                 Ref<Canvas> c = Canvas::create(p, KIT::NONE);
                 Ref<IME> ime = IME::create(c.get(), KIT::NONE);
                 c->setIME(ime.get());
                 return Made{ime, c};
             })},
            {"kit::widgets::Menu", ways(
                                       [](Composite* p) {
                                           Ref<Menu> m = Menu::create(p->getShell(), KIT::POP_UP);
                                           MenuItem::create(m.get(), KIT::PUSH)->setText("&Open");
                                           return Made{m, nullptr};
                                       },
                                       false)},
            {"kit::widgets::MenuItem", ways([](Composite* p) {
                 Ref<Menu> m = Menu::create(p->getShell(), KIT::POP_UP);
                 Ref<MenuItem> i = MenuItem::create(m.get(), KIT::CASCADE);
                 i->setText("&More");
                 i->setImage(smallImage(p->getDisplay()));
                 Ref<Menu> sub = Menu::create(m.get());
                 i->setMenu(sub.get());
                 MenuItem::create(sub.get(), KIT::CHECK)->setText("Check");
                 return Made{i, m};
             })},
            // A tip's parent is its shell, as a menu's: a composite disposed
            // under it does not end it.
            {"kit::widgets::ToolTip", ways(
                                          [](Composite* p) {
                                              Ref<ToolTip> t = ToolTip::create(p->getShell(), KIT::BALLOON);
                                              t->setText("tip");
                                              t->setMessage("message");
                                              return Made{t, nullptr};
                                          },
                                          false)},
            {"kit::widgets::TrayItem", ways([](Composite* p) {
                 Ref<TrayItem> i = TrayItem::create(p->getDisplay()->getSystemTray().get(), KIT::NONE);
                 i->setToolTipText("tip");
                 return Made{i, nullptr};
             })},
        };
        // A shell ends by close, by its own dispose, with its parent shell
        // and with its display.
        out.push_back(
            {"kit::widgets::Shell",
             {
                 {"closed", [] { Shell::create(display(), KIT::SHELL_TRIM)->close(); }, 20, kTopWhy},
                 {"disposed alone", [] { Shell::create(display(), KIT::SHELL_TRIM)->dispose(); }, 20, kTopWhy},
                 {"its parent shell disposed",
                  [] {
                      Ref<Shell> parent = Shell::create(display(), KIT::SHELL_TRIM);
                      Shell::create(parent.get(), KIT::DIALOG_TRIM);
                      parent->dispose();
                  },
                  20, kTopWhy},
                 {"its display released",
                  [] {
                      onOwnDisplay([](Display* d) {
                          Ref<Shell> top = Shell::create(d);
                          for (int i = 0; i < kPerContainer; ++i) Shell::create(top.get(), KIT::NONE);
                      });
                  },
                  kDisplayRuns, kDisplayWhy, false},
             }});
        // A table or a tree with its columns and items costs tens of
        // milliseconds under Wine.
        for (Row& row : out)
            if (row.cls.find("::Table") != std::string::npos || row.cls.find("::Tree") != std::string::npos)
                for (Way& way : row.ways)
                    if (way.times > 30) {
                        way.times = 30;
                        way.why = "a table or tree with columns and items is dear under Wine";
                    }
        // Each tray icon is a round trip to Wine's desktop process. A tray
        // item's parent is the display's tray: no composite's disposal and
        // no shell's close ends it, so those ways would only pile items up.
        for (Row& row : out)
            if (row.cls == "kit::widgets::TrayItem") {
                std::erase_if(row.ways, [](const Way& way) {
                    return way.name == "its parent disposed" || way.name == "its shell closed";
                });
                for (Way& way : row.ways)
                    if (way.times > 20) {
                        way.times = 20;
                        way.why = "a tray icon is a round trip to the desktop process";
                    }
            }
        // The tray is the display's own, one per display: it ends with it.
        out.push_back({"kit::widgets::Tray",
                       {{"its display released",
                         [] {
                             onOwnDisplay([](Display* d) {
                                 TrayItem::create(d->getSystemTray().get(), KIT::NONE)->setToolTipText("tip");
                             });
                         },
                         kDisplayRuns, kDisplayWhy, false}}});
        return out;
    }();
    return r;
}

// The rows of the classes named, in the table's order.
std::vector<Row> rowsOf(const std::vector<std::string>& classes) {
    std::vector<Row> out;
    for (const Row& r : rows())
        if (std::find(classes.begin(), classes.end(), r.cls) != classes.end()) out.push_back(r);
    return out;
}

std::string leaksOf(const std::vector<std::string>& classes) { return qltest::lifetimes::widgetLeaks(rowsOf(classes)); }

}  // namespace widget_lifetimes
