// The table tree's rows and a row's children in the removal table of the
// widget tests: each leaves, with its table row, while a Dispose listener of
// one that goes changes the container.
#include "../widgets/RemovalModel.h"

#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/widgets/Table.h"

// After the toolkit's headers, which include the system's their own way.
#include <commctrl.h>

namespace kit::widgets::test {
namespace {

using custom::TableTree;
using custom::TableTreeItem;

int tableRows(TableTree* tree) {
    return static_cast<int>(SendMessageW(tree->getTable()->getHandle(), LVM_GETITEMCOUNT, 0, 0));
}

Kind tableTreeKind() {
    Kind k;
    k.name = "TableTree";
    k.make = [](Shell* shell) {
        Ref<TableTree> tree = TableTree::create(shell, KIT::NONE);
        tree->setBounds(0, 0, 300, 200);
        for (int i = 0; i < CHILDREN; ++i) TableTreeItem::create(tree.get(), KIT::NONE);
        return Ref<Widget>(tree);
    };
    k.add = [](Widget* c) { return Ref<Widget>(TableTreeItem::create(as<TableTree>(c), KIT::NONE)); };
    k.children = [](Widget* c) { return widen(as<TableTree>(c)->getItems()); };
    k.count = [](Widget* c) { return as<TableTree>(c)->getItemCount(); };
    k.nativeCount = [](Widget* c) { return tableRows(as<TableTree>(c)); };
    k.removals = {
        {"removeAll()", {0, 1, 2, 3, 4, 5}, [](Widget* c, const Children&) { as<TableTree>(c)->removeAll(); }},
        disposingOne(0),
        disposingOne(3),
        disposingContainer(),
    };
    return k;
}

// The children of the tree's only root row, expanded: each has a table row.
Kind tableTreeItemKind() {
    Kind k;
    k.name = "TableTreeItem";
    k.make = [](Shell* shell) {
        Ref<TableTree> tree = TableTree::create(shell, KIT::NONE);
        tree->setBounds(0, 0, 300, 200);
        Ref<TableTreeItem> node = TableTreeItem::create(tree.get(), KIT::NONE);
        for (int i = 0; i < CHILDREN; ++i) TableTreeItem::createChild(node.get(), KIT::NONE);
        node->setExpanded(true);
        return Ref<Widget>(node);
    };
    k.add = [](Widget* c) { return Ref<Widget>(TableTreeItem::createChild(as<TableTreeItem>(c), KIT::NONE)); };
    k.children = [](Widget* c) { return widen(as<TableTreeItem>(c)->getItems()); };
    k.count = [](Widget* c) { return as<TableTreeItem>(c)->getItemCount(); };
    // The node's own row and one per child.
    k.nativeCount = [](Widget* c) { return tableRows(as<TableTreeItem>(c)->getParent()) - 1; };
    k.removals = {disposingOne(0), disposingOne(3), disposingContainer()};
    return k;
}

TEST_F(RemovalListeners, TableTree) { runKind(tableTreeKind()); }
TEST_F(RemovalListeners, TableTreeItem) { runKind(tableTreeItemKind()); }

}  // namespace
}  // namespace kit::widgets::test
