// bench-hostile [--rounds N] [--folder DIR] [NAME...]
//
// Times the catalog engine, step by step as the window takes them, on
// catalogs made to hold it up and on two large real ones, and prints what
// the status line was told. Window-free, so the same program runs natively
// and under Wine. Each catalog is written once into DIR (default: the
// temporary folder's "ql-bench-hostile"), from the sample catalog, and copied
// afresh for every round; NAME picks catalogs by their names' beginnings.
//
// The steps: "first level" (the catalog opened, its programs read ahead, the
// count of the top categories and the children of the first 30, as the
// virtual tree asks for its visible rows; nothing waits for the programs, as
// in the window: this is how long the window does not answer), "programs"
// (from the catalog's opening until the pass read ahead has ended),
// "category" (the children of the catalog's category under test) and
// "program" (the record of that category's first program). A catalog that
// another program changes does so between the last two.
//
// Results go to standard error (the engine logs to standard output): per
// catalog and step, the median and range of the rounds in milliseconds.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Catalog.h"
#include "ql/DB.h"
#include "ql/config/AppData.h"
#include "ql/config/Config.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/utils.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kit::kithelper::make;
using kit::kithelper::Ref;
using ql::extends::GuiNode;

std::string u8(const fs::path& p) {
    const auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Runs SQL on the file; an error text, empty on success.
std::string exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr))
        error = path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return error;
}

// The sample's programs table as created, for copies of another kind.
const char* const kPrograms =
    "(name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT, screenUrl TEXT, home TEXT,"
    " review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT, vendorID TEXT, productID TEXT,"
    " vendorRank TEXT, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT, modified TEXT,"
    " download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT";

