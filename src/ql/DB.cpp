#include "ql/DB.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "ql/config/Config.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/utils.h"
#include "vexa/database/sqlite/Base.h"

namespace ql {

using extends::GuiNode;
using kit::kithelper::make;
using vexa::database::sqlite::Connection;
using vexa::database::sqlite::Cursor;
using vexa::database::sqlite::SQLiteVMException;

namespace {

DB*& current() {
    static DB* db = nullptr;
    return db;
}

constexpr const char* kPublish = "publish";

// A catalog may declare its path column case-blind; names compare with their case.
constexpr const char* kPath = "belongto COLLATE BINARY";
// A category's own path, compared as text: a catalog without column types
// keeps a category named 2048 as the number 2048, which no text equals. (A
// program's path always holds " | ", so it is always text.)
constexpr const char* kPathText = "CAST(belongto AS TEXT) COLLATE BINARY";

// SQLite's virtual-machine steps between two looks at a query's budget: a
// few microseconds of work, so a stop comes at once and the look costs nothing.
constexpr int32_t kStepsPerLook = 1000;

// How much of the catalog the pass read ahead maps (beyond it, pages are read):
// the 100,000-program catalog takes 104 MB, so ten times that is mapped whole;
// a small part of a 64-bit address space.
constexpr int64_t kMappedBytes = int64_t{1} << 30;

// SQLite's primary result code of a failure it reported; 0 for any other exception.
int primaryCode(const std::exception& e) {
    auto* vm = dynamic_cast<const SQLiteVMException*>(&e);
    // An extended result code keeps its primary code in the low byte.
    return vm ? (vm->getCode() & 0xff) : 0;
}

bool isLocked(const std::exception& e) {
    const int code = primaryCode(e);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Failures that no later query can get past: the file's pages are damaged or
// it is no database at all.
bool isDamage(const std::exception& e) {
    const int code = primaryCode(e);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

struct DB::CursorGuard {
    Ref<Cursor> cursor;
    ~CursorGuard() {
        try {
            if (cursor) cursor->close();
        } catch (...) {
        }
    }
};
// What the pass running ahead hands over; its thread writes `index` and
// `steps` and ends before the window's thread reads them (join).
struct DB::ReadAhead {
    std::thread thread;
    std::atomic<bool> stop{false};
    int64_t version = 0;  // the data version the window's connection saw before it started
    std::optional<ProgramIndex> index;  // empty when the pass failed or was stopped
    int64_t steps = 0;
};

const char* const DB::softColumns[26] = {
    "name",      "keyword",  "homeUrl",   "buyUrl",     "downloadUrl", "screenUrl", "home",
    "review",    "howto",    "faq",       "license",    "affiliate",   "vendorID",  "productID",
    "vendorRank", "attribute", "earn",    "ad",         "belongto",    "created",   "modified",
    "download",  "buy",      "pr",        "linkme",     "total"};

PathBounds below(const std::string& path) { return {path + " | ", path + " |!"}; }

DB* DB::instance() { return current(); }

DB::DB() {
    current() = this;
    try {
        open();
    } catch (...) {
        current() = nullptr;  // no instance is left pointing at an object never made
        throw;
    }
}

DB::~DB() {
    try {
        close();
    } catch (...) {
    }
    stopReadAhead();  // a close that raised has not stopped it
    if (current() == this) current() = nullptr;
}

std::string DB::getSoftsTable() { return config::Config::getProgramName() + "_softs"; }

std::string DB::getCategoriesTable() { return config::Config::getProgramName() + "_categories"; }

std::string DB::getDatabasePath() { return config::Config::getDataFolder() + config::Config::getProgramName(); }

void DB::open() {
    // The folder may not exist on a first start; SQLite makes the file, not the folder.
    std::error_code ec;
    const std::string folder = config::Config::getDataFolder();
    std::filesystem::create_directories(std::filesystem::path(std::u8string(folder.begin(), folder.end())), ec);
    openConnection(getDatabasePath());
}

void DB::openConnection(const std::string& path) {
    path_ = path;
    readable_ = Readable::Unknown;
    busy_ = false;
    stopped_ = false;
    reported_.clear();
    stopReadAhead();
    index_.reset();
    indexUnavailable_ = false;
    connection_ = Connection::create();
    try {
        connection_->open(path);
    } catch (const SQLiteVMException& e) {
        // SQLite keeps a handle that holds the reason until it is closed.
        const std::string reason(connection_->getErrorMessage());
        try {
            connection_->close();
        } catch (...) {
        }
        throw SQLiteVMException("cannot open the catalog " + path + ": " + reason, e.getCode());
    }
    connection_->setBusyTimeout(kBusyTimeoutMs);
    connection_->setProgressSteps(kStepsPerLook);
    connection_->setProgressHandler([this](Connection&) -> int32_t {
        stepsSpent_ += kStepsPerLook;
        totalSteps_ += kStepsPerLook;
        if (stepsSpent_ > limits_.steps || std::chrono::steady_clock::now() > deadline_) overran_ = true;
        return overran_ ? 1 : 0;
    });
}

void DB::close() {
    stopReadAhead();
    if (connection_) connection_->close();
}

std::string DB::errorText(const std::exception& e) {
    try {
        if (connection_ && connection_->isOpen()) return std::string(connection_->getErrorMessage());
    } catch (...) {
    }
    return e.what();
}

std::string DB::recordColumns() const {
    std::string columns;
    for (const char* c : softColumns) {
        if (!columns.empty()) columns += ",";
        columns += c;
    }
    return columns;
}

template <typename... Args>
void DB::run(CursorGuard& guard, const std::string& sql, const RowVisitor& visit, const Args&... args) {
    stepsSpent_ = 0;
    overran_ = false;
    deadline_ = std::chrono::steady_clock::now() + limits_.time;
    ++statements_;
    guard.cursor = connection_->createCursor();
    for (bool row = guard.cursor->executeArgs(sql, args...); row && guard.cursor->hasRow(); row = guard.cursor->next())
        visit(*guard.cursor);
    busy_ = false;  // the catalog answered: a later lock is news again
}

template <typename... Args>
bool DB::eachRow(const QueryLog& log, const std::string& sql, const RowVisitor& visit, const Args&... args) {
    if (stopped_) {
        outcome_ = Outcome::Failed;
        return false;
    }
    if (busy_) {
        outcome_ = Outcome::Busy;  // asked again once the catalog is free
        return false;
    }
    CursorGuard guard;  // outlives the handler, so the error text is still the query's
    try {
        run(guard, sql, visit, args...);
        return true;
    } catch (const std::exception& e) {
        queryFailed(log, sql, e);
        return false;
    }
}

void DB::queryFailed(const QueryLog& log, const std::string& sql, const std::exception& e) {
    const std::string reason = errorText(e);
    std::string line = std::string(log.name) + " catch " + reason;
    if (log.sqlSeparator) line += log.sqlSeparator + sql;
    utils::info(line);
    report(log.step, reason, e);
}

void DB::report(const std::string& step, const std::string& reason, const std::exception& e) {
    if (overran_) {
        // Every later query of such a catalog could hold the window as long:
        // none is run.
        stopped_ = true;
        reportUnreadable(step, "the query was stopped: it ran longer than any catalog needs (" + reason + ")");
        return;
    }
    if (isDamage(e)) {
        reportUnreadable(step, reason);
        return;
    }
    if (isLocked(e)) {
        outcome_ = Outcome::Busy;
        if (!busy_)
            utils::error("The catalog " + path_ + " is in use by another program (" + step + "): " + reason +
                         "; it is read again when it is free");
        busy_ = true;
        return;
    }
    outcome_ = Outcome::Failed;
    if (readable_ == Readable::No) return;  // the user has been told why nothing is read
    if (std::find(reported_.begin(), reported_.end(), reason) != reported_.end()) return;
    reported_.push_back(reason);
    utils::error("The catalog " + path_ + " cannot be read (" + step + "): " + reason);
}

void DB::reportUnreadable(const std::string& step, const std::string& reason) {
    outcome_ = Outcome::Failed;
    if (readable_ == Readable::No) return;  // the user has been told
    readable_ = Readable::No;
    utils::error("The catalog " + path_ + " cannot be read (" + step + "): " + reason);
}

bool DB::catalogReadable() {
    if (readable_ != Readable::Unknown) return readable_ == Readable::Yes;
    if (busy_) {
        outcome_ = Outcome::Busy;
        return false;
    }
    const std::string step = "its tables";
    CursorGuard guard;
    try {
        // Every column the application reads, named once: a file that is no
        // database, a missing table or a missing column fails here. The
        // categories are few and read whole; the programs only as far as a row.
        run(guard, "SELECT count(keyword), count(sequence), count(belongto) FROM '" + getCategoriesTable() + "';",
            [](Cursor&) {});
        run(guard, "SELECT " + recordColumns() + " FROM '" + getSoftsTable() + "' LIMIT 1;", [](Cursor&) {});
        readable_ = Readable::Yes;
    } catch (const std::exception& e) {
        const std::string reason = errorText(e);
        utils::info("catalog check catch " + reason);
        if (isLocked(e) || overran_ || isDamage(e))
            report(step, reason, e);
        else
            reportUnreadable(step, reason);  // a table or column is missing: nothing can be read
    }
    return readable_ == Readable::Yes;
}

bool DB::retryWhenFree() {
    if (!busy_) return true;
    // Asked without the wait, so a catalog still locked costs the window nothing.
    connection_->setBusyTimeout(0);
    CursorGuard guard;
    try {
        run(guard, "SELECT count(*) FROM sqlite_master;", [](Cursor&) {});
    } catch (const std::exception& e) {
        utils::info("catalog still not free: " + errorText(e));
        if (!isLocked(e)) busy_ = false;  // no longer locked: the queries meet (and tell) what else is wrong
    }
    connection_->setBusyTimeout(kBusyTimeoutMs);
    return !busy_;
}

template <typename... Args>
void DB::appendNamedRows(GuiNode& node, const QueryLog& log, const std::string& sql, const Args&... args) {
    int unnamed = 0;
    eachRow(
        log, sql,
        [&](Cursor& c) {
            std::string name = c.getText(0);
            if (name.empty()) {
                ++unnamed;
                return;
            }
            node.appendChild(make<GuiNode>(std::move(name), &node));
        },
        args...);
    if (unnamed) logUnnamed(log.name, unnamed, node.getPath());
}

void DB::logUnnamed(const char* query, int unnamed, const std::string& path) {
    utils::info(std::string(query) + " skipped " + std::to_string(unnamed) + " row(s) without a name under \"" + path +
                "\"");
}

int DB::isCategory(GuiNode& node) {
    const std::string sql = "SELECT count(*) FROM '" + getCategoriesTable() + "' WHERE " + kPathText + "=? OR (" +
                            kPath + ">=? AND " + kPath + "<?);";
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    int count = 0;
    eachRow({"isCategory", " \r\nsql: ", "the categories of " + quoted(path)}, sql,
            [&](Cursor& c) { count = c.getInt(0); }, path, inside.low, inside.high);
    return count;
}

void DB::getCategories(GuiNode& node) {
    const std::string sql =
        "SELECT keyword FROM '" + getCategoriesTable() + "' WHERE length( sequence )=2 ORDER BY sequence ASC;";
    appendNamedRows(node, {"getCategories", nullptr, "the top categories"}, sql);
}

void DB::getSubCategories(GuiNode& node) {
    const std::string sql = "SELECT keyword FROM '" + getCategoriesTable() + "' WHERE length( sequence )=3 AND " +
                            kPath + ">=? AND " + kPath + "<? ORDER BY sequence ASC;";
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    appendNamedRows(node, {"getSubCategories", "\r\nsql:", "the sub-categories of " + quoted(path)}, sql,
                    inside.low, inside.high);
}

void DB::getSofts(GuiNode& node) {
    const size_t listed = node.loadedChildren().size();
    listSofts(node);
    answerLeaves(node, listed);
}

void DB::answerLeaves(GuiNode& node, size_t from) {
    const auto& children = node.loadedChildren();
    if (from >= children.size()) return;
    // A program is a category too only when a category row's path is its
    // path or lies below it, and every such path lies below the listed node.
    // One statement reads those paths for the whole listing; a program none
    // of them starts with has no children (what isCategory would count as 0),
    // and the rest ask as before. Asked one by one, each row shown cost a
    // statement of its own.
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    const std::string sql = std::string("SELECT ") + kPathText + " FROM '" + getCategoriesTable() + "' WHERE " +
                            kPathText + ">=? AND " + kPathText + "<?;";
    std::vector<std::string> paths;
    const Outcome listing = outcome_;
    const bool read = eachRow(
        {"isCategory", " \r\nsql: ", "the categories of " + quoted(path)}, sql,
        [&](Cursor& c) {
            const auto statement = c.getStatement();
            paths.emplace_back(statement->peekText(0));
        },
        inside.low, inside.high);
    outcome_ = listing;  // the listing stands; a program not answered here asks itself
    if (!read) return;
    // std::string orders bytes as unsigned: the paths starting with a
    // program's path follow it directly.
    std::sort(paths.begin(), paths.end());
    for (size_t i = from; i < children.size(); ++i) {
        const std::string own = children[i]->getPath();
        const auto next = std::lower_bound(paths.begin(), paths.end(), own);
        if (next == paths.end() || next->compare(0, own.size(), own) != 0) children[i]->answerNoChildren();
    }
}

void DB::listSofts(GuiNode& node) {
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    if (const ProgramIndex* index = programIndex()) {
        using Row = ProgramIndex::Row;
        const auto [first, last] = index->rowsIn(inside.low, inside.high);
        std::vector<const Row*> rows;
        rows.reserve(static_cast<size_t>(last - first));
        for (const Row* row = first; row != last; ++row) rows.push_back(row);
        std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->rank < b->rank; });
        int unnamed = 0;
        for (const Row* row : rows) {
            const std::string_view name = index->name(*row);
            if (name.empty())
                ++unnamed;
            else
                node.appendChild(make<GuiNode>(std::string(name), &node));
        }
        if (unnamed) logUnnamed("getSofts", unnamed, path);
        return;
    }
    if (busy_ || stopped_ || readable_ == Readable::No) return;  // told, and the outcome set, by the pass
    // The totals are decimal texts: ordering by length and then by text puts
    // larger numbers first.
    const std::string sql = "SELECT name FROM '" + getSoftsTable() + "' WHERE attribute=? AND " + kPath +
                            ">=? AND " + kPath + "<? ORDER BY length(total) DESC, total DESC;";
    appendNamedRows(node, {"getSofts", " \r\nsql: ", "the programs of " + quoted(path)}, sql,
                    std::string(kPublish), inside.low, inside.high);
}

std::pair<const DB::ProgramIndex::Row*, const DB::ProgramIndex::Row*> DB::ProgramIndex::rowsIn(
    std::string_view low, std::string_view high) const {
    auto before = [this](const Row& row, std::string_view p) { return path(row) < p; };
    auto first = std::lower_bound(byPath.begin(), byPath.end(), low, before);
    auto last = std::lower_bound(first, byPath.end(), high, before);
    return {byPath.data() + (first - byPath.begin()), byPath.data() + (last - byPath.begin())};
}

std::pair<const DB::ProgramIndex::Row*, const DB::ProgramIndex::Row*> DB::ProgramIndex::rowsOf(
    std::string_view p) const {
    auto [first, last] = rowsIn(p, p);
    while (last != byPath.data() + byPath.size() && path(*last) == p) ++last;
    return {first, last};
}

void DB::ProgramIndex::add(Cursor& c) {
    const auto statement = c.getStatement();  // read without copies: the texts go into `text`
    Row row{};
    row.rowid = c.getLong(0);
    row.rank = static_cast<uint32_t>(byPath.size());
    const std::string_view name = statement->peekText(1);
    row.nameAt = text.size();
    row.nameSize = name.size();
    text += name;
    const std::string_view p = statement->peekText(2);
    row.pathAt = text.size();
    row.pathSize = p.size();
    text += p;
    byPath.push_back(row);
}

void DB::ProgramIndex::sortByPath() {
    // string_view orders bytes as unsigned, as SQLite's BINARY collation
    // does; stable, so the rows of one path stay in listing order.
    std::stable_sort(byPath.begin(), byPath.end(),
                     [this](const Row& a, const Row& b) { return path(a) < path(b); });
}

std::string DB::programsQuery() {
    // In listing order, so a category's programs keep it.
    return "SELECT rowid, name, belongto FROM '" + getSoftsTable() +
           "' WHERE attribute=? ORDER BY length(total) DESC, total DESC;";
}

void DB::readProgramsAhead() {
    if (ahead_ || index_ || indexUnavailable_ || busy_ || stopped_ || !connection_ || !connection_->isOpen()) return;
    auto ahead = std::make_unique<ReadAhead>();
    CursorGuard guard;
    try {
        // Read first, so that a change committed once the pass has begun is
        // seen as a change when its result is taken. Asked without the wait:
        // a locked catalog starts nothing, and the steps tell the user.
        connection_->setBusyTimeout(0);
        run(guard, "PRAGMA data_version;", [&](Cursor& c) { ahead->version = c.getLong(0); });
        connection_->setBusyTimeout(kBusyTimeoutMs);
    } catch (const std::exception& e) {
        connection_->setBusyTimeout(kBusyTimeoutMs);
        utils::info("the programs are not read ahead: " + errorText(e));
        return;
    }
    ReadAhead* slot = ahead.get();
    try {
        ahead->thread = std::thread([slot, path = path_, sql = programsQuery(), limits = limits_] {
            // The same budget as a query of the window's connection, and a stop when the catalog closes.
            const auto deadline = std::chrono::steady_clock::now() + limits.time;
            int64_t steps = 0;
            try {
                auto connection = Connection::create();
                connection->open(path);
                connection->setBusyTimeout(kBusyTimeoutMs);
                connection->setProgressSteps(kStepsPerLook);
                connection->setProgressHandler([&](Connection&) -> int32_t {
                    steps += kStepsPerLook;
                    return steps > limits.steps || std::chrono::steady_clock::now() > deadline || slot->stop ? 1 : 0;
                });
                ProgramIndex index;
                {
                    CursorGuard pass{connection->createCursor()};
                    Cursor& c = *pass.cursor;
                    // Under Wine every read of a page is a slow system call; mapped, the
                    // 100,000-program pass took 1.6-1.9 s instead of 4-7.6 s. The sort
                    // stays in memory rather than in temporary files. Both only read.
                    c.execute("PRAGMA temp_store=MEMORY;");
                    c.execute("PRAGMA mmap_size=" + std::to_string(kMappedBytes) + ";");
                    for (bool row = c.executeArgs(sql, std::string(kPublish)); row && c.hasRow(); row = c.next())
                        index.add(c);
                }
                connection->close();
                index.sortByPath();
                slot->index = std::move(index);
            } catch (...) {
                // Dropped: the step that needs the programs reads them itself and tells what it meets.
            }
            slot->steps = steps;
        });
    } catch (const std::exception& e) {
        utils::info(std::string("the programs are not read ahead: ") + e.what());
        return;
    }
    ahead_ = std::move(ahead);
}

std::optional<DB::ProgramIndex> DB::takeReadAhead(int64_t version) {
    if (!ahead_) return std::nullopt;
    auto ahead = std::move(ahead_);
    ahead->thread.join();  // the window waits here only when the pass has not ended yet
    ++statements_;
    totalSteps_ += static_cast<uint64_t>(ahead->steps);
    if (!ahead->index || ahead->version != version) return std::nullopt;
    ahead->index->version = version;
    return std::move(ahead->index);
}

void DB::stopReadAhead() {
    if (!ahead_) return;
    ahead_->stop = true;
    ahead_->thread.join();
    ahead_.reset();
}

const DB::ProgramIndex* DB::programIndex() {
    if (indexUnavailable_ || busy_ || stopped_) return nullptr;
    CursorGuard guard;
    try {
        // Another connection's commit changes the data version: a program
        // added or moved since the pass is then found by reading it again.
        int64_t version = 0;
        run(guard, "PRAGMA data_version;", [&](Cursor& c) { version = c.getLong(0); });
        if (index_ && index_->version == version) return &*index_;
        index_.reset();
        if (auto ahead = takeReadAhead(version)) {
            index_ = std::move(ahead);
            return &*index_;
        }
        ProgramIndex index;
        index.version = version;
        run(guard, programsQuery(), [&](Cursor& c) { index.add(c); }, std::string(kPublish));
        index.sortByPath();
        index_ = std::move(index);
        return &*index_;
    } catch (const std::exception& e) {
        // A table without rowids (or a view) is read query by query instead;
        // a locked catalog is tried again later; a stopped or damaged one is told.
        utils::info("the programs are read query by query: " + errorText(e));
        if (isLocked(e) || overran_ || isDamage(e))
            report("the programs", errorText(e), e);
        else
            indexUnavailable_ = true;
        return nullptr;
    }
}

RecordPtr DB::getSoft(GuiNode& node, RecordCache& cache) {
    const std::string path = node.getPath();
    std::shared_ptr<Record> record;
    auto fill = [&](Cursor& c) {
        record = std::make_shared<Record>();
        const int n = c.getResultColumnCount();
        for (int i = 0; i < n; ++i) (*record)[c.getColumnName(i)] = c.getText(i);
    };
    const std::string select = "SELECT " + recordColumns() + " FROM '" + getSoftsTable() + "' WHERE ";
    const QueryLog log{"getSoft", " \r\nsql: ", "the record of " + quoted(path)};
    bool ok = true;
    if (const ProgramIndex* index = programIndex()) {
        // The index is as current as the catalog: a path it does not hold is
        // no published program.
        const auto [first, last] = index->rowsOf(path);
        if (first == last) return nullptr;
        // The first published row of a path is the one with the smallest
        // rowid, as a scan of the table would find it.
        const int64_t rowid =
            std::min_element(first, last, [](const auto& a, const auto& b) { return a.rowid < b.rowid; })->rowid;
        // The path and state are checked again: the row may change between the two statements.
        ok = eachRow(log, select + "rowid=? AND " + kPath + "=? AND attribute=?;", fill, rowid, path,
                     std::string(kPublish));
    }
    // Without an index, or when the indexed row has just moved: by path, which
    // an index on it serves.
    if (ok && !record)
        ok = eachRow(log, select + kPath + "=? AND attribute=? LIMIT 1;", fill, path, std::string(kPublish));
    if (!ok || !record) return record;  // a record read in part is not cached
    cache[path] = record;
    return record;
}

bool DB::loadChildren(GuiNode& node) {
    outcome_ = Outcome::Read;
    if (!catalogReadable()) return outcome_ != Outcome::Busy;
    if (node.getName().empty()) {
        getCategories(node);
        return outcome_ != Outcome::Busy;
    }
    const int n = isCategory(node);
    if (outcome_ != Outcome::Read) return outcome_ != Outcome::Busy;
    if (n > 1) {
        getSubCategories(node);
        // A category whose own row is there twice (or that has a stray deeper
        // row) counts more than one row yet has no sub-categories: it lists
        // its programs. A failed query lists nothing: the programs of every
        // sub-category would pass for its own.
        if (outcome_ == Outcome::Read && node.loadedChildren().empty()) getSofts(node);
    } else if (n == 1) {
        getSofts(node);
    }
    return outcome_ != Outcome::Busy;
}

}  // namespace ql
