// The table tree under random sequences of operations, against a plain model
// of its nodes: roots and children added at an index or at the end, nodes
// disposed, expanded and collapsed, shown (which expands their ancestors),
// texts set in every column and out of range, table columns added and
// disposed at any index, the tree emptied. After every step the tree answers
// like the model (counts, nodes by index and indexes of nodes, parents,
// indents, texts, expansion and visibility) and the inner table holds one
// row per visible node in depth-first order, each row with its node's
// indent and (while no column changed under it) expand image and texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "support/ModelRun.h"

namespace kit::custom {
namespace {

using model_test::Trial;
using widgets::test::pump;
using widgets::test::WidgetFixture;

// One node of the model. It owns its children in the order the tree holds them, item is the tree
// item it stands for, and parent is null for a root.
struct Node {
    Ref<TableTreeItem> item;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::string> texts;  // the node's own texts; shorter than the columns until set
    bool expanded = false;
    // The texts of the node's row, as made from the node's texts: unknown
    // while hidden, and once a column came or went under the row (the table
    // moves its cells, texts and images, by its own rule).
    std::optional<std::vector<std::string>> rowTexts;
};

// Texts picked at random for setText, from empty to long, some written as UTF-8 byte escapes.
const std::vector<std::string> kTexts = {
    "", "a", "Node", "\xC3\xA9t\xC3\xA9", "\xD7\xA9\xD7\x9C", "a much longer text"};

// Fixture and model in one; columns mirrors the inner table's columns in their order.
struct TableTreeModel : WidgetFixture, model_test::Forest<Node> {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }

    // A table without columns still shows column 0, so there is always at least one slot: no
    // columns gives 1, three columns give 3.
    int columnSlots() const { return std::max<int>(1, static_cast<int>(columns.size())); }
    // A root is always visible; any other node is visible only when its parent is both visible and
    // expanded.
    static bool visible(const Node* n) { return !n->parent || (visible(n->parent) && n->parent->expanded); }
    // Roots have depth 0; compareNodes expects each node's indent, and its row's image indent, to
    // equal this.
    static int depth(const Node* n) { return n->parent ? depth(n->parent) + 1 : 0; }
    // The texts a freshly made row should show: the node's texts cut or padded with empty strings
    // to columnSlots, so texts {"a"} with three columns give {"a", "", ""}.
    std::vector<std::string> rowFrom(const Node* n) const {
        std::vector<std::string> row(static_cast<size_t>(columnSlots()));
        for (size_t c = 0; c < row.size() && c < n->texts.size(); ++c) row[c] = n->texts[c];
        return row;
    }
    // After a step: rows made for nodes that became visible, forgotten for hidden ones.
    void updateRows(const std::vector<Node*>& visibleBefore) {
        for (Node* n : allNodes()) {
            const bool was = std::find(visibleBefore.begin(), visibleBefore.end(), n) != visibleBefore.end();
            // A node that was already visible keeps what is tracked, so row texts reset by a
            // column change stay unknown until the node is hidden and shown again.
            if (!visible(n))
                n->rowTexts.reset();
            else if (!was)
                n->rowTexts = rowFrom(n);
        }
    }
    // Expands every ancestor from the root down, then the node itself, each only if it has
    // children.
    void expandItem(Node* n) {
        if (n->parent) expandItem(n->parent);
        if (!n->children.empty()) n->expanded = true;
    }

    void add(Trial& run, Node* parent) {
        auto& list = siblings(parent);
        // Half the time -1, which appends; otherwise 0 up to the list's size inclusive, which
        // inserts before that sibling or at the end.
        const int index = run.oneIn(2) ? -1 : run.between(0, static_cast<int>(list.size()));
        auto node = std::make_unique<Node>();
        node->parent = parent;
        run.step("add under ", where(parent), " at ", index);
        node->item = parent ? TableTreeItem::createChild(parent->item.get(), 0, index)
                            : TableTreeItem::create(tree.get(), 0, index);
        // The model inserts at the same place the tree was asked to, with -1 going to the end.
        list.insert(index < 0 ? list.end() : list.begin() + index, std::move(node));
    }

