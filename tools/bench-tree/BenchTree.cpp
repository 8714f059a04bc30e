// Times the virtual tree the catalog's left pane is built on: a root level of
// many items, and a category of many programs expanded by the user, each with
// the first paint that follows, and counts the SetData requests. Every step
// also runs with 1,000 items in the same process, so the cost per item shows
// whether it stays flat.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"

using namespace kit;
using namespace kit::widgets;

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Fills each item the tree asks for, as the catalog's label provider does.
class FillData : public Object, public Listener {
public:
    void handleEvent(Event* e) override {
        ++requests;
        static_cast<TreeItem*>(e->item.get())->setText("program " + std::to_string(e->index));
    }
    int requests = 0;
};

// Gives an expanded item its children, as the lazy content provider does.
class FillChildren : public Object, public Listener {
public:
    explicit FillChildren(int count) : count_(count) {}
    void handleEvent(Event* e) override { static_cast<TreeItem*>(e->item.get())->setItemCount(count_); }

private:
    int count_;
};

void pump(Display* display) {
    while (display->readAndDispatch()) {
    }
}

// The paint of what a step changed and every message the step queued: a
// step is done when the queue is empty, not when its own call returns.
void settle(Display* display, HWND hwnd) {
    UpdateWindow(hwnd);
    pump(display);
}

struct Setup {
    Ref<Shell> shell;
    Ref<Tree> tree;
    Ref<FillData> data;
};

Setup makeTree(Display* display) {
    Setup s;
    s.shell = Shell::create(display, KIT::SHELL_TRIM);
    s.shell->setBounds(0, 0, 320, 600);
    s.tree = Tree::create(s.shell.get(), KIT::VIRTUAL | KIT::BORDER | KIT::SINGLE);
    s.tree->setBounds(0, 0, 300, 560);
    s.data = make<FillData>();
    s.tree->addListener(KIT::SetData, s.data.get());
    s.shell->open();
    pump(display);
    return s;
}

void rootItems(Display* display, int count) {
    Setup s = makeTree(display);
    const auto start = Clock::now();
    s.tree->setItemCount(count);
    const double counted = millisSince(start);
    const auto paintStart = Clock::now();
    settle(display, s.tree->getHandle());
    const double painted = millisSince(paintStart);
    std::printf(
        "root items %7d: setItemCount %8.1f ms (%6.2f us/item), first paint %7.1f ms, total %8.1f ms, "
        "SetData %d\n",
        count, counted, counted * 1000.0 / count, painted, counted + painted, s.data->requests);
    s.shell->dispose();
    pump(display);
}

void expandCategory(Display* display, int count) {
    Setup s = makeTree(display);
    s.tree->setItemCount(40);  // the categories
    Ref<TreeItem> category = s.tree->getItem(3);
    category->setItemCount(1);  // a placeholder gives it its expand button
    auto children = make<FillChildren>(count);
    s.tree->addListener(KIT::Expand, children.get());
    UpdateWindow(s.tree->getHandle());
    pump(display);
    s.tree->setSelection(category.get());
    const int before = s.data->requests;
    const auto start = Clock::now();
    SendMessageW(s.tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);  // the user expands it
    const double expanded = millisSince(start);
    const auto paintStart = Clock::now();
    settle(display, s.tree->getHandle());
    const double painted = millisSince(paintStart);
    std::printf(
        "expand to %7d children: expand %8.1f ms (%6.2f us/child), paint %7.1f ms, total %8.1f ms, "
        "SetData %d (visible rows %d)\n",
        category->getItemCount(), expanded, expanded * 1000.0 / count, painted, expanded + painted,
        s.data->requests - before, static_cast<int>(SendMessageW(s.tree->getHandle(), TVM_GETVISIBLECOUNT, 0, 0)));
    s.shell->dispose();
    pump(display);
}

// The user reaches the last child of an expanded category, with the End key
// or by scrolling to the bottom, until it is painted and the messages it
// queued are handled: only the rows on screen should be made on the way.
// The category is the last of the 40 roots, so that the End key, which goes
// to the last row of the tree, lands on its last child; the run stops if it
// does not.
double reachEnd(Display* display, int count, bool byKey) {
    Setup s = makeTree(display);
    constexpr int Roots = 40;
    s.tree->setItemCount(Roots);
    Ref<TreeItem> category = s.tree->getItem(Roots - 1);
    category->setItemCount(1);
    auto children = make<FillChildren>(count);
    s.tree->addListener(KIT::Expand, children.get());
    UpdateWindow(s.tree->getHandle());
    pump(display);
    s.tree->setSelection(category.get());
    SendMessageW(s.tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);
    UpdateWindow(s.tree->getHandle());
    pump(display);
    const int before = s.data->requests;
    const auto start = Clock::now();
    if (byKey) {
        SendMessageW(s.tree->getHandle(), WM_KEYDOWN, VK_END, 0);
    } else {
        SendMessageW(s.tree->getHandle(), WM_VSCROLL, SB_BOTTOM, 0);
        SendMessageW(s.tree->getHandle(), WM_VSCROLL, SB_ENDSCROLL, 0);
    }
    settle(display, s.tree->getHandle());
    const double reached = millisSince(start);
    if (byKey) {
        const std::vector<Ref<TreeItem>> selected = s.tree->getSelection();
        if (selected.size() != 1 || selected[0]->getParentItem() != category ||
            category->indexOf(selected[0].get()) != count - 1) {
            std::fprintf(stderr, "End key of %d children: the selection is not the last child\n", count);
            std::exit(1);
        }
    }
    std::printf("%-10s of %7d children: %8.1f ms (%6.2f us/child), SetData %d\n", byKey ? "End key" : "scroll end",
                count, reached, reached * 1000.0 / count, s.data->requests - before);
    s.shell->dispose();
    pump(display);
    return reached;
}

}  // namespace

int main() {
    internal::win32::OS::initialize();
    Ref<Display> display = Display::getDefault();
    // Warm-up: the first window of a process pays for class registration.
    rootItems(display.get(), 100);
    for (int count : {1000, 100000}) rootItems(display.get(), count);
    for (int count : {1000, 2440}) expandCategory(display.get(), count);
    for (bool byKey : {true, false}) {
        const double small = reachEnd(display.get(), 1000, byKey);
        const double large = reachEnd(display.get(), 100000, byKey);
        std::printf("%-10s 100,000 against 1,000: %.1f\n", byKey ? "End key" : "scroll end", large / small);
    }
    display->dispose();
    return 0;
}
