// The custom widgets and their editors made and ended, many times, in each
// way they can end; afterwards the process holds what it held before
// (support/Lifetimes.h). An editor is the caller's: it ends when its last
// reference goes or with the control it edits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

namespace {

// The kernel handles counted now (counted from the first tallies made).
long long kernelHandles() {
    static const auto counting = qltest::process_tallies::tallies();
    return qltest::process_tallies::Counting::count();
}

// How much the count of kernel handles grew while a thread waited, for the
// first time, for a new lock kept for the program (`waitFor` takes it while
// this thread holds it); -1 when the waiter was never seen waiting.
template <class Lock>
long long grownByAFirstWait(const std::function<void(Lock&)>& waitFor) {
    using qltest::process_tallies::mutexWaitEvents;
    auto* kept = new Lock;  // never freed: kept for the program, as the runtime's own locks are
    const long long before = kernelHandles();
    const long long seen = mutexWaitEvents.load();
    std::unique_lock<Lock> held(*kept);
    std::thread waiter([&] { waitFor(*kept); });
    // The waiter makes the lock's event and waits on it; the lock is let go then.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qltest::scaledMs(10000));
    while (mutexWaitEvents.load() == seen && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool waited = mutexWaitEvents.load() != seen;
    held.unlock();
    waiter.join();
    return waited ? kernelHandles() - before : -1;
}

}  // namespace

// The count of kernel handles leaves out a mutex's own event: a lock kept
// for the program makes one the first time a thread has to wait for it, in
// whichever run that happens (the threading runtime's list of threads does
// when a join meets the end of the thread it joins), and keeps it. A handle
// the code makes itself still counts.
TEST(CustomLifetimes, AKeptLocksFirstWaitIsNoHandleOfTheRun) {
    EXPECT_EQ(grownByAFirstWait<std::mutex>([](std::mutex& m) { std::lock_guard<std::mutex> g(m); }), 0) << "a mutex";
    EXPECT_EQ(grownByAFirstWait<std::timed_mutex>([](std::timed_mutex& m) {
                  if (m.try_lock_for(std::chrono::seconds(60))) m.unlock();
              }),
              0)
        << "a timed mutex";
    const long long before = kernelHandles();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(kernelHandles(), before + 1) << "an event the code made";
    CloseHandle(event);
    EXPECT_EQ(kernelHandles(), before);
}

}  // namespace