// The sample copied into a new file of another kind: `encoding` for its
// texts, and `options` after its programs table's columns. (An attached
// database must share the encoding: the rows are copied one by one.)
std::string copySample(const std::string& path, const std::string& encoding, const std::string& options) {
    const std::string sample = path + "-sample";
    if (std::string e = mkcatalog::writeCatalog(sample); !e.empty()) return e;
    std::string error = exec(path, "PRAGMA encoding='" + encoding +
                                       "'; CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto"
                                       " TEXT); CREATE TABLE Quillory_softs " +
                                       kPrograms + options + ";");
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    if (error.empty() &&
        (sqlite3_open(sample.c_str(), &from) != SQLITE_OK || sqlite3_open(path.c_str(), &to) != SQLITE_OK))
        error = path + ": cannot be opened";
    if (error.empty()) sqlite3_exec(to, "BEGIN;", nullptr, nullptr, nullptr);
    for (const char* table : {"Quillory_categories", "Quillory_softs"}) {
        if (!error.empty()) break;
        sqlite3_stmt* read = nullptr;
        sqlite3_stmt* write = nullptr;
        sqlite3_prepare_v2(from, ("SELECT * FROM " + std::string(table)).c_str(), -1, &read, nullptr);
        const int n = sqlite3_column_count(read);
        std::string marks;
        for (int i = 0; i < n; ++i) marks += i ? ",?" : "?";
        sqlite3_prepare_v2(to, ("INSERT INTO " + std::string(table) + " VALUES (" + marks + ")").c_str(), -1, &write,
                           nullptr);
        while (read && write && sqlite3_step(read) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
            if (sqlite3_step(write) != SQLITE_DONE) error = path + ": " + sqlite3_errmsg(to);
            sqlite3_reset(write);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
    }
    if (to) sqlite3_exec(to, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(from);
    sqlite3_close(to);
    fs::remove(fs::u8path(sample));
    return error;
}

// `text` as an SQL literal.
std::string literal(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// The first published program of the category, for a change to it.
const std::string kFirstPlayer =
    "(SELECT rowid FROM Quillory_softs WHERE belongto LIKE 'Audio & Music | Players | %' AND attribute='publish'"
    " ORDER BY length(total) DESC, total DESC LIMIT 1)";

struct Catalog {
    const char* name;
    std::function<std::string(const std::string& path)> write;  // an error text, empty on success
    std::string category;  // the category under test
    std::string change;  // SQL another program runs before the program is selected
};

std::string sampleWith(const std::string& path, const std::string& sql) {
    if (std::string e = mkcatalog::writeCatalog(path); !e.empty()) return e;
    return sql.empty() ? std::string() : exec(path, sql);
}

const std::string kPlayers = "Audio & Music | Players";

// One step of SQLite's work that takes seconds: instr() of a needle that
// matches all but its last byte at every place of a long text.
const std::string kLongStep =
    "CAST(instr(printf('%.*c', 400000, 'a') || 'b', printf('%.*c', 200000, 'a') || 'b') AS TEXT)";

std::vector<Catalog> catalogs() {
    return {
        {"sample", [](const std::string& p) { return sampleWith(p, ""); }, kPlayers, ""},
        {"total made a computed column while running", [](const std::string& p) { return sampleWith(p, ""); }, kPlayers,
         // The table rewritten in place, as another program may: its total is
         // computed from then on.
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=replace(sql, 'total TEXT)', " +
             literal("total TEXT AS (" + kLongStep + "))") +
             ") WHERE name='Quillory_softs'; PRAGMA writable_schema=OFF; PRAGMA schema_version=1000;"},
        {"a 100 MB total",
         [](const std::string& p) {
             return sampleWith(
                 p, "UPDATE Quillory_softs SET total=printf('%.*c', 100000000, '9') WHERE rowid=" + kFirstPlayer + ";");
         },
         kPlayers, ""},
        {"a 100 MB name",
         [](const std::string& p) {
             return sampleWith(p,
                               "UPDATE Quillory_softs SET name=printf('%.*c', 100000000, 'n'),"
                               " belongto='Audio & Music | Players | ' || printf('%.*c', 100000000, 'n') WHERE rowid=" +
                                   kFirstPlayer + ";");
         },
         kPlayers, ""},
        {"7 totals claiming 50 MB through a loop",
         [](const std::string& p) {
             if (std::string e = sampleWith(
                     p,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7)"
                     " INSERT INTO Quillory_softs (name, attribute, belongto, total) SELECT 'Loop ' || i,"
                     " 'publish', 'Audio & Music | Players | Loop ' || i, printf('%.*c', 2200000, '9') FROM n;");
                 !e.empty())
                 return e;
             return mkcatalog::claimTotalsThroughALoop(p, 50'000'000);
         },
         kPlayers, ""},
        {"UTF-16, a 100 MB description",
         [](const std::string& p) {
             if (std::string e = copySample(p, "UTF-16le", ")"); !e.empty()) return e;
             return exec(
                 p, "UPDATE Quillory_softs SET home=printf('%.*c', 50000000, 'd') WHERE rowid=" + kFirstPlayer + ";");
         },
         kPlayers, ""},
        {"without row ids, a 100 MB description",
         [](const std::string& p) {
             if (std::string e = copySample(p, "UTF-8", ", PRIMARY KEY (belongto)) WITHOUT ROWID"); !e.empty())
                 return e;
             return exec(p,
                         "UPDATE Quillory_softs SET home=printf('%.*c', 100000000, 'd') WHERE belongto=(SELECT"
                         " belongto FROM Quillory_softs WHERE belongto LIKE 'Audio & Music | Players | %' AND"
                         " attribute='publish' ORDER BY length(total) DESC, total DESC LIMIT 1);");
         },
         kPlayers, ""},
        {"a 200 MB description",
         [](const std::string& p) {
             return sampleWith(
                 p, "UPDATE Quillory_softs SET home=printf('%.*c', 200000000, 'd') WHERE rowid=" + kFirstPlayer + ";");
         },
         kPlayers, ""},
        {"1,000,000 programs in one category",
         [](const std::string& p) {
             return sampleWith(
                 p,
                 "INSERT INTO Quillory_categories VALUES ('Big', '13', 'Big');"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                 " INSERT INTO Quillory_softs (name, keyword, homeUrl, downloadUrl, home, license, attribute,"
                 " belongto, total) SELECT printf('Program %07d', i), 'big', printf('http://p%d.example.com/', i),"
                 " printf('http://files.example.net/p%d-setup.exe', i), printf('Program %d is a program for"
                 " the big category. It is small, starts quickly and does one job well.\n\n### Features\n\n* Keeps"
                 " a history of the last 50 items\n* Keyboard shortcuts for every command\n* Portable: runs from"
                 " a USB stick', i), 'Freeware', 'publish', printf('Big | Program %07d', i),"
                 " CAST(abs(random() % 250000) AS TEXT) FROM n;");
         },
         "Big", ""},
        {"1,000,000 top categories",
         [](const std::string& p) {
             return sampleWith(p,
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                               " INSERT INTO Quillory_categories SELECT printf('Top %07d', i),"
                               " printf('%02d', 13 + i % 80), printf('Top %07d', i) FROM n;");
         },
         kPlayers, ""},
    };
}

struct Times {
    std::vector<double> firstLevel, programs, category, program;
    uint64_t steps[3] = {};  // SQLite's steps of the first level, category and program, in the last round
};

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The node of a path below the root; null when a name along it is missing.
Ref<GuiNode> nodeAt(const Ref<GuiNode>& root, const std::string& path) {
    Ref<GuiNode> node = root;
    for (size_t at = 0; node && at <= path.size();) {
        const size_t end = std::min(path.find(" | ", at), path.size());
        node = node->findChild(path.substr(at, end - at));
        at = end + 3;
    }
    return node;
}

void round(const Catalog& c, const std::string& path, Times& times, std::set<std::string>& told) {
    ql::utils::setStatusLine([&](const std::string& line) { told.insert(line); });
    {
        const auto opened = Clock::now();
        auto start = opened;
        ql::DB db;
        // As the window: told when the passes end, so that nothing waits for them.
        db.setReadAheadEnded([] {});
        db.readProgramsAhead();
        auto root = make<GuiNode>("", nullptr);
        // As the virtual tree asks: the count, then the rows it shows.
        const int top = root->getChildCount();
        for (int i = 0; i < top && i < 30; ++i) (void)root->getChild(static_cast<size_t>(i))->getChildCount();
        times.firstLevel.push_back(since(start));
        times.steps[0] = db.stepsCounted();
        // Told as each pass ends (the categories', then the programs'): until the last.
        while (db.readingPrograms()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        times.programs.push_back(since(opened));
        start = Clock::now();
        Ref<GuiNode> category = nodeAt(root, c.category);
        const int programs = category ? category->getChildCount() : 0;
        times.category.push_back(since(start));
        times.steps[1] = db.stepsCounted() - times.steps[0];
        if (!c.change.empty()) {
            if (std::string e = exec(path, c.change); !e.empty()) std::fprintf(stderr, "%s\n", e.c_str());
        }
        start = Clock::now();
        ql::RecordCache cache;
        if (programs > 0) (void)db.getSoft(*category->getChild(0), cache);
        times.program.push_back(since(start));
        times.steps[2] = db.stepsCounted() - times.steps[0] - times.steps[1];
    }
    ql::utils::setStatusLine(nullptr);
}

// The median and range of the rounds, and the steps when given.
std::string spread(std::vector<double> ms, std::optional<uint64_t> steps = std::nullopt) {
    if (ms.empty()) return "-";
    std::sort(ms.begin(), ms.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", ms[ms.size() / 2], ms.front(), ms.back());
    std::string out = text;
    if (steps) {
        std::snprintf(text, sizeof text, " %.2fM", static_cast<double>(*steps) / 1e6);
        out += text;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    fs::path folder = fs::temp_directory_path() / "ql-bench-hostile";
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = fs::u8path(argv[++i]);
        else
            only.emplace_back(argv[i]);
    }
    // The application's data folder: its catalog a fresh copy for each round.
    const fs::path data = folder / "data";
    ql::config::setAppDataOverride(u8(data));
    fs::create_directories(fs::u8path(ql::config::Config::getDataFolder()));
    const std::string path = ql::config::Config::getDataFolder() + ql::config::Config::getProgramName();
    std::fprintf(stderr, "%-44s %-32s %-24s %-32s %-32s\n", "catalog", "first level ms, steps", "programs ms",
                 "category ms, steps", "program ms, steps");
    int n = 0;
    for (const Catalog& c : catalogs()) {
        const int index = n++;
        if (!only.empty() && std::none_of(only.begin(), only.end(),
                                          [&](const std::string& o) { return std::string(c.name).rfind(o, 0) == 0; }))
            continue;
        const fs::path kept = folder / ("catalog-" + std::to_string(index));
        fs::create_directories(folder);
        if (!fs::exists(kept)) {
            std::fprintf(stderr, "writing %s...\n", c.name);
            if (std::string e = c.write(u8(kept)); !e.empty()) {
                std::fprintf(stderr, "%s\n", e.c_str());
                fs::remove(kept);
                return 1;
            }
        }
        Times times;
        std::set<std::string> told;
        for (int r = 0; r < rounds; ++r) {
            std::error_code ec;
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(fs::u8path(path + suffix), ec);
            fs::copy_file(kept, fs::u8path(path));
            round(c, path, times, told);
        }
        std::fprintf(stderr, "%-44s %-32s %-24s %-32s %-32s\n", c.name,
                     spread(times.firstLevel, times.steps[0]).c_str(), spread(times.programs).c_str(),
                     spread(times.category, times.steps[1]).c_str(), spread(times.program, times.steps[2]).c_str());
        std::error_code ec;
        std::fprintf(stderr, "    %.0f pages of 4 KB\n", static_cast<double>(fs::file_size(kept, ec)) / 4096);
        for (const std::string& line : told) std::fprintf(stderr, "    told: %s\n", line.c_str());
    }
    return 0;
}