    void setText(Trial& run, Node* n) {
        // Columns -1 and columnSlots are picked too; both are out of range and must change
        // nothing.
        const int column = run.between(-1, columnSlots());
        const std::string& text = run.pick(kTexts);
        run.step("text of ", where(n), " column ", column, " = ", model_test::quoted(text));
        // For column 0, setText is used half the time, and the model treats it as setTextAt(0).
        if (column == 0 && run.oneIn(2))
            n->item->setText(text);
        else
            n->item->setTextAt(column, text);
        // Out of range: nothing is stored, so compareNodes expects the tree to keep no text there
        // either.
        if (column < 0 || column >= columnSlots()) return;
        // Grown to columnSlots but never shrunk, so after a column is disposed the node's texts
        // keep their indexes.
        if (static_cast<int>(n->texts.size()) < columnSlots()) n->texts.resize(static_cast<size_t>(columnSlots()));
        n->texts[static_cast<size_t>(column)] = text;
        // A row whose texts are known shows the new text only if it has that column.
        if (n->rowTexts && column < static_cast<int>(n->rowTexts->size()))
            (*n->rowTexts)[static_cast<size_t>(column)] = text;
    }

    // Checks one level of the model against the tree, both as a list and item by item, then
    // recurses into each node's children; a null parent means the roots.
    void compareNodes(Trial& run, Node* parent) {
        auto& list = siblings(parent);
        const std::string at = where(parent);
        run.expectEq(parent ? parent->item->getItemCount() : tree->getItemCount(), static_cast<int>(list.size()),
                     at + " item count");
        const std::vector<Ref<TableTreeItem>> items = parent ? parent->item->getItems() : tree->getItems();
        run.expectEq(items.size(), list.size(), at + " items");
        for (size_t i = 0; i < list.size(); ++i) {
            Node* n = list[i].get();
            const std::string here = at + "/" + std::to_string(i);
            const auto index = static_cast<int>(i);
            run.expect(items[i].get() == n->item.get(), here + " in getItems");
            run.expect((parent ? parent->item->getItem(index) : tree->getItem(index)) == n->item.get(),
                       here + " by index");
            run.expectEq(parent ? parent->item->indexOf(n->item.get()) : tree->indexOf(n->item.get()), index,
                         here + " index of");
            run.expect(n->item->getParentItem() == (parent ? parent->item.get() : nullptr), here + " parent");
            run.expectEq(n->item->getIndent(), depth(n), here + " indent");
            run.expectEq(n->item->getExpanded(), n->expanded, here + " expanded");
            run.expectEq(n->item->getVisible(), visible(n), here + " visible");
            // From -1 to columnSlots, one past each end; the expected text is the stored one where
            // the model has it and empty elsewhere.
            for (int c = -1; c <= columnSlots(); ++c) {
                const std::string expected =
                    c >= 0 && c < static_cast<int>(n->texts.size()) ? n->texts[static_cast<size_t>(c)] : "";
                run.expectEq(n->item->getTextAt(c), expected, here + " text of column " + std::to_string(c));
            }
            compareNodes(run, n);
        }
    }

    // The visible nodes, in allNodes order, must match the table's rows one for one, each row
    // leading to its node and back.
    void compareRows(Trial& run) {
        widgets::Table* table = tree->getTable();
        std::vector<Node*> shown;
        for (Node* n : allNodes())
            if (visible(n)) shown.push_back(n);
        run.expectEq(table->getItemCount(), static_cast<int>(shown.size()), "rows");
        for (size_t r = 0; r < shown.size(); ++r) {
            Node* n = shown[r];
            const std::string here = "row " + std::to_string(r) + " (" + where(n) + ")";
            Ref<widgets::TableItem> row = table->getItem(static_cast<int>(r));
            run.expect(row.get() == n->item->getTableItem(), here + " is the node's row");
            run.expect(tree->getItemForTableItem(row.get()) == n->item.get(), here + " leads to the node");
            run.expectEq(row->getImageIndent(), depth(n), here + " image indent");
            // A leaf shows no image; a parent shows the minus image while expanded and the plus
            // image while collapsed.
            graphics::Image* box = n->children.empty() ? nullptr
                                   : n->expanded       ? tree->getMinusImage()
                                                       : tree->getPlusImage();
            // Image and texts are compared only while the row texts are known, which stops after a
            // column change under the row.
            if (n->rowTexts) run.expect(row->getImage().get() == box, here + " expand image");
            if (n->rowTexts)
                for (size_t c = 0; c < n->rowTexts->size(); ++c)
                    run.expectEq(row->getTextAt(static_cast<int>(c)), (*n->rowTexts)[c],
                                 here + " text of column " + std::to_string(c));
        }
    }

