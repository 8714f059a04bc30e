// Times a virtual table of 5 columns: setting the row count with the first
// paint, painting again, and scrolling one page with its paint, and counts the
// SetData requests of each step. A table of 1,000 rows runs beside the large one in the same
// process, so a step whose cost grows with the row count shows.
#include <chrono>
#include <cstdio>
#include <string>

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"

using namespace kit;
using namespace kit::widgets;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int COLUMNS = 5;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Fills each row the table asks for, as a lazy content provider does.
class FillData : public Object, public Listener {
public:
    void handleEvent(Event* e) override {
        ++requests;
        auto* item = static_cast<TableItem*>(e->item.get());
        for (int c = 0; c < COLUMNS; ++c)
            item->setTextAt(c, "cell " + std::to_string(e->index) + "." + std::to_string(c));
    }
    int requests = 0;
};

void pump(Display* display) {
    while (display->readAndDispatch()) {
    }
}

struct Step {
    double ms;
    int requests;
};

void run(Display* display, int rows) {
    Ref<Shell> shell = Shell::create(display, KIT::SHELL_TRIM);
    shell->setBounds(0, 0, 620, 600);
    Ref<Table> table = Table::create(shell.get(), KIT::VIRTUAL | KIT::BORDER | KIT::MULTI | KIT::FULL_SELECTION);
    table->setBounds(0, 0, 600, 560);
    table->setHeaderVisible(true);
    for (int c = 0; c < COLUMNS; ++c) {
        Ref<TableColumn> column = TableColumn::create(table.get(), 0);
        column->setText("column " + std::to_string(c));
        column->setWidth(110);
    }
    auto data = make<FillData>();
    table->addListener(KIT::SetData, data.get());
    shell->open();
    pump(display);
    HWND list = table->getHandle();

    auto measure = [&](auto&& action) {
        const int before = data->requests;
        const auto start = Clock::now();
        action();
        UpdateWindow(list);
        return Step{millisSince(start), data->requests - before};
    };
    const Step count = measure([&] { table->setItemCount(rows); });
    const Step again = measure([&] { InvalidateRect(list, nullptr, TRUE); });
    const Step page = measure([&] { SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0); });
    const int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    std::printf(
        "%9d rows: count + first paint %6.2f ms (SetData %d), repaint %6.2f ms (SetData %d), "
        "page down + paint %6.2f ms (SetData %d), rows per page %d, top row %d\n",
        rows, count.ms, count.requests, again.ms, again.requests, page.ms, page.requests, perPage,
        table->getTopIndex());
    shell->dispose();
    pump(display);
}

}  // namespace

int main() {
    internal::win32::OS::initialize();
    Ref<Display> display = Display::getDefault();
    // Warm-up: the first window of a process pays for class registration.
    run(display.get(), 100);
    for (int rows : {1000, 1000000}) run(display.get(), rows);
    display->dispose();
    return 0;
}
