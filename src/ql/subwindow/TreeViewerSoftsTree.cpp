// The catalog tree's set-up and its reactions to the user.
#include <windows.h>

#include <cstdint>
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
#include "ql/subwindow/TreeViewerSofts.h"
#include "ql/utils.h"

namespace ql::subwindow::TreeViewerSofts {

using kit::KIT;
using kit::kithelper::make;
using kit::widgets::Listener;
using kit::widgets::TreeItem;

namespace {

// A tree event from before the last taken-up step began, while the row that
// step built is still the selected one: a step has built the page of that
// selection since, so the event needs no step of its own.
bool answeredAlready(const TreeContext& tree, const kit::widgets::Event& event) {
    const auto& build = tree.build;
    if (build.running || !build.tookUp) return false;
    const auto since = static_cast<int32_t>(static_cast<uint32_t>(event.time) - build.takenUpAt);
    return since <= 0 && utils::getSelectedItem(tree.selection) == build.item.lock();
}

void showSelectionOnce(TreeContext& tree) {
    softMap();
    tree.build.item = utils::getSelectedItem(tree.selection);
    auto node = utils::getSelectedNode(tree.selection);
    if (!node) return;
    const std::string status = selectionStatus(*node);
    utils::setStatusText(status);
    // A node whose children are unknown (the catalog is in use) is no program yet.
    const bool program = node->getChildCount() == 0 && !node->childrenUnknown();
    if (tree.host) tree.host->setProgramButtonsVisible(program);
    if (!program) return;
    if (!tree.config) return;  // the tree's owner gives it one; without it no page is built
    const std::string html = getHtml(*node, *tree.config, tree.host);
    const auto newer = [&tree] { return newerSelectionWaits(tree); };
    if (html.empty() || newer()) return;
    Browser::loadHtml(html, newer);
    // A page the pane cannot show is said with the selection, which would
    // otherwise stand alone beside an empty pane; what was told meanwhile
    // (the browser found ended by this very load) stays.
    const std::string& why = Browser::unavailable();
    if (!why.empty() && tree.host && tree.host->getStatusText() == status && !newer())
        utils::setStatusText(status + " - error: " + why);
}

// How often rows the catalog could not fill (another program held it locked)
// are tried again: soon enough that the tree fills about when the other
// program lets go, and a try of a still-locked catalog costs nothing.
constexpr int kRetryUnknownMs = 2000;

// Tries the unknown rows again every kRetryUnknownMs while the tree lives.
// The provider is watched as an Object: it derives from it virtually.
void retryUnknownRows(kit::kithelper::WeakRef<kit::kithelper::Object> weak,
                      kit::kithelper::WeakRef<kit::widgets::Tree> tree) {
    auto provider = kit::kithelper::cast<extends::TreeViewerSoftsContentProvider>(weak.lock());
    auto control = tree.lock();
    if (!provider || !control || control->isDisposed()) return;
    try {
        provider->retryUnknown();
    } catch (const std::exception& e) {
        utils::error(std::string("retryUnknownRows catch {}") + e.what());
    }
    control->getDisplay()->timerExec(
        kRetryUnknownMs, kit::kithelper::Runnable::fromDelegate([weak, tree] { retryUnknownRows(weak, tree); }));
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
        viewer->setInput(root);
        kit::widgets::Tree* tree = viewer->getTree();
        // Through the provider, so that a root the catalog could not fill is tried again.
        provider->updateChildCount(root, -1);
        retryUnknownRows(kit::kithelper::WeakRef<kit::kithelper::Object>(provider.get()),
                         kit::kithelper::WeakRef<kit::widgets::Tree>(tree));
        const auto handler =
            Listener::dgListener([weak = kit::kithelper::WeakRef<TreeContext>(context)](kit::widgets::Event* event) {
                if (auto held = weak.lock()) handleTreeEvent(*held, event);
            });
        for (kit::EventType type : {KIT::MouseDoubleClick, KIT::MouseDown, KIT::Selection})
            tree->addListener(type, handler.get());
        // Heard but ignored: a tree with a DefaultSelection listener keeps the
        // native control from toggling a double-clicked item itself, which
        // would undo toggleExpanded.
        tree->addListener(KIT::DefaultSelection, handler.get());
    } catch (const std::exception& e) {
        utils::error(std::string("createTreeViewerSofts catch {}") + e.what());
    }
}

void handleTreeEvent(TreeContext& tree, kit::widgets::Event* event) {
    switch (event->type) {
    case KIT::MouseDoubleClick: toggleExpanded(tree); break;
    case KIT::MouseDown:
    case KIT::Selection:
        if (!answeredAlready(tree, *event)) showSelection(tree);
        break;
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
    }
    item->setExpanded(!item->getExpanded());
    if (!item->getExpanded()) return;
    auto parent = item->getParentItem();
    auto siblings = parent ? parent->getItems() : item->getParent()->getItems();
    for (auto& sibling : siblings)
        if (sibling.get() != item.get()) sibling->setExpanded(false);
}

bool newerSelectionWaits(TreeContext& tree) {
    auto& build = tree.build;
    if (!build.running) return false;
    if (!build.selectionChanged && utils::getSelectedItem(tree.selection) != build.item.lock())
        build.selectionChanged = true;
    return build.selectionChanged;
}

void showSelection(TreeContext& tree) {
    auto& build = tree.build;
    if (build.running) {
        // Taken up when the running step returns, which its waits now do at
        // once. The mouse-down and the selection of one click can both name
        // the row being built: that needs no second step.
        newerSelectionWaits(tree);
        return;
    }
    build.running = true;
    struct Done {
        TreeContext::PageBuild& build;
        ~Done() { build.running = false; }
    } done{build};
    try {
        for (bool first = true;; first = false) {
            if (!first) {
                build.takenUpAt = GetTickCount();
                build.tookUp = true;
            }
            build.selectionChanged = false;
            showSelectionOnce(tree);
            if (!newerSelectionWaits(tree)) break;
        }
    } catch (const std::exception& e) {
        utils::error(std::string("showSelection catch {}") + e.what());
    }
}

}  // namespace ql::subwindow::TreeViewerSofts