    // One random operation out of fourteen weighted cases: 0–1 add a root, 2–4 add a child, 5
    // dispose, 6–7 expand or collapse, 8–9 set a text, 10–11 change columns, 12 show or remove
    // all, 13 paint.
    void step(Trial& run) {
        Node* n = randomNode(run);
        switch (run.between(0, 13)) {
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
                auto& list = siblings(n->parent);
                n->item->dispose();
                // Erasing the node from its siblings drops its whole subtree from the model, as
                // dispose does to the tree.
                list.erase(std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == n; }));
            }
            break;
        case 6:
        case 7:
            if (n) {
                // Expands two times in three, collapses otherwise.
                const bool expand = !run.oneIn(3);
                run.step(expand ? "expand " : "collapse ", where(n));
                n->item->setExpanded(expand);
                // A leaf never counts as expanded in the model, whatever was asked of it.
                if (!n->children.empty()) n->expanded = expand;
            }
            break;
        case 8:
        case 9:
            if (n) setText(run, n);
            break;
        case 10:
            // At most four columns are added.
            if (columns.size() < 4) {
                const int index = run.between(0, static_cast<int>(columns.size()));
                run.step("add column at ", index);
                columns.insert(columns.begin() + index, widgets::TableColumn::create(tree->getTable(), 0, index));
                // Any column change makes every row's texts unknown until that row is made again.
                for (Node* node : allNodes()) node->rowTexts.reset();
            }
            break;
        case 11:
            if (!columns.empty()) {
                const int index = run.between(0, static_cast<int>(columns.size()) - 1);
                run.step("dispose column ", index);
                columns[static_cast<size_t>(index)]->dispose();
                columns.erase(columns.begin() + index);
                for (Node* node : allNodes()) node->rowTexts.reset();
            }
            break;
        case 12:
            if (n && run.oneIn(2)) {
                run.step("show ", where(n));
                tree->showItem(n->item.get());
                // Only a hidden node changes the model; showing a node that is already visible
                // expands nothing.
                if (!visible(n)) expandItem(n);
            } else if (run.oneIn(4)) {
                run.step("remove all");
                tree->removeAll();
                roots.clear();
            }
            break;
        default:
            // Paints and pumps so drawing runs between edits; the model stays as it is.
            run.step("paint");
            tree->redraw();
            tree->update();
            pump(display.get());
            break;
        }
    }

    Ref<TableTree> tree;
    std::vector<Ref<widgets::TableColumn>> columns;
};

TEST_F(TableTreeModel, RandomEditsAgreeWithAPlainModel) {
    // Twelve seeded runs, each with a fresh tree (multi-selection half the time) taking 60 random
    // steps that are checked after each one.
    model_test::forEachSeed(12, [&](Trial& run) {
        tree = TableTree::create(shell.get(), run.oneIn(2) ? KIT::MULTI : 0);
        // Disposes this run's tree when the run's scope ends.
        const model_test::Finally disposeTree{[&] { tree->dispose(); }};
        tree->setBounds(0, 0, 300, 200);
        roots.clear();
        columns.clear();
        for (int i = 0; i < 60; ++i) {
            // Visibility is taken before the step so that updateRows can tell which nodes just
            // became visible.
            std::vector<Node*> visibleBefore;
            for (Node* node : allNodes())
                if (visible(node)) visibleBefore.push_back(node);
            step(run);
            updateRows(visibleBefore);
            compareNodes(run, nullptr);
            compareRows(run);
        }
    });
}

}  // namespace
}  // namespace kit::custom
