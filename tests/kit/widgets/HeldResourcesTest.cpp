// Every setter of the widgets, items, columns, tool and menu items and the
// graphics context that takes an image, font, colour, cursor or region: the
// resource is set, painted, disposed by its owner, and then the widget is
// painted, measured, laid out and read back. No toolkit error may leave the
// event loop, and nothing the program draws with may be a deleted object:
// every object it selects into a context or fills with is checked with
// GetObjectType as it is used.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Region.h"
#include "kit/custom/CLabel.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "WidgetTestSupport.h"
#include "support/ImportSwap.h"

namespace kit::widgets::test {
namespace {

using kit_test::ErrorCode;

// Deleted objects the program selected or filled with while counting.
struct DeadUses {
    static inline bool counting = false;
    static inline std::vector<std::string> seen;
    static inline void* select = nullptr;
    static inline void* fill = nullptr;
    static HGDIOBJ WINAPI selectObject(HDC dc, HGDIOBJ object) {
        if (counting && object && GetObjectType(object) == 0) {
            seen.push_back("SelectObject");
        }
        return reinterpret_cast<decltype(&SelectObject)>(select)(dc, object);
    }
    static int WINAPI fillRect(HDC dc, const RECT* rect, HBRUSH brush) {
        // Small values stand for system colours (COLOR_... + 1), not objects.
        if (counting && reinterpret_cast<uintptr_t>(brush) > COLOR_MENUBAR + 1 && GetObjectType(brush) == 0)
            seen.push_back("FillRect");
        return reinterpret_cast<decltype(&FillRect)>(fill)(dc, rect, brush);
    }
};

enum class Kind { Image, Font, Color, Cursor, Region };

const char* name(Kind k) {
    switch (k) {
    case Kind::Image: return "image";
    case Kind::Font: return "font";
    case Kind::Color: return "colour";
    case Kind::Cursor: return "cursor";
    case Kind::Region: return "region";
    }
    return "?";
}

// The widget a row sets a resource on: the control shown, and the item,
// column or menu item when the setter is one of theirs.
struct Subject {
    Ref<Control> control;
    Ref<Widget> part;
};

struct Row {
    std::string what;
    Kind kind;
    std::function<Subject(Shell*)> make;
    std::function<void(Subject&, Object*)> set;  // the resource, or null
    // What else reads the resource: a column packed and sorted, say.
    std::function<void(Subject&)> use = {};
};

template <class T>
T* as(Object* o) {
    return dynamic_cast<T*>(o);
}

// A table or tree with a header, `columns` columns and one row; the row is
// the part.
template <class Owner, class ColumnT, class ItemT>
Subject withRow(Shell* s, int columns) {
    auto c = Owner::create(s, 0);
    c->setHeaderVisible(true);
    for (int i = 0; i < columns; ++i) ColumnT::create(c.get(), 0)->setWidth(60);
    auto item = ItemT::create(c.get(), 0);
    item->setText("row");
    return Subject{c, item};
}

// The controls each of the control's own setters is tried on.
std::vector<std::pair<std::string, std::function<Ref<Control>(Shell*)>>> controls() {
    return {
        {"Button",
         [](Shell* s) -> Ref<Control> {
             auto b = Button::create(s, KIT::PUSH);
             b->setText("Press");
             return b;
         }},
        {"Canvas", [](Shell* s) -> Ref<Control> { return Canvas::create(s, 0); }},
        {"Composite", [](Shell* s) -> Ref<Control> { return Composite::create(s, 0); }},
        {"CoolBar", [](Shell* s) -> Ref<Control> { return CoolBar::create(s, 0); }},
        {"Label",
         [](Shell* s) -> Ref<Control> {
             auto l = Label::create(s, 0);
             l->setText("Label");
             return l;
         }},
        {"Link",
         [](Shell* s) -> Ref<Control> {
             auto l = Link::create(s, 0);
             l->setText("a <a>link</a>");
             return l;
         }},
        {"List",
         [](Shell* s) -> Ref<Control> {
             auto l = List::create(s, 0);
             l->add("one");
             return l;
         }},
        {"ProgressBar", [](Shell* s) -> Ref<Control> { return ProgressBar::create(s, 0); }},
        {"Sash", [](Shell* s) -> Ref<Control> { return Sash::create(s, 0); }},
        {"Table", [](Shell* s) { return withRow<Table, TableColumn, TableItem>(s, 1).control; }},
        {"Text",
         [](Shell* s) -> Ref<Control> {
             auto t = Text::create(s, KIT::BORDER);
             t->setText("text");
             return t;
         }},
        {"ToolBar",
         [](Shell* s) -> Ref<Control> {
             auto b = ToolBar::create(s, 0);
             ToolItem::create(b.get(), KIT::PUSH)->setText("tool");
             return b;
         }},
        {"Tree", [](Shell* s) { return withRow<Tree, TreeColumn, TreeItem>(s, 1).control; }},
        // The custom widgets drawn by the toolkit itself.
        {"CLabel",
         [](Shell* s) -> Ref<Control> {
             auto l = custom::CLabel::create(s, 0);
             l->setText("label");
             return l;
         }},
        {"SashForm",
         [](Shell* s) -> Ref<Control> {
             auto f = custom::SashForm::create(s, KIT::HORIZONTAL);
             (void)Canvas::create(f.get(), 0);
             (void)Canvas::create(f.get(), 0);
             return f;
         }},
        {"StyledText",
         [](Shell* s) -> Ref<Control> {
             auto t = custom::StyledText::create(s, KIT::MULTI);
             t->setText("styled\ntext");
             t->setSelection(0, 3);
             return t;
         }},
        {"TableTree",
         [](Shell* s) -> Ref<Control> {
             auto t = custom::TableTree::create(s, 0);
             custom::TableTreeItem::create(t.get(), 0)->setText("row");
             return t;
         }},
    };
}

Subject control(Ref<Control> c) { return {c, c}; }

std::vector<Row> rows() {
    std::vector<Row> out;
    for (auto& [className, make] : controls()) {
        auto each = [&, make = make](const char* setter, Kind kind, std::function<void(Control&, Object*)> set) {
            out.push_back({className + "." + setter, kind, [make](Shell* s) { return control(make(s)); },
                           [set](Subject& s, Object* r) { set(*s.control, r); }});
        };
        each("setBackground", Kind::Color, [](Control& c, Object* r) { c.setBackground(as<graphics::Color>(r)); });
        each("setForeground", Kind::Color, [](Control& c, Object* r) { c.setForeground(as<graphics::Color>(r)); });
        each("setFont", Kind::Font, [](Control& c, Object* r) { c.setFont(as<graphics::Font>(r)); });
        each("setBackgroundImage", Kind::Image,
             [](Control& c, Object* r) { c.setBackgroundImage(as<graphics::Image>(r)); });
        each("setCursor", Kind::Cursor, [](Control& c, Object* r) { c.setCursor(as<graphics::Cursor>(r)); });
        each("setRegion", Kind::Region, [](Control& c, Object* r) { c.setRegion(as<graphics::Region>(r)); });
    }
    const auto table = [](Shell* s) { return withRow<Table, TableColumn, TableItem>(s, 2); };
    const auto tree = [](Shell* s) { return withRow<Tree, TreeColumn, TreeItem>(s, 2); };
    // Items of tables and trees, by the same setters; their columns are
    // packed, which measures every cell.
    auto cells = [&]<class I>(const std::string& cls, std::function<Subject(Shell*)> make) {
        auto of = [](Subject& s) { return dynamic_cast<I*>(s.part.get()); };
        const size_t first = out.size();
        out.push_back({cls + ".setImage", Kind::Image, make,
                       [of](Subject& s, Object* r) { of(s)->setImage(Ref<graphics::Image>(as<graphics::Image>(r))); }});
        out.push_back({cls + ".setImageAt", Kind::Image, make, [of](Subject& s, Object* r) {
                           of(s)->setImageAt(1, Ref<graphics::Image>(as<graphics::Image>(r)));
                       }});
        out.push_back({cls + ".setFont", Kind::Font, make,
                       [of](Subject& s, Object* r) { of(s)->setFont(as<graphics::Font>(r)); }});
        out.push_back({cls + ".setFontAt", Kind::Font, make,
                       [of](Subject& s, Object* r) { of(s)->setFontAt(1, as<graphics::Font>(r)); }});
        out.push_back({cls + ".setBackground", Kind::Color, make,
                       [of](Subject& s, Object* r) { of(s)->setBackground(as<graphics::Color>(r)); }});
        out.push_back({cls + ".setBackgroundAt", Kind::Color, make,
                       [of](Subject& s, Object* r) { of(s)->setBackgroundAt(1, as<graphics::Color>(r)); }});
        out.push_back({cls + ".setForeground", Kind::Color, make,
                       [of](Subject& s, Object* r) { of(s)->setForeground(as<graphics::Color>(r)); }});
        out.push_back({cls + ".setForegroundAt", Kind::Color, make,
                       [of](Subject& s, Object* r) { of(s)->setForegroundAt(1, as<graphics::Color>(r)); }});
        for (size_t i = first; i < out.size(); ++i) {
            out[i].use = [](Subject& s) {
                if (auto* t = dynamic_cast<Table*>(s.control.get()))
                    for (int c = 0; c < t->getColumnCount(); ++c) t->getColumn(c)->pack();
                if (auto* t = dynamic_cast<Tree*>(s.control.get()))
                    for (int c = 0; c < t->getColumnCount(); ++c) t->getColumn(c)->pack();
            };
        }
    };
    cells.operator()<TableItem>("TableItem", table);
    cells.operator()<TreeItem>("TreeItem", tree);
    // The same drawn by the control itself, for listeners that take part.
    const auto ownerDrawn = [](std::function<Subject(Shell*)> base) {
        return [base](Shell* s) {
            Subject subject = base(s);
            static Ref<Recorder> quiet = kit::make<Recorder>();  // listens, does nothing
            for (EventType type : {KIT::MeasureItem, KIT::EraseItem, KIT::PaintItem})
                subject.control->addListener(type, quiet.get());
            return subject;
        };
    };
    cells.operator()<TableItem>("TableItem (owner drawn)", ownerDrawn(table));
    cells.operator()<TreeItem>("TreeItem (owner drawn)", ownerDrawn(tree));
    // Column images, on a plain column and on the sort column with each direction.
    for (int direction : {0, KIT::UP}) {
        const std::string sorted = direction ? " (sorted up)" : " (sort column)";
        out.push_back(
            {"TableColumn.setImage" + sorted, Kind::Image,
             [direction](Shell* s) {
                 Subject subject = std::invoke(
                     [](Shell* sh) {
                         auto t = Table::create(sh, 0);
                         t->setHeaderVisible(true);
                         auto c = TableColumn::create(t.get(), 0);
                         c->setText("column");
                         TableItem::create(t.get(), 0)->setText("row");
                         return Subject{t, c};
                     },
                     s);
                 auto* t = dynamic_cast<Table*>(subject.control.get());
                 t->setSortColumn(dynamic_cast<TableColumn*>(subject.part.get()));
                 t->setSortDirection(direction);
                 return subject;
             },
             [](Subject& s, Object* r) {
                 dynamic_cast<TableColumn*>(s.part.get())->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
             },
             [direction](Subject& s) {
                 auto* t = dynamic_cast<Table*>(s.control.get());
                 dynamic_cast<TableColumn*>(s.part.get())->pack();
                 t->setSortDirection(direction ? 0 : KIT::DOWN);
                 t->setSortDirection(direction);
             }});
        out.push_back(
            {"TreeColumn.setImage" + sorted, Kind::Image,
             [direction](Shell* sh) {
                 auto t = Tree::create(sh, 0);
                 t->setHeaderVisible(true);
                 auto c = TreeColumn::create(t.get(), 0);
                 c->setText("column");
                 TreeItem::create(t.get(), 0)->setText("row");
                 t->setSortColumn(c.get());
                 t->setSortDirection(direction);
                 return Subject{t, c};
             },
             [](Subject& s, Object* r) {
                 dynamic_cast<TreeColumn*>(s.part.get())->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
             },
             [direction](Subject& s) {
                 auto* t = dynamic_cast<Tree*>(s.control.get());
                 dynamic_cast<TreeColumn*>(s.part.get())->pack();
                 t->setSortDirection(direction ? 0 : KIT::DOWN);
                 t->setSortDirection(direction);
             }});
    }
    out.push_back({"TableColumn.setImage", Kind::Image, table, [](Subject& s, Object* r) {
                       auto* t = dynamic_cast<Table*>(s.control.get());
                       t->getColumn(1)->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                   }});
    // The custom widgets' own setters.
    const auto clabel = [](Shell* s) {
        auto l = custom::CLabel::create(s, 0);
        l->setText("label");
        return control(l);
    };
    out.push_back({"CLabel.setImage", Kind::Image, clabel, [](Subject& s, Object* r) {
                       dynamic_cast<custom::CLabel*>(s.control.get())->setImage(as<graphics::Image>(r));
                   }});
    out.push_back({"CLabel.setBackground(Image)", Kind::Image, clabel, [](Subject& s, Object* r) {
                       dynamic_cast<custom::CLabel*>(s.control.get())->setBackground(as<graphics::Image>(r));
                   }});
    const auto styled = [](Shell* s) {
        auto t = custom::StyledText::create(s, KIT::MULTI);
        t->setText("styled\ntext");
        t->setSelection(0, 3);
        return control(t);
    };
    out.push_back(
        {"StyledText.setSelectionBackground", Kind::Color, styled, [](Subject& s, Object* r) {
             dynamic_cast<custom::StyledText*>(s.control.get())->setSelectionBackground(as<graphics::Color>(r));
         }});
    out.push_back(
        {"StyledText.setSelectionForeground", Kind::Color, styled, [](Subject& s, Object* r) {
             dynamic_cast<custom::StyledText*>(s.control.get())->setSelectionForeground(as<graphics::Color>(r));
         }});
    out.push_back({"StyledText.setLineBackground", Kind::Color, styled, [](Subject& s, Object* r) {
                       dynamic_cast<custom::StyledText*>(s.control.get())
                           ->setLineBackground(0, 1, Ref<graphics::Color>(as<graphics::Color>(r)));
                   }});
    const auto tableTree = [](Shell* s) {
        auto t = custom::TableTree::create(s, 0);
        auto i = custom::TableTreeItem::create(t.get(), 0);
        i->setText("row");
        return Subject{t, i};
    };
    const auto ttItem = [](Subject& s) { return dynamic_cast<custom::TableTreeItem*>(s.part.get()); };
    out.push_back({"TableTreeItem.setImage", Kind::Image, tableTree, [ttItem](Subject& s, Object* r) {
                       ttItem(s)->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                   }});
    out.push_back({"TableTreeItem.setImageAt", Kind::Image, tableTree,
                   [ttItem](Subject& s, Object* r) { ttItem(s)->setImageAt(0, as<graphics::Image>(r)); }});
    out.push_back({"TableTreeItem.setFont", Kind::Font, tableTree,
                   [ttItem](Subject& s, Object* r) { ttItem(s)->setFont(as<graphics::Font>(r)); }});
    out.push_back({"TableTreeItem.setBackground", Kind::Color, tableTree,
                   [ttItem](Subject& s, Object* r) { ttItem(s)->setBackground(as<graphics::Color>(r)); }});
    out.push_back({"TableTreeItem.setForeground", Kind::Color, tableTree,
                   [ttItem](Subject& s, Object* r) { ttItem(s)->setForeground(as<graphics::Color>(r)); }});
    // Tool items, each of their images.
    const auto tool = [](Shell* s) {
        auto b = ToolBar::create(s, 0);
        auto i = ToolItem::create(b.get(), KIT::PUSH);
        i->setText("tool");
        return Subject{b, i};
    };
    out.push_back({"ToolItem.setImage", Kind::Image, tool, [](Subject& s, Object* r) {
                       dynamic_cast<ToolItem*>(s.part.get())->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                   }});
    out.push_back({"ToolItem.setHotImage", Kind::Image, tool, [](Subject& s, Object* r) {
                       dynamic_cast<ToolItem*>(s.part.get())->setHotImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                   }});
    out.push_back({"ToolItem.setDisabledImage", Kind::Image, tool, [](Subject& s, Object* r) {
                       auto* i = dynamic_cast<ToolItem*>(s.part.get());
                       i->setDisabledImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                       i->setEnabled(false);
                   }});
    // Images of simple controls.
    out.push_back(
        {"Button.setImage", Kind::Image, [](Shell* s) { return control(Button::create(s, KIT::PUSH)); },
         [](Subject& s, Object* r) { dynamic_cast<Button*>(s.control.get())->setImage(as<graphics::Image>(r)); }});
    out.push_back(
        {"Label.setImage", Kind::Image, [](Shell* s) { return control(Label::create(s, 0)); },
         [](Subject& s, Object* r) { dynamic_cast<Label*>(s.control.get())->setImage(as<graphics::Image>(r)); }});
    // The shell's own image and a menu bar's item and colours.
    out.push_back({"Decorations.setImage", Kind::Image,
                   [](Shell* s) {
                       auto dialog = Shell::create(s, KIT::DIALOG_TRIM);
                       dialog->setBounds(40, 40, 200, 150);
                       dialog->open();
                       return control(dialog);
                   },
                   [](Subject& s, Object* r) {
                       dynamic_cast<Shell*>(s.control.get())->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                   }});
    const auto menuBar = [](Shell* s) {
        auto dialog = Shell::create(s, KIT::DIALOG_TRIM);
        dialog->setBounds(40, 40, 200, 150);
        auto bar = Menu::create(dialog.get(), KIT::BAR);
        dialog->setMenuBar(bar.get());
        auto item = MenuItem::create(bar.get(), KIT::PUSH);
        item->setText("File");
        dialog->open();
        return Subject{dialog, item};
    };
    out.push_back({"MenuItem.setImage", Kind::Image, menuBar, [](Subject& s, Object* r) {
                       dynamic_cast<MenuItem*>(s.part.get())->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                   }});
    out.push_back({"MenuItem.setImage (coloured menu)", Kind::Image,
                   [menuBar](Shell* s) {
                       Subject subject = menuBar(s);
                       auto red = graphics::Color::create(s->getDisplay(), 200, 0, 0);
                       dynamic_cast<MenuItem*>(subject.part.get())->getParent()->setForeground(red.get());
                       return subject;
                   },
                   [](Subject& s, Object* r) {
                       dynamic_cast<MenuItem*>(s.part.get())->setImage(Ref<graphics::Image>(as<graphics::Image>(r)));
                   }});
    out.push_back({"Menu.setBackground", Kind::Color, menuBar, [](Subject& s, Object* r) {
                       dynamic_cast<MenuItem*>(s.part.get())->getParent()->setBackground(as<graphics::Color>(r));
                   }});
    out.push_back({"Menu.setForeground", Kind::Color, menuBar, [](Subject& s, Object* r) {
                       dynamic_cast<MenuItem*>(s.part.get())->getParent()->setForeground(as<graphics::Color>(r));
                   }});
    out.push_back({"Menu.setBackgroundImage", Kind::Image, menuBar, [](Subject& s, Object* r) {
                       dynamic_cast<MenuItem*>(s.part.get())->getParent()->setBackgroundImage(as<graphics::Image>(r));
                   }});
    // A canvas's caret.
    const auto caret = [](Shell* s) {
        auto c = Canvas::create(s, 0);
        auto k = Caret::create(c.get(), 0);
        c->setCaret(k.get());
        c->setFocus();
        return Subject{c, k};
    };
    out.push_back({"Caret.setImage", Kind::Image, caret, [](Subject& s, Object* r) {
                       dynamic_cast<Caret*>(s.part.get())->setImage(as<graphics::Image>(r));
                   }});
    out.push_back({"Caret.setFont", Kind::Font, caret,
                   [](Subject& s, Object* r) { dynamic_cast<Caret*>(s.part.get())->setFont(as<graphics::Font>(r)); }});
    return out;
}

struct HeldResourcesTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->setBounds(10, 10, 420, 320);
        shell->open();
        pump(display.get());
    }
    Ref<Object> resource(Kind kind) {
        switch (kind) {
        case Kind::Image: return graphics::Image::withSize(display.get(), 16, 16);
        case Kind::Font: return graphics::Font::create(display.get(), "Tahoma", 17, KIT::BOLD);
        case Kind::Color: return graphics::Color::create(display.get(), 10, 120, 200);
        case Kind::Cursor: return graphics::Cursor::create(display.get(), 21);  // the hand
        case Kind::Region: {
            auto region = graphics::Region::create(display.get());
            region->add(0, 0, 40, 20);
            return region;
        }
        }
        return nullptr;
    }
    static void dispose(Object* r) {
        if (auto* resource = dynamic_cast<graphics::Resource*>(r)) resource->dispose();
    }
    // Paints the whole shell (its menu bar too) and its children.
    void repaint(Control* c) {
        Shell* s = c->getShell();
        RedrawWindow(s->getHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        UpdateWindow(s->getHandle());
        if (GetMenu(s->getHandle())) DrawMenuBar(s->getHandle());
        pump(display.get());
    }
};

TEST_F(HeldResourcesTest, AResourceDisposedAfterItWasSetIsNeverUsed) {
    DeadUses::seen.clear();
    kit_test::ImportSwap select("gdi32.dll", "SelectObject", reinterpret_cast<void*>(&DeadUses::selectObject));
    DeadUses::select = select.original();
    kit_test::ImportSwap fill("user32.dll", "FillRect", reinterpret_cast<void*>(&DeadUses::fillRect));
    DeadUses::fill = fill.original();
    ASSERT_NE(DeadUses::select, nullptr);
    ASSERT_NE(DeadUses::fill, nullptr);
    int tried = 0;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what + " with a disposed " + name(row.kind));
        Subject subject = row.make(shell.get());
        subject.control->setBounds(0, 0, 200, 120);
        Ref<Object> held = resource(row.kind);
        ASSERT_EQ(kit_test::errorCode([&] {
                      row.set(subject, held.get());
                      repaint(subject.control.get());
                  }),
                  ErrorCode{})
            << "before the dispose";
        dispose(held.get());
        DeadUses::seen.clear();
        DeadUses::counting = true;
        const struct {
            const char* step;
            std::function<void()> run;
        } steps[] = {
            {"paint", [&] { repaint(subject.control.get()); }},
            {"measure", [&] { (void)subject.control->computeSize(KIT::DEFAULT, KIT::DEFAULT, true); }},
            {"lay out",
             [&] {
                 if (auto* c = dynamic_cast<Composite*>(subject.control.get())) c->layout();
                 subject.control->pack();
                 subject.control->setBounds(0, 0, 210, 130);
                 pump(display.get());
             }},
            {"use",
             [&] {
                 if (row.use) row.use(subject);
             }},
            {"paint again", [&] { repaint(subject.control.get()); }},
            {"a new one",
             [&] {
                 // The setter takes a live resource again afterwards.
                 Ref<Object> again = resource(row.kind);
                 row.set(subject, again.get());
                 repaint(subject.control.get());
                 row.set(subject, nullptr);
                 dispose(again.get());
             }},
        };
        for (const auto& step : steps) {
            EXPECT_EQ(kit_test::errorCode(step.run), ErrorCode{}) << step.step;
            EXPECT_EQ(DeadUses::seen, std::vector<std::string>{}) << step.step << ": a deleted object drawn with";
            DeadUses::seen.clear();
        }
        DeadUses::counting = false;
        if (!subject.control->isDisposed()) subject.control->dispose();
        pump(display.get());
        ++tried;
    }
    EXPECT_GT(tried, 100);
}

