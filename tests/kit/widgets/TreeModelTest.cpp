// The tree under random sequences of operations, against a plain model of
// its items: roots and children added at an index or at the end, items
// disposed, child counts set, items and the whole tree emptied and cleared,
// items expanded and collapsed, texts set in every column and out of range,
// columns added and disposed at any index (which moves the texts between
// columns), redraw switched off and on, and paints (which compact the item
// table). After every step the tree answers like the model: counts, items by
// index and indexes of items, parents, texts of every column and expansion.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "WidgetTestSupport.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "support/ModelRun.h"

namespace kit::widgets::test {
namespace {

using model_test::Trial;

// One tree item in the plain model. Children are owned through unique_ptr, so erasing a node frees
// its whole subtree along with it.
struct Node {
    Ref<TreeItem> item;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // texts holds one entry per column slot: its size follows columnSlots through every add,
    // dispose and reset.
    std::vector<std::string> texts{""};  // one per column, at least one
    // The native expanded state, known while the item has children; after
    // its last child goes the system decides what it keeps.
    std::optional<bool> expanded = false;
};

// Texts the steps pick from: empty, short ASCII, two given as escaped bytes, and a long one.
const std::vector<std::string> kTexts = {
    "", "a", "Item", "\xC3\xA9t\xC3\xA9", "\xD7\xA9\xD7\x9C", "a much longer text"};

// Every step changes both the real tree and the model, and compare then checks that the two agree.
// The roots list comes from model_test::Forest.
struct TreeModel : WidgetFixture, model_test::Forest<Node> {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }

    // The result is never below 1, because with no columns the item text alone acts as column 0.
    int columnSlots() const { return std::max<int>(1, static_cast<int>(columns.size())); }

    // Half the time the node is inserted at a random index from 0 up to size, where size means the
    // end; otherwise it is appended. The index is drawn on every call, so each draw consumes the
    // same random numbers whichever path is taken.
    void add(Trial& run, Node* parent) {
        auto& list = siblings(parent);
        const bool atIndex = run.oneIn(2);
        const int index = run.between(0, static_cast<int>(list.size()));
        auto node = std::make_unique<Node>();
        node->parent = parent;
        node->texts.assign(static_cast<size_t>(columnSlots()), "");
        run.step("add under ", where(parent), atIndex ? " at " + std::to_string(index) : " at the end");
        if (parent)
            node->item =
                atIndex ? TreeItem::create(parent->item.get(), 0, index) : TreeItem::create(parent->item.get(), 0);
        else
            node->item = atIndex ? TreeItem::create(tree.get(), 0, index) : TreeItem::create(tree.get(), 0);
        // The model inserts the node at the same position the tree was given.
        list.insert(atIndex ? list.begin() + index : list.end(), std::move(node));
    }

