// Times the main window on a catalog: from start to the window shown with its
// first tree level, the opening of the top category that holds the largest
// category, the expansion of the largest category, and the selection of a
// program until its page reached the browser (and that time without the
// page builder's 1,000 ms on the program's home address); beside each step,
// the number of statements it ran on the catalog. Each catalog runs in a
// process of its own (the browser pane is one per process); without
// arguments the program runs the 320-program sample and a generated
// 100,000-program catalog and prints them side by side.
//
//   bench-window                 both catalogs
//   bench-window --child N       one catalog: N programs, 0 for the sample
#include <windows.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Catalog.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "ql/Quillory/MainWindow.h"
#include "ql/config/AppData.h"
#include "ql/config/Config.h"
#include "ql/subwindow/TreeViewerSofts.h"
#include "vexa/sys/win32/com/Init.h"

namespace {

using Clock = std::chrono::steady_clock;

// Passes the page builder's requests on to the main window and keeps the
// time spent on the program's home address, which the builder shows for
// 1,000 ms before its page: the selection's own work is the rest.
class TimedPageHost final : public ql::subwindow::TreeViewerSofts::IPageHost {
public:
    explicit TimedPageHost(IPageHost* window) : window_(window) {}
    void setDownloadEnabled(bool enabled) override { window_->setDownloadEnabled(enabled); }
    void setBuyEnabled(bool enabled) override { window_->setBuyEnabled(enabled); }
    bool visitHomeUrl(const std::string& url) override {
        const auto start = Clock::now();
        const bool wanted = window_->visitHomeUrl(url);
        visitMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return wanted;
    }
    double visitMs = 0;

private:
    IPageHost* window_;  // non-owning: the main window outlives the selection
};
using kit::kithelper::Ref;
using kit::widgets::TreeItem;
namespace TreeViewerSofts = ql::subwindow::TreeViewerSofts;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pump(kit::widgets::Display* display) {
    while (display->readAndDispatch()) {
    }
}

// The category path with the most published programs, and that count.
std::pair<std::string, int> largestCategory(const std::string& catalog) {
    sqlite3* db = nullptr;
    std::map<std::string, int> counts;
    if (sqlite3_open(catalog.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT belongto FROM Quillory_softs WHERE attribute='publish'", -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(s, 0);
            std::string path = text ? reinterpret_cast<const char*>(text) : "";
            const size_t cut = path.rfind(" | ");
            if (cut != std::string::npos) ++counts[path.substr(0, cut)];
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    std::pair<std::string, int> best{"", 0};
    for (const auto& [path, n] : counts)
        if (n > best.second) best = {path, n};
    return best;
}

Ref<TreeItem> childNamed(kit::widgets::Tree* tree, TreeItem* parent, const std::string& name) {
    for (auto& i : parent ? parent->getItems() : tree->getItems())
        if (i->getText() == name) return i;
    return nullptr;
}

int runCatalog(int programs) {
    const auto folder = std::filesystem::temp_directory_path() / ("ql-bench-window-" + std::to_string(programs));
    ql::config::setAppDataOverride(folder.string());
    std::filesystem::create_directories(std::filesystem::path(ql::config::Config::getDataFolder()));
    const std::string catalog = ql::config::Config::getDataFolder() + ql::config::Config::getProgramName();
    if (!std::filesystem::exists(catalog)) {
        const std::string error = mkcatalog::writeCatalog(catalog, programs);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    const auto [largest, largestCount] = largestCategory(catalog);

    kit::internal::win32::OS::initialize();
    vexa::sys::win32::com::Init::initialize();
    auto display = kit::widgets::Display::getDefault();

    // Start: the window built, opened and painted with its first level.
    const auto start = Clock::now();
    auto window = kitx::ui::window::Window::construct<ql::Quillory::MainWindow>();
    window->setBlockOnOpen(false);
    window->open();
    kit::widgets::Tree* tree = window->treeViewer->getTree();
    for (auto& item : tree->getItems()) (void)item->getText();  // the first level's rows filled
    pump(display.get());
    const double shown = millisSince(start);
    ql::DB& db = *window->db;
    uint64_t statements = 0;
    // The statements run since the last call (the first: since start).
    auto ran = [&] {
        const uint64_t before = statements;
        statements = db.statementsRun();
        return static_cast<unsigned long long>(statements - before);
    };
    const auto shownStatements = ran();

    // The largest category: its top category opened first, then the category
    // itself, each painted.
    const std::string topName = largest.substr(0, largest.find(" | "));
    Ref<TreeItem> top = childNamed(tree, nullptr, topName);
    Ref<TreeItem> category = top;
    double topOpened = 0;
    if (top && largest != topName) {
        tree->setSelection(top.get());
        const auto topStart = Clock::now();
        TreeViewerSofts::toggleExpanded();
        tree->update();
        pump(display.get());
        topOpened = millisSince(topStart);
        category = childNamed(tree, top.get(), largest.substr(largest.rfind(" | ") + 3));
    }
    const auto topStatements = ran();
    if (!category) {
        std::string names;
        for (auto& i : top ? top->getItems() : tree->getItems()) names += "[" + i->getText() + "]";
        std::fprintf(stderr, "category %s not found among %s\n", largest.c_str(), names.c_str());
        return 1;
    }
    tree->setSelection(category.get());
    const auto expandStart = Clock::now();
    TreeViewerSofts::toggleExpanded();
    tree->update();
    pump(display.get());
    const double expanded = millisSince(expandStart);
    const auto expandStatements = ran();

    // A program of it, selected until its page reached the browser (the page
    // builder first shows the program's home address for 1,000 ms).
    auto programsShown = category->getItems();
    Ref<TreeItem> program = programsShown.empty() ? nullptr : programsShown[programsShown.size() / 2];
    if (!program) return 1;
    (void)program->getText();
    tree->setSelection(program.get());
    TimedPageHost timedHost(window.get());
    TreeViewerSofts::setPageHost(&timedHost);
    const auto selectStart = Clock::now();
    TreeViewerSofts::showSelection();
    const double selected = millisSince(selectStart);
    TreeViewerSofts::setPageHost(window.get());
    const auto selectStatements = ran();

    std::printf("%-22s %8.0f ms %4llu st %8.1f ms %4llu st %8.1f ms %4llu st (%d programs) %8.0f ms %4llu st"
                " %8.1f ms\n",
                programs ? (std::to_string(programs) + " programs").c_str() : "sample (320 programs)", shown,
                shownStatements, topOpened, topStatements, expanded, expandStatements, largestCount, selected,
                selectStatements, selected - timedHost.visitMs);
    std::fflush(stdout);
    window->close();
    display->dispose();
    return 0;
}

int runChild(const wchar_t* programs) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --child " + programs;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 1;
    // Generating the large catalog takes a while the first time.
    WaitForSingleObject(pi.hProcess, 10 * 60 * 1000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return runCatalog(std::atoi(argv[2]));
    std::printf("%-22s %19s %19s %37s %19s %11s\n", "catalog", "window shown", "top category open",
                "largest category expanded", "page in browser", "without visit");
    int status = runChild(L"0");
    status |= runChild(L"100000");
    return status;
}
