// benchcatalog [--catalog=PATH] [benchmark options]
//
// Measures the catalog engine on a synthetic catalog of 100,000 programs
// (written to a temporary folder unless --catalog names one): listing a
// category's programs, reading 1,000 records, building 1,000 pages, and the
// SQLite wrapper's per-row cost against raw sqlite3 calls on the same query.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Catalog.h"
#include "ql/DB.h"
#include "ql/config/AppData.h"
#include "ql/config/Config.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/subwindow/TreeViewerSofts.h"
#include "vexa/database/sqlite/Base.h"

using kit::kithelper::make;
using kit::kithelper::Ref;
using ql::extends::GuiNode;

namespace {

// The number of programs written when no --catalog is given and the temporary folder holds no
// catalog yet; a copied catalog keeps whatever count it has.
constexpr int kPrograms = 100000;
// Created in setUp and deleted at the end of main; every benchmark reads it, so setUp has to run
// before RunSpecifiedBenchmarks.
ql::DB* db = nullptr;
Ref<ql::config::Config> config;  // the pages' tracking query
Ref<GuiNode> root;
Ref<GuiNode> category;  // a leaf category of the catalog
std::vector<Ref<GuiNode>> programs;  // 1,000 program nodes spread over the catalog
// The three parameters are the attribute and the low and high path bounds from ql::below; COLLATE
// BINARY makes the range a bytewise comparison. If total holds digit strings without leading
// zeros, ordering by length first and text second sorts them as numbers, largest first: '120'
// comes before '99' because it is longer.
const char* const kListQuery =
    "SELECT name FROM 'Quillory_softs' WHERE attribute=? AND belongto COLLATE BINARY>=? AND "
    "belongto COLLATE BINARY<? ORDER BY length(total) DESC, total DESC;";

// Looks only at the second tree level. A category counts as a leaf when its first child has no
// children of its own. Returns the first such category in tree order, or nullptr when there is
// none.
Ref<GuiNode> firstLeafCategory(GuiNode& r) {
    for (const auto& top : r.getChildren())
        for (const auto& sub : top->getChildren())
            if (!sub->getChildren().empty() && sub->getChildren()[0]->getChildCount() == 0) return sub;
    return nullptr;
}

// Points the app data at a temporary folder named ql-bench. A --catalog file is copied over the
// one there on every start. Without it, a catalog left by an earlier run is reused, and a new one
// is written only when none exists. A failed write ends the process with code 1.
void setUp(const std::string& catalog) {
    auto dir = std::filesystem::temp_directory_path() / "ql-bench";
    ql::config::setAppDataOverride(dir.string());
    std::filesystem::create_directories(std::filesystem::path(ql::config::Config::getDataFolder()));
    const std::string path = ql::config::Config::getDataFolder() + ql::config::Config::getProgramName();
    if (!catalog.empty()) {
        std::filesystem::copy_file(catalog, path, std::filesystem::copy_options::overwrite_existing);
    } else if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "writing a catalog of %d programs to %s\n", kPrograms, path.c_str());
        std::string error = mkcatalog::writeCatalog(path, kPrograms);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
    }
    config = make<ql::config::Config>();
    db = new ql::DB();
    root = make<GuiNode>("", nullptr);
    category = firstLeafCategory(*root);
    // Every leaf category's programs, 1,000 of them taken evenly.
    std::vector<Ref<GuiNode>> all;
    // Uses the same leaf test as firstLeafCategory, so every node collected here is a program
    // under a second-level category.
    for (const auto& top : root->getChildren())
        for (const auto& sub : top->getChildren()) {
            if (sub->getChildren().empty()) continue;
            if (sub->getChildren()[0]->getChildCount() == 0) {
                for (const auto& p : sub->getChildren()) all.push_back(p);
            }
        }
    // Index i × size / 1000 spreads the picks evenly. With 100,000 programs it takes every 100th:
    // 0, 100, …, 99,900. With 500 programs each one is taken twice, and with none the list stays
    // empty.
    for (size_t i = 0; i < 1000 && !all.empty(); ++i) programs.push_back(all[(i * all.size()) / 1000]);
}

// A category's listing once the pass over every program has been made (the
// first listing after opening starts it, on a thread of its own): the
// programs are listed from memory. The query itself is BM_ListWrapper's.
void BM_GetSofts(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) {
        // A new node each iteration, so getSofts fills an empty node instead of adding to the rows
        // of the iteration before. The counter reports the rows of the last iteration.
        auto node = make<GuiNode>(category->getName(), category->getParent().get());
        db->getSofts(*node);
        rows = node->getChildren().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["programs"] = static_cast<double>(rows);
}

