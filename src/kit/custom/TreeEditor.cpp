/*
 * Keeps a control over one cell of a tree and places it again whenever the cell may have moved.
 * create wires three callbacks through a weak reference, so none of them keeps the editor alive: a
 * column listener, a settle timer that lays out again, and an expand/collapse listener that hides
 * the control until a posted task lays it out. Each setter changes the item, column or control and
 * then calls resize. unhookTree takes the hooks off the tree, from dispose or from the destructor.
 */
#include "kit/custom/TreeEditor.h"

#include <algorithm>

#include "kit/custom/CellEditing.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"

namespace kit::custom {

TreeEditor::TreeEditor(widgets::Tree* owner) : ControlEditor(owner), tree(owner) { grabVertical = true; }

TreeEditor::~TreeEditor() {
    unhookQuietly([this] { unhookTree(); });
}

Ref<TreeEditor> TreeEditor::create(widgets::Tree* tree) {
    Ref<TreeEditor> editor(new TreeEditor(tree));
    editor->hookParent();
    // Callbacks hold only this weak reference and lock it on each call; once the editor is gone
    // they do nothing.
    WeakRef<TreeEditor> self(editor);
    editor->columnListener =
        widgets::Listener::dgListener([self](widgets::Event*) { cellediting::followColumn(self); });
    editor->timer = kithelper::Runnable::fromDelegate([self] {
        if (Ref<TreeEditor> e = self.lock()) e->layout();
    });
    // Rows move once an expansion is done: hide the editor until then.
    editor->treeListener = widgets::Listener::dgListener([self](widgets::Event*) {
        Ref<TreeEditor> e = self.lock();
        if (!e || !e->hasLiveEditor()) return;
        // Hidden at once, because the rows shift only after the expansion is done; the posted task
        // shows the control again at the new place.
        e->editor->setVisible(false);
        e->tree->getDisplay()->asyncExec(kithelper::Runnable::fromDelegate([self] {
            Ref<TreeEditor> later = self.lock();
            // The tree may be disposed, or the control removed, between posting the task and
            // running it.
            if (!later || !later->hasLiveEditor() || !later->tree || later->tree->isDisposed()) return;
            later->layout();
            later->editor->setVisible(true);
        }));
    });
    tree->addListener(KIT::Expand, cellediting::asListener(editor->treeListener));
    tree->addListener(KIT::Collapse, cellediting::asListener(editor->treeListener));
    return editor;
}

graphics::Rectangle TreeEditor::computeBounds() {
    // A column of -1 means there is no cell, so the rectangle is empty.
    if (!tree || !item || column == -1 || item->isDisposed()) return {0, 0, 0, 0};
    // Without columns an item's bounds cover only its text.
    bool widen = grabHorizontal && tree->getColumnCount() == 0;
    graphics::Rectangle cell = cellediting::cellBounds(item.get(), column, tree->getClientArea(), widen);
    graphics::Rectangle rect = place(cell);
    // place may push the control left of the cell; clamping keeps it off the expand sign, e.g. a
    // cell at x=40 placed at x=30 gives x=40.
    rect.x = std::max(rect.x, cell.x);
    return rect;
}

widgets::Display* TreeEditor::getDisplayOfOwner() const {
    return tree && !tree->isDisposed() ? tree->getDisplay() : nullptr;
}

void TreeEditor::layout() {
    if (cellediting::canPlace(tree.get(), item.get(), column)) ControlEditor::layout();
}

void TreeEditor::resize() {
    layout();
    // Lays out now, then restarts the timer so that layout runs once more later.
    cellediting::restartTimer(tree.get(), timer);
}

void TreeEditor::setColumn(int index) {
    if (!tree) return;  // disposed
    // Checked before moveColumn: with no columns any index counts, while with 3 columns an index
    // of 5 moves the listener but skips resize.
    bool exists = tree->getColumnCount() == 0 || (index >= 0 && index < tree->getColumnCount());
    column = cellediting::moveColumn(tree.get(), column, index, columnListener);
    if (exists) resize();
}

void TreeEditor::setItem(widgets::TreeItem* node) {
    item = Ref<widgets::TreeItem>(node);
    resize();
}

void TreeEditor::setEditor(widgets::Control* control) {
    ControlEditor::setEditor(control);
    resize();
}

void TreeEditor::setEditor(widgets::Control* control, widgets::TreeItem* node) {
    setItem(node);
    setEditor(control);
}

void TreeEditor::unhookTree() {
    if (!tree || tree->isDisposed()) return;
    cellediting::unhookColumn(tree.get(), column, columnListener);
    tree->removeListener(KIT::Expand, cellediting::asListener(treeListener));
    tree->removeListener(KIT::Collapse, cellediting::asListener(treeListener));
    if (timer) tree->getDisplay()->timerExec(-1, timer);
}

void TreeEditor::dispose() {
    // Runs while tree is still set, because unhookTree needs it to reach the listeners and the
    // display.
    unhookTree();
    tree = nullptr;
    item = nullptr;
    timer = nullptr;
    columnListener = nullptr;
    treeListener = nullptr;
    column = 0;
    ControlEditor::dispose();
}

}  // namespace kit::custom
