// The custom widgets and their editors made and ended, many times, in each
// way they can end; afterwards the process holds what it held before
// (support/Lifetimes.h). An editor is the caller's: it ends when its last
// reference goes or with the control it edits.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "kit/custom/CLabel.h"
#include "kit/custom/ControlEditor.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/TableEditor.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/custom/TreeEditor.h"
#include "kit/graphics/Color.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/zentavo/LinkText.h"
#include "support/LifetimeWays.h"
#include "LifetimeClasses.inc"

namespace {

using namespace kit::custom;
using namespace qltest::lifetimes::widget_ways;
using kit::widgets::Button;
using kit::widgets::Label;
using kit::widgets::Table;
using kit::widgets::TableItem;
using kit::widgets::Text;
using kit::widgets::Tree;
using kit::widgets::TreeItem;
using qltest::lifetimes::Row;
using qltest::lifetimes::Way;

Made styledText(Composite* p) {
    Ref<StyledText> t = StyledText::create(p, KIT::MULTI | KIT::V_SCROLL | KIT::H_SCROLL | KIT::WRAP);
    t->setText("first line\nsecond, longer line\n\xe2\x82\xac third");
    t->setStyleRange(kit::kithelper::make<StyleRange>(0, 5, t->getForeground(), t->getBackground()));
    t->setSelection(3, 14);
    return {t, nullptr};
}

Made tableTree(Composite* p) {
    Ref<TableTree> t = TableTree::create(p, KIT::CHECK);
    Ref<TableTreeItem> root = TableTreeItem::create(t.get(), KIT::NONE);
    root->setText("root");
    TableTreeItem::createChild(root.get(), KIT::NONE)->setText("leaf");
    root->setExpanded(true);
    return {t, nullptr};
}

// An editor over a control of its own, made in `p`: the caller keeps only
// the control, so the editor ends with its last reference (or with the
// control's shell).
Ref<Composite> tableEdited(Composite* p) {
    Ref<Table> table = Table::create(p, KIT::NONE);
    Ref<TableItem> item = TableItem::create(table.get(), KIT::NONE);
    item->setText("row");
    Ref<TableEditor> editor = TableEditor::create(table.get());
    editor->setEditor(Text::create(table.get(), KIT::NONE).get(), item.get(), 0);
    return table;
}

Ref<Composite> treeEdited(Composite* p) {
    Ref<Tree> tree = Tree::create(p, KIT::NONE);
    Ref<TreeItem> item = TreeItem::create(tree.get(), KIT::NONE);
    item->setText("node");
    Ref<TreeEditor> editor = TreeEditor::create(tree.get());
    editor->setEditor(Text::create(tree.get(), KIT::NONE).get(), item.get());
    return tree;
}

Ref<Composite> composedEdited(Composite* p) {
    Ref<Composite> c = Composite::create(p, KIT::NONE);
    Ref<ControlEditor> editor = ControlEditor::create(c.get());
    editor->setEditor(Button::create(c.get(), KIT::PUSH).get());
    return c;
}

// The controls that outlive the editors made over them: what an editor
// hooks on its control must go with the editor, not with the control.
Table* keptTable() {
    static Ref<Table> t = [] {
        Ref<Table> table = Table::create(host(), KIT::NONE);
        TableItem::create(table.get(), KIT::NONE)->setText("row");
        return table;
    }();
    return t.get();
}

Tree* keptTree() {
    static Ref<Tree> t = [] {
        Ref<Tree> tree = Tree::create(host(), KIT::NONE);
        TreeItem::create(tree.get(), KIT::NONE)->setText("node");
        return tree;
    }();
    return t.get();
}

Composite* keptComposite() {
    static Ref<Composite> c = Composite::create(host(), KIT::NONE);
    return c.get();
}

// The listeners the kept controls hold, of every event.
long long keptListeners() { return listenersHeldBy({keptTable(), keptTree(), keptComposite()}); }

// An editor made over a kept control, given `editing` to edit, and dropped.
template <class Editor, class Control>
void droppedOver(Control* control, const std::function<void(Editor*, kit::widgets::Control*)>& edit) {
    Ref<Text> text = Text::create(control, KIT::NONE);
    {
        Ref<Editor> editor = Editor::create(control);
        edit(editor.get(), text.get());
    }
    text->dispose();
}

std::vector<Way> editorWays(const std::function<Ref<Composite>(Composite*)>& make,
                            const std::function<void()>& dropped) {
    return {
        {"its last reference dropped, its control kept", dropped},
        {"its control disposed",
         [make] {
             Ref<Composite> owner = make(host());
             owner->dispose();
         }},
        {"its control's shell closed",
         [make] {
             Ref<Shell> s = Shell::create(display(), KIT::SHELL_TRIM);
             for (int i = 0; i < kPerContainer; ++i) make(s.get());
             s->close();
         },
         kShellRuns, kShellWhy, false},
    };
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"kit::custom::CLabel", ways([](Composite* p) {
             Ref<CLabel> l = CLabel::create(p, KIT::SHADOW_IN);
             l->setText("a label that is longer than its room \xe2\x80\xa6");
             l->setToolTipText("tip");
             return Made{l, nullptr};
         })},
        {"kit::custom::SashForm", ways([](Composite* p) {
             Ref<SashForm> f = SashForm::create(p, KIT::HORIZONTAL);
             Label::create(f.get(), KIT::NONE);
             Button::create(f.get(), KIT::PUSH);
             f->setWeights({1, 3});
             return Made{f, nullptr};
         })},
        // Each text posts its idle layout to the display's queue: the
        // runnables of a run's texts wait together until the next settling,
        // within the slots the queue keeps (grown before the counts, see
        // LifetimeWays.h).
        {"kit::custom::StyledText", ways(styledText)},
        {"kit::custom::TableTree", ways(tableTree)},
        {"kit::custom::TableTreeItem", ways([](Composite* p) {
             Ref<TableTree> t = TableTree::create(p, KIT::NONE);
             Ref<TableTreeItem> i = TableTreeItem::create(t.get(), KIT::NONE);
             TableTreeItem::createChild(i.get(), KIT::NONE);
             return Made{i, t};
         })},
        {"kit::zentavo::LinkText", ways([](Composite* p) {
             return Made{kit::zentavo::LinkText::create(p, KIT::NONE, "https://example.com/"), nullptr};
         })},
        {"kit::custom::ControlEditor",
         editorWays(composedEdited,
                    [] {
                        droppedOver<ControlEditor>(keptComposite(),
                                                   [](ControlEditor* e, kit::widgets::Control* c) { e->setEditor(c); });
                    })},
        {"kit::custom::TableEditor", editorWays(tableEdited,
                                                [] {
                                                    droppedOver<TableEditor>(
                                                        keptTable(), [](TableEditor* e, kit::widgets::Control* c) {
                                                            e->setEditor(c, keptTable()->getItem(0).get(), 0);
                                                        });
                                                })},
        {"kit::custom::TreeEditor", editorWays(treeEdited,
                                               [] {
                                                   droppedOver<TreeEditor>(
                                                       keptTree(), [](TreeEditor* e, kit::widgets::Control* c) {
                                                           e->setEditor(c, keptTree()->getItem(0).get());
                                                       });
                                               })},
    };
    return r;
}

const std::set<std::string> kEditors = {"kit::custom::ControlEditor", "kit::custom::TableEditor",
                                        "kit::custom::TreeEditor"};

TEST(CustomLifetimes, EveryClassHasARow) {
    EXPECT_EQ(
        qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(lifetime_classes::custom, rows(), kEditors)), "");
}

TEST(CustomLifetimes, EndingLeavesNothingBehind) {
    EXPECT_EQ(qltest::lifetimes::widgetLeaks(rows(), {{"kept controls' listeners", keptListeners}}), "");
}

}  // namespace
