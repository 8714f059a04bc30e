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
// Start-up is compared fairly: the browser stand-in stays alive a few seconds
// after its last client, and whichever catalog ran second would reuse it.
// Each catalog therefore starts only once no stand-in runs, and the order of
// the two alternates from round to round.
//
//   bench-window [--rounds R]        both catalogs, R rounds (default 3)
//   bench-window --child N FILE      one catalog: N programs, 0 for the
//                                    sample; its start time written to FILE
#include <windows.h>
#include <tlhelp32.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// Passes the page builder's requests on to the main window and notes whether
// the page was asked to follow a visit of the program's home address, which
// puts the page PagePane::kHomeVisitMs after the selection: the selection's
// own work is the rest.
class TimedPageHost final : public ql::subwindow::TreeViewerSofts::ITreeHost {
public:
    explicit TimedPageHost(ITreeHost* window) : window_(window) {}
    void setProgramButtonsVisible(bool visible) override { window_->setProgramButtonsVisible(visible); }
    std::string getStatusText() override { return window_->getStatusText(); }
    void setDownloadEnabled(bool enabled) override { window_->setDownloadEnabled(enabled); }
    void setBuyEnabled(bool enabled) override { window_->setBuyEnabled(enabled); }
    bool visitHomeUrl(const std::string& url) override {
        visited = true;
        return window_->visitHomeUrl(url);
    }
    void newSelection(bool program) override { window_->newSelection(program); }
    void showPage(const std::string& html) override { window_->showPage(html); }
    bool visited = false;

private:
    ITreeHost* window_;  // non-owning: the main window outlives the selection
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

int runCatalog(int programs, const char* resultFile) {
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
    // The window does not wait for the pass over the programs; until it ends
    // the largest category has no rows to show, so the steps below wait for
    // it (outside every clock) and for the tree to take the programs in.
    for (const auto waitStart = Clock::now(); db.readingPrograms() && millisSince(waitStart) < 60000;) {
        pump(display.get());
        Sleep(5);
    }
    pump(display.get());
    (void)ran();  // what the tree read meanwhile belongs to no step

    // The largest category: its top category opened first, then the category
    // itself, each painted.
    const std::string topName = largest.substr(0, largest.find(" | "));
    Ref<TreeItem> top = childNamed(tree, nullptr, topName);
    Ref<TreeItem> category = top;
    double topOpened = 0;
    if (top && largest != topName) {
        tree->setSelection(top.get());
        const auto topStart = Clock::now();
        TreeViewerSofts::toggleExpanded(*window->catalogTree);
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
    TreeViewerSofts::toggleExpanded(*window->catalogTree);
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
    window->catalogTree->host = &timedHost;
    const auto selectStart = Clock::now();
    TreeViewerSofts::showSelection(*window->catalogTree);
    // The visit and the page's load run on the window's timers.
    while (!window->pagePane->settled() && millisSince(selectStart) < 20000) {
        pump(display.get());
        Sleep(1);
    }
    const double selected = millisSince(selectStart);
    const double visitMs = timedHost.visited ? ql::Quillory::PagePane::kHomeVisitMs : 0;
    window->catalogTree->host = window.get();
    const auto selectStatements = ran();

    std::printf(
        "%-22s %8.0f ms %4llu st %8.1f ms %4llu st %8.1f ms %4llu st (%d programs) %8.0f ms %4llu st"
        " %8.1f ms\n",
        programs ? (std::to_string(programs) + " programs").c_str() : "sample (320 programs)", shown, shownStatements,
        topOpened, topStatements, expanded, expandStatements, largestCount, selected, selectStatements,
        selected - visitMs);
    std::fflush(stdout);
    std::ofstream(resultFile) << shown << "\n";
    window->close();
    display->dispose();
    return 0;
}

// Whether a browser stand-in process is running (it outlives its last client
// by a few seconds).
bool standInRunning() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = _wcsicmp(entry.szExeFile, L"ie-standin.exe") == 0;
    CloseHandle(snapshot);
    return found;
}

// Runs one catalog in a process of its own, once no stand-in is left from an
// earlier one; answers its start time in ms, or a negative value on failure.
double runChild(int programs) {
    for (int waited = 0; standInRunning() && waited < 30000; waited += 100) Sleep(100);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const auto result = std::filesystem::temp_directory_path() / "ql-bench-window-result.txt";
    std::filesystem::remove(result);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --child " + std::to_wstring(programs) + L" \"" + result.wstring() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return -1;
    // Generating the large catalog takes a while the first time.
    WaitForSingleObject(pi.hProcess, 10 * 60 * 1000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    double shown = -1;
    if (code == 0) std::ifstream(result) >> shown;
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return runCatalog(std::atoi(argv[2]), argv[3]);
    int rounds = 3;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
    std::printf("%-22s %19s %19s %37s %19s %11s\n", "catalog", "window shown", "top category open",
                "largest category expanded", "page in browser", "without visit");
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // The sample first in even rounds, the large catalog first in odd ones.
        double sample = 0, large = 0;
        if (round % 2 == 0) {
            sample = runChild(0);
            large = runChild(100000);
        } else {
            large = runChild(100000);
            sample = runChild(0);
        }
        if (sample <= 0 || large <= 0) return 1;
        ratios.push_back(large / sample);
        std::printf("round %d (%s first): start, 100,000 programs against the sample: %.2f\n", round + 1,
                    round % 2 == 0 ? "sample" : "100,000", ratios.back());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("start ratio: median %.2f (%.2f to %.2f) over %d rounds\n", ratios[ratios.size() / 2], ratios.front(),
                ratios.back(), rounds);
    return 0;
}
