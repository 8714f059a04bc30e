// The catalog tree's set-up and its reactions to the user.
#include <exception>

#include "kit/KIT.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "ql/Quillory/MainWindow.h"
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

struct PageBuild {
    bool running = false;
    bool selectionChanged = false;  // while running
};
PageBuild& pageBuild() {
    static PageBuild state;
    return state;
}

void showSelectionOnce() {
    softMap();
    auto node = utils::getSelectedNode();
    if (!node) return;
    utils::setStatusText(node->getPath());
    const bool program = node->getChildCount() == 0;
    if (auto* window = Quillory::MainWindow::instance()) {
        for (auto* button : {window->downloadButton.get(), window->buyButton.get()})
            if (button && !button->isDisposed()) button->setVisible(program);
    }
    if (!program) return;
    const std::string html = getHtml(*node);
    if (!html.empty()) Browser::loadHtml(html);
}

}  // namespace

void createTreeViewerSofts(kitx::ui::viewers::TreeViewer* viewer) {
    try {
        auto root = make<extends::GuiNode>("", nullptr);
        viewer->setLabelProvider(make<extends::TreeViewerSoftsLabelProvider>());
        viewer->setContentProvider(make<extends::TreeViewerSoftsContentProvider>(viewer));
        viewer->setUseHashlookup(true);
        viewer->setInput(root);
        kit::widgets::Tree* tree = viewer->getTree();
        tree->setItemCount(root->getChildCount());
        for (int type : {KIT::MouseDoubleClick, KIT::MouseDown, KIT::Selection})
            tree->addListener(type, Listener::dgListenerFunction(handleTreeEvent).get());
        // Heard but ignored: a tree with a DefaultSelection listener keeps the
        // native control from toggling a double-clicked item itself, which
        // would undo toggleExpanded.
        tree->addListener(KIT::DefaultSelection, Listener::dgListenerFunction(handleTreeEvent).get());
    } catch (const std::exception& e) {
        utils::error(std::string("createTreeViewerSofts catch {}") + e.what());
    }
}

void handleTreeEvent(kit::widgets::Event* event) {
    switch (event->type) {
        case KIT::MouseDoubleClick: toggleExpanded(); break;
        case KIT::MouseDown:
        case KIT::Selection: showSelection(); break;
        default: break;
    }
}

void toggleExpanded() {
    auto item = kit::kithelper::cast<TreeItem>(utils::getSelectedItem());
    if (!item || item->isDisposed()) return;
    item->setExpanded(!item->getExpanded());
    if (!item->getExpanded()) return;
    auto parent = item->getParentItem();
    auto siblings = parent ? parent->getItems() : item->getParent()->getItems();
    for (auto& sibling : siblings)
        if (sibling.get() != item.get()) sibling->setExpanded(false);
}

void showSelection() {
    auto& build = pageBuild();
    if (build.running) {
        build.selectionChanged = true;
        return;
    }
    build.running = true;
    struct Done {
        ~Done() { pageBuild().running = false; }
    } done;
    try {
        do {
            build.selectionChanged = false;
            showSelectionOnce();
        } while (build.selectionChanged);
    } catch (const std::exception& e) {
        utils::error(std::string("showSelection catch {}") + e.what());
    }
}

}  // namespace ql::subwindow::TreeViewerSofts