    // The caller disposes the real item first. This only updates the model.
    void remove(Node* n) {
        Node* parent = n->parent;  // `n` is gone after the erase
        auto& list = siblings(parent);
        list.erase(std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == n; }));
        // Once the parent's last child goes, the parent's expanded state becomes unknown.
        if (parent && list.empty()) parent->expanded.reset();
    }

    void setCount(Trial& run, Node* parent) {
        auto& list = siblings(parent);
        // A count from 0 to 4 is drawn. The model is cut to that length or filled up with empty
        // nodes.
        const int count = run.between(0, 4);
        run.step("item count of ", where(parent), " = ", count);
        if (parent)
            parent->item->setItemCount(count);
        else
            tree->setItemCount(count);
        if (static_cast<int>(list.size()) > count) list.resize(static_cast<size_t>(count));
        while (static_cast<int>(list.size()) < count) {
            auto node = std::make_unique<Node>();
            node->parent = parent;
            node->texts.assign(static_cast<size_t>(columnSlots()), "");
            list.push_back(std::move(node));
        }
        // The new items are the tree's: take them from it.
        const std::vector<Ref<TreeItem>> items = parent ? parent->item->getItems() : tree->getItems();
        // The model's new nodes have no item yet, so all items are taken by position from the
        // tree. If the sizes differ, nothing is taken and the mismatch shows up in compare.
        if (items.size() == list.size())
            for (size_t i = 0; i < list.size(); ++i) list[i]->item = items[i];
        if (parent && list.empty()) parent->expanded.reset();
    }

    // Empties every column text of n. With all set, it does the same for every descendant.
    static void clearTexts(Node* n, bool all) {
        std::fill(n->texts.begin(), n->texts.end(), "");
        if (all)
            for (auto& c : n->children) clearTexts(c.get(), true);
    }

    void addColumn(Trial& run) {
        const int n = static_cast<int>(columns.size());
        const bool atIndex = run.oneIn(2);
        const int index = atIndex ? run.between(0, n) : n;
        run.step("add column at ", index);
        columns.insert(columns.begin() + index,
                       atIndex ? TreeColumn::create(tree.get(), 0, index) : TreeColumn::create(tree.get(), 0));
        // The first column adopts the item texts; any other comes in empty.
        if (n > 0)
            for (Node* node : allNodes()) node->texts.insert(node->texts.begin() + index, "");
    }

    void removeColumn(Trial& run) {
        // The caller only calls this when at least one column exists, so the range 0 to size-1 is
        // never empty.
        const int index = run.between(0, static_cast<int>(columns.size()) - 1);
        run.step("dispose column ", index);
        columns[static_cast<size_t>(index)]->dispose();
        columns.erase(columns.begin() + index);
        // The last column gone, the item text stays; otherwise the column's texts go.
        for (Node* node : allNodes())
            if (columns.empty())
                node->texts.resize(1);
            else
                node->texts.erase(node->texts.begin() + index);
    }

    // Checks the children of parent, or of the roots when it is null, against the tree by every
    // path: count, getItems, getItem by index, indexOf, parent, owning tree and each column's
    // text. It then recurses into each child.
    void compareChildren(Trial& run, Node* parent) {
        auto& list = siblings(parent);
        const std::string at = where(parent);
        const int count = parent ? parent->item->getItemCount() : tree->getItemCount();
        run.expectEq(count, static_cast<int>(list.size()), at + " item count");
        const std::vector<Ref<TreeItem>> items = parent ? parent->item->getItems() : tree->getItems();
        run.expectEq(items.size(), list.size(), at + " items");
        for (size_t i = 0; i < list.size(); ++i) {
            Node* n = list[i].get();
            const std::string here = at + "/" + std::to_string(i);
            const auto index = static_cast<int>(i);
            run.expect(items[i].get() == n->item.get(), here + " in getItems");
            run.expect((parent ? parent->item->getItem(index) : tree->getItem(index)).get() == n->item.get(),
                       here + " by index");
            run.expectEq(parent ? parent->item->indexOf(n->item.get()) : tree->indexOf(n->item.get()), index,
                         here + " index of");
            run.expect(n->item->getParentItem().get() == (parent ? parent->item.get() : nullptr), here + " parent");
            run.expect(n->item->getParent() == tree.get(), here + " tree");
            // The loop runs from -1 through columnSlots, so one column past each end is asked too.
            // Both must answer "".
            for (int c = -1; c <= columnSlots(); ++c) {
                const std::string expected =
                    c >= 0 && c < static_cast<int>(n->texts.size()) ? n->texts[static_cast<size_t>(c)] : "";
                run.expectEq(n->item->getTextAt(c), expected, here + " text of column " + std::to_string(c));
            }
            run.expectEq(n->item->getText(), n->texts[0], here + " text");
            // Expansion is compared only while the model knows the state and the node has
            // children.
            if (n->expanded && !n->children.empty())
                run.expectEq(n->item->getExpanded(), *n->expanded, here + " expanded");
            compareChildren(run, n);
        }
    }

    void compare(Trial& run) {
        run.expectEq(tree->getColumnCount(), static_cast<int>(columns.size()), "column count");
        for (size_t i = 0; i < columns.size(); ++i)
            run.expectEq(tree->indexOfColumn(columns[i].get()), static_cast<int>(i), "column index");
        compareChildren(run, nullptr);
    }

    // randomNode may return null when the model is empty. The cases that need a node then do
    // nothing, except setCount and the clears, which act on the roots. A draw from 0 to 15 weights
    // the operations: 2 in 16 add a root, 3 in 16 add a child, and the paint takes draw 15.
    void step(Trial& run) {
        Node* n = randomNode(run);
        switch (run.between(0, 15)) {
        case 0:
        case 1: add(run, nullptr); break;
        case 2:
        case 3:
        case 4:
            if (n) add(run, n);
            break;
        case 5:
            if (n) {
                run.step("dispose ", where(n));
                n->item->dispose();
                remove(n);
            }
            break;
        case 6:
        case 7:
            if (n) {
                // One draw in three collapses and the rest expand, so expanding happens twice as
                // often.
                const bool expand = run.oneIn(3) ? false : true;
                run.step(expand ? "expand " : "collapse ", where(n));
                n->item->setExpanded(expand);
                // The model records the new state only when there are children, since without them
                // the system decides what it keeps.
                if (!n->children.empty()) n->expanded = expand;
            }
            break;
        case 8:
        case 9:
            if (n) {
                // The column is drawn from -1 through columnSlots, so out-of-range columns are
                // tried as well. For those the model stays unchanged.
                const int column = run.between(-1, columnSlots());
                const std::string& text = run.pick(kTexts);
                run.step("text of ", where(n), " column ", column, " = ", model_test::quoted(text));
                // For column 0, setText and setTextAt are each used half the time, so the two
                // paths are held to the same result.
                if (column == 0 && run.oneIn(2))
                    n->item->setText(text);
                else
                    n->item->setTextAt(column, text);
                if (column >= 0 && column < columnSlots()) n->texts[static_cast<size_t>(column)] = text;
            }
            break;
        case 10:
            if (columns.size() < 4) addColumn(run);
            break;
        case 11:
            if (!columns.empty()) removeColumn(run);
            break;
        case 12:
            // setCount runs half the time. Otherwise removeAll runs with probability one in four,
            // and in the remaining draws the step does nothing.
            if (run.oneIn(2))
                setCount(run, n);
            else if (run.oneIn(4)) {
                run.step("remove all under ", where(n));
                if (n) {
                    n->item->removeAll();
                    n->children.clear();
                    n->expanded.reset();
                } else {
                    tree->removeAll();
                    roots.clear();
                }
            }
            break;
        case 13: {
            const bool all = run.oneIn(2);
            if (n && run.oneIn(2)) {
                run.step("clear all below ", where(n), all ? ", deep" : "");
                // clearAll below n clears n's children, and their subtrees too when all is set,
                // but never n itself.
                n->item->clearAll(all);
                for (auto& c : n->children) clearTexts(c.get(), all);
            } else if (n) {
                auto& list = siblings(n->parent);
                // n's index among its siblings is taken from the model, since clearItem and clear
                // take an index.
                const int index = static_cast<int>(
                    std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == n; }) - list.begin());
                run.step("clear ", where(n), all ? ", deep" : "");
                if (n->parent)
                    n->parent->item->clearItem(index, all);
                else
                    tree->clear(index, all);
                clearTexts(n, all);
            } else {
                run.step("clear all", all ? ", deep" : "");
                tree->clearAll(all);
                for (auto& r : roots) clearTexts(r.get(), all);
            }
            break;
        }
        case 14: {
            const bool redraw = run.oneIn(2);
            run.step("redraw ", redraw ? "on" : "off");
            tree->setRedraw(redraw);
            break;
        }
        default:
            run.step("paint");
            // The tree window is invalidated and its top window updated, then the pump delivers
            // the paint. Per the file's opening comment, this is what compacts the item table.
            InvalidateRect(tree->getHandle(), nullptr, TRUE);
            UpdateWindow(tree->topHandle());
            pump(display.get());
            break;
        }
    }

    Ref<Tree> tree;
    std::vector<Ref<TreeColumn>> columns;
};

TEST_F(TreeModel, RandomEditsAgreeWithAPlainModel) {
    // Twelve seeds are run. Each makes a fresh SINGLE or MULTI tree and performs 60 random steps,
    // comparing after every one.
    model_test::forEachSeed(12, [&](Trial& run) {
        tree = Tree::create(shell.get(), run.oneIn(2) ? KIT::MULTI : KIT::SINGLE);
        const model_test::Finally disposeTree{[&] { tree->dispose(); }};
        tree->setBounds(0, 0, 300, 200);
        // The fixture persists across seeds, so the model's roots and columns are emptied to match
        // the new, empty tree.
        roots.clear();
        columns.clear();
        for (int i = 0; i < 60; ++i) {
            step(run);
            compare(run);
        }
    });
}

}  // namespace
}  // namespace kit::widgets::test
