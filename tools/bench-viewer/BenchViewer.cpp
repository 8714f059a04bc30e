// Times the lazy tree viewer the catalog's left pane runs on: one node with many
// children is expanded by the user and painted, then refreshed with the same
// children in reverse order. Counts what the content provider is asked and the
// item objects the tree holds, beside a node of 1,000 children in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/TreeViewer.h"

using namespace kit;
using namespace kit::widgets;
using namespace kitx::ui::viewers;

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pump(Display* display) {
    while (display->readAndDispatch()) {
    }
}

class Node : public Object {
public:
    explicit Node(std::string n) : name(std::move(n)) {}
    std::string toString() const override { return name; }
    std::string name;
    std::vector<Ref<Node>> children;
};

// Answers one row or one count at a time. Until the viewer asks a node's
// count, a node with children reports one (its expand button), as a provider
// that defers counting a large category would.
class Provider : public ILazyTreeContentProvider {
public:
    void dispose() override {}
    void inputChanged(Viewer* v, const Ref<Object>&, const Ref<Object>&) override {
        viewer = dynamic_cast<TreeViewer*>(v);
    }
    void updateElement(const Ref<Object>& parent, int index) override {
        ++elementRequests;
        auto& children = static_cast<Node*>(parent.get())->children;
        if (index >= static_cast<int>(children.size())) return;
        Ref<Node> child = children[static_cast<size_t>(index)];
        viewer->replace(parent, index, child);
        const int count = static_cast<int>(child->children.size());
        viewer->setChildCount(child, counted.count(child.get()) ? count : std::min(count, 1));
    }
    void updateChildCount(const Ref<Object>& element, int) override {
        ++countRequests;
        counted.insert(element.get());
        viewer->setChildCount(element, static_cast<int>(static_cast<Node*>(element.get())->children.size()));
    }
    Ref<Object> getParent(const Ref<Object>&) override { return nullptr; }

    TreeViewer* viewer = nullptr;  // non-owning: the viewer owns its provider
    std::set<const Object*> counted;
    int elementRequests = 0, countRequests = 0;
};

void run(Display* display, int count) {
    Ref<Shell> shell = Shell::create(display, KIT::SHELL_TRIM);
    shell->setBounds(0, 0, 320, 600);
    Ref<TreeViewer> viewer = TreeViewer::create(shell.get(), KIT::VIRTUAL | KIT::BORDER | KIT::SINGLE);
    Tree* tree = viewer->getTree();
    tree->setBounds(0, 0, 300, 560);
    shell->open();
    pump(display);

    auto root = make<Node>("");
    for (int i = 0; i < 40; ++i) root->children.push_back(make<Node>("category " + std::to_string(i)));
    Ref<Node> big = root->children[3];
    for (int i = 0; i < count; ++i) big->children.push_back(make<Node>("program " + std::to_string(i)));
    auto provider = make<Provider>();
    viewer->setUseHashlookup(true);
    viewer->setContentProvider(provider);
    viewer->setInput(root);
    UpdateWindow(tree->getHandle());
    pump(display);

    Ref<TreeItem> item = tree->getItem(3);
    tree->setSelection(item.get());
    provider->elementRequests = provider->countRequests = 0;
    auto start = Clock::now();
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);  // the user expands it
    UpdateWindow(tree->getHandle());
    const double expanded = millisSince(start);
    std::printf("%7d children: expand + paint %8.1f ms, count asked %d, rows asked %d, item objects %d\n", count,
                expanded, provider->countRequests, provider->elementRequests, tree->itemSlots());

    std::reverse(big->children.begin(), big->children.end());
    provider->elementRequests = provider->countRequests = 0;
    const int objectsBefore = tree->itemSlots();
    start = Clock::now();
    viewer->refresh(big);
    UpdateWindow(tree->getHandle());
    pump(display);
    const double refreshed = millisSince(start);
    std::printf("%7d children: refresh reversed + paint %8.1f ms, count asked %d, rows asked %d, "
                "item objects created %d, first child now \"%s\"\n",
                count, refreshed, provider->countRequests, provider->elementRequests,
                tree->itemSlots() - objectsBefore, item->getItem(0)->getText().c_str());
    shell->dispose();
    pump(display);
}

}  // namespace

int main() {
    internal::win32::OS::initialize();
    Ref<Display> display = Display::getDefault();
    run(display.get(), 100);  // warm-up: the first window of a process pays for class registration
    for (int count : {1000, 100000}) run(display.get(), count);
    display->dispose();
    return 0;
}
