// Times the lazy tree viewer the catalog's left pane runs on, at 1,000, 10,000
// and 100,000 rows in one run: one node with that many children is expanded by
// the user and painted, its children counted, cleared and repainted, refreshed
// in reverse order, re-sorted (a new comparator); and a plain virtual tree gets
// that many root items, counts them and paints (and, on another window, the
// same count split into the native insertion and the painting switched back
// on). Each step runs several times on
// a fresh window; the tool prints the median with the spread (lowest and
// highest), what the content provider was asked, and each step's cost at the
// size against its cost at 1,000 rows.
//
//   bench-viewer.exe [runs]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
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
#include "kitx/ui/viewers/ViewerComparator.h"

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

// The figures of one step: milliseconds per run, and what the provider was asked.
struct Step {
    std::vector<double> millis;
    int counts = 0, rows = 0;
    double median() const {
        std::vector<double> sorted = millis;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

const std::vector<std::string> kSteps = {"expand + paint",
                                         "item count",
                                         "clearAll + paint",
                                         "refresh reversed + paint",
                                         "sorter change + paint",
                                         "root setItemCount + count + paint",
                                         "  of which: rows inserted, painting off",
                                         "  of which: painting back on"};

using Results = std::map<std::string, std::map<int, Step>>;  // step, size

void runViewer(Display* display, int count, Results& results) {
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
    auto time = [&](const std::string& name, const std::function<void()>& step) {
        provider->elementRequests = provider->countRequests = 0;
        const auto start = Clock::now();
        step();
        Step& s = results[name][count];
        s.millis.push_back(millisSince(start));
        s.counts = provider->countRequests;
        s.rows = provider->elementRequests;
    };
    auto paint = [&] {
        UpdateWindow(tree->getHandle());
        pump(display);
    };
    time("expand + paint", [&] {
        SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);  // the user expands it
        UpdateWindow(tree->getHandle());
    });
    int counted = 0;
    time("item count", [&] { counted = item->getItemCount(); });
    if (counted != count) std::printf("wrong count: %d instead of %d\n", counted, count);
    time("clearAll + paint", [&] {
        item->clearAll(true);
        paint();
    });
    std::reverse(big->children.begin(), big->children.end());
    time("refresh reversed + paint", [&] {
        viewer->refresh(big);
        paint();
    });
    const std::string first = item->getItem(0)->getText();
    if (first != "program " + std::to_string(count - 1)) std::printf("wrong first row: \"%s\"\n", first.c_str());
    time("sorter change + paint", [&] {
        viewer->setComparator(make<ViewerComparator>());
        paint();
    });
    shell->dispose();
    pump(display);
}

// A shown window holding a plain virtual tree that fills each row it is asked for.
Ref<Tree> openRootTree(Display* display) {
    Ref<Shell> shell = Shell::create(display, KIT::SHELL_TRIM);
    shell->setBounds(0, 0, 320, 600);
    Ref<Tree> tree = Tree::create(shell.get(), KIT::VIRTUAL | KIT::BORDER | KIT::SINGLE);
    tree->setBounds(0, 0, 300, 560);
    tree->addListener(KIT::SetData, Listener::dgListener([](Event* e) {
                                        auto* row = static_cast<TreeItem*>(e->item.get());
                                        row->setText("program " + std::to_string(e->index));
                                    }).get());
    shell->open();
    pump(display);
    return tree;
}

void runRoots(Display* display, int count, Results& results) {
    Ref<Tree> tree = openRootTree(display);
    const auto start = Clock::now();
    tree->setItemCount(count);
    const int counted = tree->getItemCount();
    UpdateWindow(tree->getHandle());
    pump(display);
    results["root setItemCount + count + paint"][count].millis.push_back(millisSince(start));
    if (counted != count) std::printf("wrong root count: %d instead of %d\n", counted, count);
    tree->getShell()->dispose();
    pump(display);
}

// The same root count split in two on a fresh window: the native insertion
// alone (the painting held off by the caller), and switching the painting
// back on, when the native control measures every row it holds.
void runRootsSplit(Display* display, int count, Results& results) {
    Ref<Tree> tree = openRootTree(display);
    tree->setRedraw(false);
    auto start = Clock::now();
    tree->setItemCount(count);
    results["  of which: rows inserted, painting off"][count].millis.push_back(millisSince(start));
    start = Clock::now();
    tree->setRedraw(true);
    results["  of which: painting back on"][count].millis.push_back(millisSince(start));
    tree->getShell()->dispose();
    pump(display);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    internal::win32::OS::initialize();
    Ref<Display> display = Display::getDefault();
    Results warmUp;  // the first window of a process pays for class registration
    runViewer(display.get(), 100, warmUp);
    runRoots(display.get(), 100, warmUp);
    const std::vector<int> sizes = {1000, 10000, 100000};
    Results results;
    for (int run = 0; run < runs; ++run) {
        for (int count : sizes) {
            runViewer(display.get(), count, results);
            runRoots(display.get(), count, results);
            runRootsSplit(display.get(), count, results);
        }
    }
    std::printf("%d runs each; median ms (lowest-highest); x: against 1,000 rows\n", runs);
    for (const std::string& name : kSteps) {
        std::printf("%-34s", name.c_str());
        const double base = results[name][sizes.front()].median();
        for (int count : sizes) {
            const Step& s = results[name][count];
            const auto [low, high] = std::minmax_element(s.millis.begin(), s.millis.end());
            std::printf(" | %6d: %8.1f (%.1f-%.1f)", count, s.median(), *low, *high);
            if (count != sizes.front()) std::printf(" %5.1fx", s.median() / base);
        }
        const Step& large = results[name][sizes.back()];
        if (large.counts || large.rows)
            std::printf(" | asked at %d: %d counts, %d rows", sizes.back(), large.counts, large.rows);
        std::printf("\n");
    }
    display->dispose();
    return 0;
}