// A context drawing with what it was given: a font, colour, clipping
// region or pattern disposed after it was set.
TEST_F(HeldResourcesTest, AGraphicsContextDrawsWithNothingDisposed) {
    DeadUses::seen.clear();
    kit_test::ImportSwap select("gdi32.dll", "SelectObject", reinterpret_cast<void*>(&DeadUses::selectObject));
    DeadUses::select = select.original();
    auto canvas = Canvas::create(shell.get(), 0);
    canvas->setBounds(0, 0, 200, 120);
    const struct {
        const char* what;
        Kind kind;
        std::function<void(graphics::GC&, Object*)> set;
    } setters[] = {
        {"setFont", Kind::Font, [](graphics::GC& gc, Object* r) { gc.setFont(as<graphics::Font>(r)); }},
        {"setForeground", Kind::Color, [](graphics::GC& gc, Object* r) { gc.setForeground(as<graphics::Color>(r)); }},
        {"setBackground", Kind::Color, [](graphics::GC& gc, Object* r) { gc.setBackground(as<graphics::Color>(r)); }},
        {"setClipping", Kind::Region,
         [](graphics::GC& gc, Object* r) { gc.setClippingRegion(as<graphics::Region>(r)); }},
    };
    for (const auto& s : setters) {
        SCOPED_TRACE(s.what);
        Ref<graphics::GC> gc = graphics::GC::create(canvas.get());
        Ref<Object> held = resource(s.kind);
        s.set(*gc, held.get());
        gc->drawText("before", 2, 2);
        dispose(held.get());
        DeadUses::counting = true;
        EXPECT_EQ(kit_test::errorCode([&] {
                      gc->drawText("after", 2, 20);
                      gc->fillRectangle(0, 40, 30, 10);
                      gc->drawLine(0, 60, 30, 60);
                      (void)gc->textExtent("after");
                  }),
                  ErrorCode{});
        DeadUses::counting = false;
        EXPECT_EQ(DeadUses::seen, std::vector<std::string>{});
        DeadUses::seen.clear();
        gc->dispose();
    }
}

// A control over a system window class must not let the window delete a
// font it was given: the system's font and the program's stay alive after
// the control is gone.
TEST_F(HeldResourcesTest, AControlLeavesTheFontsItWasGivenAlive) {
    Ref<graphics::Font> own = graphics::Font::create(display.get(), "Tahoma", 15, KIT::NORMAL);
    for (const auto& [className, make] : controls()) {
        SCOPED_TRACE(className);
        for (graphics::Font* font : {static_cast<graphics::Font*>(nullptr), own.get()}) {
            Ref<Control> c = make(shell.get());
            c->setBounds(0, 0, 200, 100);
            c->setFont(font);
            repaint(c.get());
            c->dispose();
            pump(display.get());
            EXPECT_NE(GetObjectType(display->getSystemFontHandle()), 0u) << "the system font";
            EXPECT_NE(GetObjectType(own->handle), 0u) << "the program's font";
        }
    }
    own->dispose();
}

}  // namespace
}  // namespace kit::widgets::test
