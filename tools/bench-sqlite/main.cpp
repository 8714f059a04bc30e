// How much the SQLite wrapper costs per row, measured against the same query
// run with raw sqlite3 calls in the same process.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_DEPS_DIR=<native deps>
//   cmake --build build/bench --target bench-sqlite
//   build/bench/tools/bench-sqlite/bench-sqlite
//
// Four loops over the same 100,000-row result (an integer, a text, a real):
//   raw/copy      sqlite3_step + sqlite3_column_*, the text copied to a std::string
//   cursor/copy   the application's road: Cursor.execute, next, getLong/getText/getDouble
//   raw/view      as raw/copy, the text only looked at
//   stmt/peek     Statement.step with getLong/peekText/getDouble
// and a fifth, fetchRow, which builds a row of SQLiteData values (a vector and a
// text copy) per row.
//
// Google Benchmark first reports each loop's absolute time (5 repetitions,
// interleaved in random order; its own options override these defaults).
// Then the judged figures: the wrapper's time as a ratio of its raw twin's,
// from passes run in adjacent pairs so both meet the same load of a shared
// machine. The target for the two reading roads is 1.10 or less.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "vexa/database/sqlite/Base.h"

using namespace vexa::database::sqlite;

namespace {

constexpr int kRows = 100000;
const char* const kQuery = "select id, name, score from items";

Ref<Connection>& database() {
    static Ref<Connection> db = [] {
        auto c = Connection::create();
        c->open(":memory:");
        auto cursor = c->createCursor();
        cursor->execute("create table items(id integer primary key, name text, score real)");
        c->begin();
        auto insert = c->prepareStatement("insert into items(name, score) values(?, ?)");
        for (int i = 0; i < kRows; ++i) {
            insert->reset();
            insert->bindText(0, "program name number " + std::to_string(i));
            insert->bindDouble(1, i * 0.5);
            insert->step();
        }
        insert->finalize();
        c->commit();
        cursor->close();
        return c;
    }();
    return db;
}

// One pass over the whole result per road; each answers a checksum so the
// compiler keeps the reads.
int64_t rawCopyPass(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        std::string name(p, static_cast<size_t>(sqlite3_column_bytes(st, 1)));
        sum += static_cast<int64_t>(name.size() + sqlite3_column_double(st, 2));
        benchmark::DoNotOptimize(name);
    }
    sqlite3_finalize(st);
    return sum;
}

int64_t cursorCopyPass(Cursor& cursor) {
    int64_t sum = 0;
    for (bool row = cursor.execute(kQuery); row; row = cursor.next()) {
        sum += cursor.getLong(0);
        std::string name = cursor.getText(1);
        sum += static_cast<int64_t>(name.size() + cursor.getDouble(2));
        benchmark::DoNotOptimize(name);
    }
    return sum;
}

int64_t rawViewPass(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        sqlite3_column_text(st, 1);
        sum += sqlite3_column_bytes(st, 1);
        sum += static_cast<int64_t>(sqlite3_column_double(st, 2));
    }
    sqlite3_finalize(st);
    return sum;
}

int64_t statementPeekPass(Connection& db) {
    auto st = db.prepareStatement(kQuery);
    int64_t sum = 0;
    while (st->step() == SQLITE_ROW) {
        sum += st->getLong(0);
        sum += static_cast<int64_t>(st->peekText(1).size());
        sum += static_cast<int64_t>(st->getDouble(2));
    }
    st->finalize();
    return sum;
}

int64_t fetchRowPass(Cursor& cursor) {
    int64_t sum = 0;
    cursor.execute(kQuery);
    for (auto row = cursor.fetchRow(); !row.empty(); row = cursor.fetchRow())
        sum += row[0].longValue() + static_cast<int64_t>(row[1].length());
    return sum;
}

template <typename Pass>
void runPasses(benchmark::State& state, Pass pass) {
    for (auto _ : state) benchmark::DoNotOptimize(pass());
    state.SetItemsProcessed(state.iterations() * kRows);
}

void rawCopy(benchmark::State& state) {
    runPasses(state, [db = database()->getHandle()] { return rawCopyPass(db); });
}

void cursorCopy(benchmark::State& state) {
    auto cursor = database()->createCursor();
    runPasses(state, [&] { return cursorCopyPass(*cursor); });
    cursor->close();
}

void rawView(benchmark::State& state) {
    runPasses(state, [db = database()->getHandle()] { return rawViewPass(db); });
}

void statementPeek(benchmark::State& state) {
    runPasses(state, [&] { return statementPeekPass(*database()); });
}

void cursorFetchRow(benchmark::State& state) {
    auto cursor = database()->createCursor();
    runPasses(state, [&] { return fetchRowPass(*cursor); });
    cursor->close();
}

// The CPU time this thread has used, in seconds.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The judged figure: raw and wrapper passes run in adjacent pairs (their
// order alternating), so both halves of a pair meet the same machine load;
// the answer is the median of the pairs' ratios.
template <typename Raw, typename Wrapped>
double pairedRatio(int pairs, Raw raw, Wrapped wrapped) {
    std::vector<double> ratios;
    for (int k = 0; k < pairs; ++k) {
        double tRaw = 0, tWrapped = 0;
        for (int half = 0; half < 2; ++half) {
            const bool rawTurn = (half == 0) == (k % 2 == 0);
            const double start = threadSeconds();
            benchmark::DoNotOptimize(rawTurn ? raw() : wrapped());
            (rawTurn ? tRaw : tWrapped) = threadSeconds() - start;
        }
        ratios.push_back(tWrapped / tRaw);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK(rawCopy)->Name("raw/copy")->Unit(benchmark::kMillisecond);
BENCHMARK(cursorCopy)->Name("cursor/copy")->Unit(benchmark::kMillisecond);
BENCHMARK(rawView)->Name("raw/view")->Unit(benchmark::kMillisecond);
BENCHMARK(statementPeek)->Name("stmt/peek")->Unit(benchmark::kMillisecond);
BENCHMARK(cursorFetchRow)->Name("cursor/fetchRow")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    // Defaults first: an option given on the command line comes later and wins.
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), aggregates.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    argc = count;
    argv = args.data();
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    database();  // built before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const int pairs = 41;
    auto cursor = database()->createCursor();
    sqlite3* raw = database()->getHandle();
    const double copy = pairedRatio(
        pairs, [&] { return rawCopyPass(raw); }, [&] { return cursorCopyPass(*cursor); });
    const double peek = pairedRatio(
        pairs, [&] { return rawViewPass(raw); }, [&] { return statementPeekPass(*database()); });
    const double fetch = pairedRatio(
        pairs, [&] { return rawCopyPass(raw); }, [&] { return fetchRowPass(*cursor); });
    cursor->close();

    auto line = [](const char* wrapper, const char* rawName, double value, bool targeted) {
        std::printf("%-16s / %-9s = %.3f  (%+.1f%% per row)%s\n", wrapper, rawName, value, (value - 1) * 100,
                    !targeted       ? "  (builds values; no target)"
                    : value <= 1.10 ? ""
                                    : "  above the 10% target");
    };
    std::printf(
        "\nwrapper overhead against raw sqlite3 on the same query\n"
        "(median of %d adjacent pairs, thread CPU time):\n",
        pairs);
    line("cursor/copy", "raw/copy", copy, true);
    line("stmt/peek", "raw/view", peek, true);
    line("cursor/fetchRow", "raw/copy", fetch, false);
    return 0;
}