void BM_GetSoft1000(benchmark::State& state) {
    for (auto _ : state) {
        // A new cache each iteration, so no record is carried over from one iteration into the
        // next.
        ql::RecordCache cache;
        for (const auto& p : programs) benchmark::DoNotOptimize(db->getSoft(*p, cache));
    }
    // The rate counter divides programs.size() × iterations by the elapsed seconds, giving records
    // per second; kInvert turns that into the time per record.
    state.counters["per_record_ms"] =
        benchmark::Counter(static_cast<double>(programs.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Pages1000(benchmark::State& state) {
    // Records read once beforehand: this measures the page building itself.
    auto& cache = ql::subwindow::TreeViewerSofts::softMap();
    // Reads every record into softMap before timing starts, so the loop below times only getHtml.
    for (const auto& p : programs) ql::subwindow::TreeViewerSofts::checkSoftMap(*p);
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& p : programs) bytes += ql::subwindow::TreeViewerSofts::getHtml(*p, *config, nullptr).size();
    }
    // Keeps the summed page sizes observable, so the page building cannot be dropped as unused.
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(cache.size());
    state.counters["per_page"] =
        benchmark::Counter(static_cast<double>(programs.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The list query through the wrapper's cursor, reading every row's text.
void BM_ListWrapper(benchmark::State& state) {
    auto connection = vexa::database::sqlite::Connection::create();
    // A connection of its own on the same database file that db uses.
    connection->open(db->getDatabasePath());
    const ql::PathBounds inside = ql::below(category->getPath());
    const std::string publish = "publish";
    size_t rows = 0;
    for (auto _ : state) {
        // A new cursor and a new query each iteration, like the raw version, which prepares and
        // finalizes its statement inside the loop.
        auto cursor = connection->createCursor();
        rows = 0;
        // Ends when execution or next() returns false, or when the cursor reports no row.
        for (bool row = cursor->executeArgs(kListQuery, publish, inside.low, inside.high); row && cursor->hasRow();
             row = cursor->next()) {
            benchmark::DoNotOptimize(cursor->getText(0));
            ++rows;
        }
        cursor->close();
    }
    state.counters["rows"] = static_cast<double>(rows);
    connection->close();
}

// The same query with raw sqlite3 calls.
void BM_ListRaw(benchmark::State& state) {
    sqlite3* h = nullptr;
    sqlite3_open(db->getDatabasePath().c_str(), &h);
    const ql::PathBounds inside = ql::below(category->getPath());
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, kListQuery, -1, &s, nullptr);
        // SQLITE_STATIC requires the bound text to outlive the statement. The literal lives for
        // the whole program and inside lives for the whole function, while the statement is
        // finalized each iteration.
        sqlite3_bind_text(s, 1, "publish", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, inside.low.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, inside.high.c_str(), -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            // Copies using the column's byte count, not a terminator, so each row builds one
            // string.
            std::string copy(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
            benchmark::DoNotOptimize(copy);
            ++rows;
        }
        sqlite3_finalize(s);
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_close(h);
}

// Per-row cost: every program's name and total (100,000 rows, no filtering),
// through the wrapper and raw.
const char* const kAllRows = "SELECT name, total FROM 'Quillory_softs';";

void BM_RowsWrapper(benchmark::State& state) {
    auto connection = vexa::database::sqlite::Connection::create();
    connection->open(db->getDatabasePath());
    size_t rows = 0;
    for (auto _ : state) {
        auto cursor = connection->createCursor();
        rows = 0;
        for (bool row = cursor->execute(kAllRows); row && cursor->hasRow(); row = cursor->next()) {
            benchmark::DoNotOptimize(cursor->getText(0));
            benchmark::DoNotOptimize(cursor->getText(1));
            ++rows;
        }
        cursor->close();
    }
    state.counters["rows"] = static_cast<double>(rows);
    connection->close();
}

void BM_RowsRaw(benchmark::State& state) {
    sqlite3* h = nullptr;
    sqlite3_open(db->getDatabasePath().c_str(), &h);
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, kAllRows, -1, &s, nullptr);
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Both columns are copied, matching the wrapper's two getText calls per row.
            for (int c = 0; c < 2; ++c) {
                const unsigned char* t = sqlite3_column_text(s, c);
                std::string copy(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, c)));
                benchmark::DoNotOptimize(copy);
            }
            ++rows;
        }
        sqlite3_finalize(s);
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_close(h);
}

}  // namespace

BENCHMARK(BM_GetSofts)->Unit(benchmark::kMillisecond);
// One iteration: a single pass over the 1,000 records with a cold cache.
BENCHMARK(BM_GetSoft1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Pages1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsWrapper)->Unit(benchmark::kMillisecond);

// Removes --catalog= from the arguments before benchmark::Initialize sees them. Every other
// argument, argv[0] included, is passed on; Initialize may shrink n as it consumes its own flags.
int main(int argc, char** argv) {
    std::string catalog;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--catalog=", 10) == 0)
            catalog = argv[i] + 10;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    // Runs after flag parsing and before any benchmark, so writing or copying the catalog and
    // opening the database stay outside every timed loop.
    setUp(catalog);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete db;
    return 0;
}
