// The catalog tree's set-up and its reactions to the user.
#include <windows.h>

#include <exception>

#include "kit/KIT.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/extends/TreeViewerSoftsLabelProvider.h"
#include "ql/subwindow/Browser.h"
#include "ql/subwindow/HeldKeys.h"
#include "ql/subwindow/TreeViewerSofts.h"
#include "ql/utils.h"

namespace ql::subwindow::TreeViewerSofts {

using kit::KIT;
using kit::kithelper::make;
using kit::widgets::Listener;
using kit::widgets::TreeItem;

namespace {

// A selection's status with, beside it, why the pane cannot show pages.
std::string withPaneError(const std::string& status) {
    const std::string& why = Browser::unavailable();
    return why.empty() ? status : status + " - error: " + why;
}

void showSelectionOnce(TreeContext& tree) {
    softMap();
    auto node = utils::getSelectedNode(tree.selection);
    if (!node) return;
    const std::string status = selectionStatus(*node);
    utils::setStatusText(status);
    tree.statusShown = status;
    // A node whose children are unknown (the catalog is in use) is no program yet.
    const bool program = node->getChildCount() == 0 && !node->childrenUnknown();
    if (tree.host) tree.host->setProgramButtonsVisible(program);
    if (tree.host) tree.host->newSelection(program);
    // The tree's owner gives it a configuration; without one no page is built.
    const std::string html = program && tree.config ? getHtml(*node, *tree.config, tree.host) : std::string();
    if (!html.empty() && tree.host)
        tree.host->showPage(html);
    else if (!html.empty())
        Browser::loadHtml(html);
    // A pane that cannot show pages is said with the selection, which would
    // otherwise stand alone beside it; what was told meanwhile (the browser
    // found ended by this very step) stays.
    if (!Browser::unavailable().empty() && tree.host && tree.host->getStatusText() == status) {
        tree.statusShown = withPaneError(status);
        utils::setStatusText(tree.statusShown);
    }
}

// How often rows the catalog could not fill (another program held it locked)
// are tried again: soon enough that the tree fills about when the other
// program lets go, and a try of a still-locked catalog costs nothing.
constexpr int kRetryUnknownMs = 2000;

// A row the user opens, its children just asked for: kept when they are
// unknown (see TreeContext::openedWaiting).
void noteOpened(TreeContext& tree, const kit::kithelper::Ref<kit::kithelper::Object>& element) {
    auto node = kit::kithelper::cast<extends::GuiNode>(element);
    tree.openedWaiting = node && node->childrenUnknown() ? element.get() : nullptr;
}

// Whether a key pressed now would act on rows still to come: the first
// level, or the children of the row the user has just opened, are still
// being read ahead. Not when they wait for anything else (a catalog another
// program holds): only a pass read ahead is sure to end soon. Reads flags
// only: asked as each key is taken from the queue.
bool waitsForRows(const TreeContext& tree) {
    DB* db = DB::instance();
    if (!db || !db->answersAhead()) return false;
    auto root = tree.viewer ? kit::kithelper::cast<extends::GuiNode>(tree.viewer->getInput()) : nullptr;
    if (root && root->childrenUnknown()) return true;
    auto opened = kit::kithelper::cast<extends::GuiNode>(tree.openedWaiting.lock());
    return opened && opened->childrenUnknown();
}

// The first level arrived after the tree took the focus, which then put the
// caret on no row, and a key finds no row to move from: the first row gets
// it, as the focus gives it to a tree that has rows.
void caretToFirstRow(TreeContext& tree, kit::widgets::Tree& control) {
    if (control.getItemCount() == 0 || !control.getSelection().empty()) return;
    if (control.getDisplay()->getFocusControl() != &control) return;
    control.setSelection(control.getItem(0).get());
    showSelection(tree);
}

// What the retries of unknown rows hold, weakly: the tree's context, its
// provider (watched as an Object: it derives from it virtually) and its control.
struct TreeParts {
    kit::kithelper::WeakRef<TreeContext> context;
    kit::kithelper::WeakRef<kit::kithelper::Object> provider;
    kit::kithelper::WeakRef<kit::widgets::Tree> tree;
};

// Opens a row whose children have just become known, as the user's own
// opening does: the row gets its count and the control asks for the rows it
// shows, one at a time. (The viewer's setExpandedState would hand out every
// row of the category at once: thousands of programs, a native round trip
// each.)
void openArrived(TreeContext& tree, const kit::kithelper::Ref<extends::GuiNode>& node) {
    if (!tree.viewer || node->getChildCount() == 0) return;
    auto item = kit::kithelper::cast<TreeItem>(tree.viewer->findItem(node.get()));
    auto provider = kit::kithelper::cast<extends::TreeViewerSoftsContentProvider>(tree.viewer->getContentProvider());
    if (!item || item->isDisposed() || !provider) return;
    provider->updateChildCount(node, -1);
    // The count goes through the viewer and its listeners, which may dispose the row.
    if (!item->isDisposed()) item->setExpanded(true);
}

// Hands the tree anew the rows whose children were unknown, when the catalog
// can tell them now; false when the tree is gone. A selected row among them
// gets its status again if the line still says what its selection said
// (that it was waiting), and the row opened meanwhile opens; then the keys
// held for them go on.
bool retryUnknownOnce(const TreeParts& parts) {
    auto context = parts.context.lock();
    auto provider = kit::kithelper::cast<extends::TreeViewerSoftsContentProvider>(parts.provider.lock());
    auto control = parts.tree.lock();
    if (!context || !provider || !control || control->isDisposed()) return false;
    TreeContext& tree = *context;
    try {
        auto root = tree.viewer ? kit::kithelper::cast<extends::GuiNode>(tree.viewer->getInput()) : nullptr;
        const bool firstLevelWaited = root && root->childrenUnknown();
        auto node = utils::getSelectedNode(tree.selection);
        // What the selection put in the status line, not what it would put
        // there now: a pass read ahead has ended before this runs, and the
        // line still says that it was being read.
        const std::string before = tree.statusShown;
        provider->retryUnknown();
        if (firstLevelWaited && !root->childrenUnknown()) caretToFirstRow(tree, *control);
        if (node && tree.host && utils::getSelectedNode(tree.selection) == node &&
            tree.host->getStatusText() == before) {
            // Said as the selection says it, the pane's error beside it.
            const std::string now = withPaneError(selectionStatus(*node));
            if (now != before) {
                tree.statusShown = now;
                utils::setStatusText(now);
            }
        }
        auto opened = kit::kithelper::cast<extends::GuiNode>(tree.openedWaiting.lock());
        if (opened && !opened->childrenUnknown()) {
            tree.openedWaiting = nullptr;
            openArrived(tree, opened);
        }
    } catch (const std::exception& e) {
        utils::error(std::string("retryUnknownRows catch {}") + e.what());
    }
    // Also after a failure: the keys wait for rows, never for a retry that failed.
    if (auto keys = kit::kithelper::cast<HeldKeys>(tree.heldKeys)) keys->handOn();
    return true;
}

// Tries the unknown rows again every kRetryUnknownMs while the tree lives.
void retryUnknownRows(TreeParts parts) {
    if (!retryUnknownOnce(parts)) return;
    parts.tree.lock()->getDisplay()->timerExec(
        kRetryUnknownMs, kit::kithelper::Runnable::fromDelegate([parts] { retryUnknownRows(parts); }));
}

// The categories and programs read ahead fill the rows that waited for them
// (the first level, for the categories) as soon as their pass ends: the
// passes' thread posts the retry to the tree's thread.
void retryWhenProgramsArrive(const TreeParts& parts) {
    DB* db = DB::instance();
    auto control = parts.tree.lock();
    if (!db || !control) return;
    kit::kithelper::WeakRef<kit::widgets::Display> display(control->getDisplay());
    db->setReadAheadEnded([display, parts] {
        auto target = display.lock();
        if (!target || target->isDisposed()) return;
        try {
            target->asyncExec(kit::kithelper::Runnable::fromDelegate([parts] { retryUnknownOnce(parts); }));
        } catch (...) {
            // The display has gone meanwhile: there is no tree to fill.
        }
    });
}

}  // namespace

void createTreeViewerSofts(const Ref<TreeContext>& context) {
    try {
        kitx::ui::viewers::TreeViewer* viewer = context->viewer;
        auto root = make<extends::GuiNode>("", nullptr);
        auto provider = make<extends::TreeViewerSoftsContentProvider>(viewer);
        provider->setPlusSignOnly(
            [viewer](const kit::kithelper::Ref<kit::kithelper::Object>& node) { viewer->setHasChildren(node, true); });
        viewer->setLabelProvider(make<extends::TreeViewerSoftsLabelProvider>());
        viewer->setContentProvider(provider);
        viewer->setUseHashlookup(true);
        kit::widgets::Tree* tree = viewer->getTree();
        const TreeParts parts{context, provider.get(), tree};
        // Before the first rows are asked for, so that none waits unnoticed.
        retryWhenProgramsArrive(parts);
        viewer->setInput(root);
        // Through the provider, so that a root the catalog could not fill is tried again.
        provider->updateChildCount(root, -1);
        retryUnknownRows(parts);
        const auto handler =
            Listener::dgListener([weak = kit::kithelper::WeakRef<TreeContext>(context)](kit::widgets::Event* event) {
                if (auto held = weak.lock()) handleTreeEvent(*held, event);
            });
        for (kit::EventType type : {KIT::MouseDoubleClick, KIT::MouseDown, KIT::Selection, KIT::Expand})
            tree->addListener(type, handler.get());
        // Heard but ignored: a tree with a DefaultSelection listener keeps the
        // native control from toggling a double-clicked item itself, which
        // would undo toggleExpanded.
        tree->addListener(KIT::DefaultSelection, handler.get());
        auto keys = HeldKeys::hold(tree->getHandle(), [weak = kit::kithelper::WeakRef<TreeContext>(context)] {
            auto held = weak.lock();
            return held && waitsForRows(*held);
        });
        tree->addListener(KIT::Dispose,
                          Listener::dgListener([weak = kit::kithelper::WeakRef<HeldKeys>(keys)](kit::widgets::Event*) {
                              if (auto held = weak.lock()) held->stop();
                          }).get());
        context->heldKeys = std::move(keys);
    } catch (const std::exception& e) {
        utils::error(std::string("createTreeViewerSofts catch {}") + e.what());
    }
}

void handleTreeEvent(TreeContext& tree, kit::widgets::Event* event) {
    switch (event->type) {
    case KIT::MouseDoubleClick: toggleExpanded(tree); break;
    case KIT::Expand:
        // After the viewer's own listener, which asked for the row's children.
        if (event->item) noteOpened(tree, event->item->getData());
        break;
    case KIT::MouseDown:
    case KIT::Selection: showSelection(tree); break;
    default: break;
    }
}

void toggleExpanded(TreeContext& tree) {
    auto item = kit::kithelper::cast<TreeItem>(utils::getSelectedItem(tree.selection));
    if (!item || item->isDisposed()) return;
    // A closed row holds one placeholder row; opened from here (no expand
    // event reaches the viewer) it first gets all its rows.
    if (!item->getExpanded()) {
        auto provider =
            tree.viewer
                ? kit::kithelper::cast<extends::TreeViewerSoftsContentProvider>(tree.viewer->getContentProvider())
                : nullptr;
        if (provider && item->getData()) provider->updateChildCount(item->getData(), -1);
        if (item->isDisposed()) return;
        noteOpened(tree, item->getData());
    }
    item->setExpanded(!item->getExpanded());
    if (!item->getExpanded()) return;
    auto parent = item->getParentItem();
    auto siblings = parent ? parent->getItems() : item->getParent()->getItems();
    for (auto& sibling : siblings)
        if (sibling.get() != item.get()) sibling->setExpanded(false);
}

void showSelection(TreeContext& tree) {
    auto item = utils::getSelectedItem(tree.selection);
    if (tree.answeredOnce && item == tree.answered.lock()) return;
    // A row of the virtual tree that a key selected before it was ever shown
    // (End, PageUp) gets its element only when first read: until then the
    // selection names no node, and the row would be taken as answered with
    // nothing shown for it.
    if (auto row = kit::kithelper::cast<TreeItem>(item); row && !row->isDisposed()) (void)row->getText();
    tree.answered = item.get();
    tree.answeredOnce = true;
    try {
        showSelectionOnce(tree);
    } catch (const std::exception& e) {
        utils::error(std::string("showSelection catch {}") + e.what());
    }
}

}  // namespace ql::subwindow::TreeViewerSofts
