#include "ql/DB.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/utf.h"
#include "kitx/ui/preference/FileReplace.h"
#include "ql/config/Config.h"
#include "ql/convert/Convert.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/utils.h"
#include "vexa/database/sqlite/Base.h"
#include "vexa/database/sqlite/ReadOnlyVfs.h"

namespace ql {

using extends::GuiNode;
using kit::kithelper::make;
using vexa::database::sqlite::Connection;
using vexa::database::sqlite::Cursor;
using vexa::database::sqlite::IAuthorizer;
using vexa::database::sqlite::SQLiteAuthAction;
using vexa::database::sqlite::SQLiteAuthCode;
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
// The path compared as kPath does, in a form no index serves: a table read
// query by query has no row ids, and a seek in a table without row ids reads
// every row it compares whole, a 100 MB description included.
constexpr const char* kPathScanned = "+belongto COLLATE BINARY";
// A program's name as the listing reads it (its text), compared with its case.
constexpr const char* kNameText = "CAST(name AS TEXT) COLLATE BINARY";
// The separator of a path's names, which no name may hold.
constexpr std::string_view kSeparator = " | ";

// SQLite's virtual-machine steps between two looks at a query's budget: a
// few microseconds of work, so a stop comes at once and the look costs nothing.
constexpr int32_t kStepsPerLook = 1000;

static_assert(DB::kFieldBytes > convert::Convert::kMaxBytes, "a record holds as much of a description as a page tells");

// Refuses whatever a statement would do on behalf of a view. A catalog table
// that is a view computes its rows with the catalog's own SQL, and one call
// of a function in it (instr() over long texts) is a single step of SQLite's
// work that runs as long as it likes: the budget, looked at between steps,
// cannot stop it, nor can an interrupt, which SQLite also looks at only
// between steps. Asked as every statement is prepared, so a table that
// another program turns into a view while this one runs is refused too.
class NoViews : public IAuthorizer {
public:
    SQLiteAuthCode authorize(SQLiteAuthAction, std::string_view, std::string_view, std::string_view,
                             std::string_view view) override {
        return view.empty() ? SQLiteAuthCode::Ok : SQLiteAuthCode::Deny;
    }
};

// ASCII letters in upper case, as SQLite compares type names and keywords.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return text;
}

// A cursor of its own for a check's few statements, closed however it ends.
struct ClosingCursor {
    Ref<Cursor> cursor;
    explicit ClosingCursor(Connection& connection) : cursor(connection.createCursor()) {}
    ~ClosingCursor() {
        try {
            cursor->close();
        } catch (...) {
        }
    }
    Cursor* operator->() const { return cursor.get(); }
};

// A catalog table that is no stored table any more: raised by the check made
// again at the first statement after another program changed the schema.
class NotStored : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A table whose pages are damaged in a way SQLite reads on through: its rows
// do not come in rising row id order.
class Damaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why the catalog table cannot be read as stored rows (a virtual table, or a
// column computed on every read, can cost one unbounded step as a view does);
// empty when it can. A view is told too when `views`; the authorizer refuses
// it at every statement all the same. Runs on `connection`'s thread.
std::string computedTable(Connection& connection, const std::string& table, bool views = true) {
    ClosingCursor cursor(connection);
    const std::string schema =
        "SELECT type, sql FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name)=lower(?);";
    for (bool row = cursor->executeArgs(schema, table); row && cursor->hasRow(); row = cursor->next()) {
        const std::string type = cursor->getText(0);
        const std::string sql = cursor->getText(1);
        if (type == "view") return views ? "\"" + table + "\" is a view, not a stored table" : std::string();
        if (upper(sql.substr(0, 24)).find("VIRTUAL") != std::string::npos)
            return "\"" + table + "\" is a virtual table, not a stored table";
    }
    for (bool row = cursor->executeArgs("SELECT name FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3);", table);
         row && cursor->hasRow(); row = cursor->next())
        return "the column " + cursor->getText(0) + " of \"" + table + "\" is computed, not stored";
    return {};
}

// The name the table's row id is read by: the first of SQLite's three names
// for it that no column of the table takes (a column named "rowid" reads as
// that column, never as the row id); empty when the columns take all three
// or the table has no row id (WITHOUT ROWID). Runs on `connection`'s thread.
std::string rowidName(Connection& connection, const std::string& table) {
    std::vector<std::string> columns;
    {
        ClosingCursor cursor(connection);
        for (bool row = cursor->executeArgs("SELECT lower(name) FROM pragma_table_xinfo(?);", table);
             row && cursor->hasRow(); row = cursor->next())
            columns.push_back(cursor->getText(0));
    }
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (std::find(columns.begin(), columns.end(), name) != columns.end()) continue;
        // A table without row ids knows none of the names.
        auto probe = connection.prepareStatement(std::string("SELECT ") + name + " FROM '" + table + "' LIMIT 0;");
        const bool known = probe->isPrepared();
        probe->finalize();
        return known ? name : std::string();
    }
    return {};
}

// Whether the table's column compares as SQLite's BINARY collation does
// (false when it cannot be told). Runs on `connection`'s thread.
bool binaryCollation(Connection& connection, const std::string& table, const char* column) {
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(connection.getHandle(), "main", table.c_str(), column, nullptr, &collation,
                                      nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return collation && upper(collation) == "BINARY";
}

// A name of the catalog's own (a column's) as an SQL identifier.
std::string identifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The record's column a table column is, whatever its case (SQLite's names
// ignore the case of ASCII letters).
std::optional<Column> recordColumn(std::string_view name) {
    for (size_t i = 0; i < kColumnCount; ++i) {
        const std::string_view ours = kColumnNames[i];
        if (ours.size() == name.size() && std::equal(ours.begin(), ours.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return static_cast<Column>(i);
    }
    return std::nullopt;
}

// The record's columns by their names, in the record's order.
std::string recordColumnList() {
    std::string columns;
    for (std::string_view c : kColumnNames) {
        if (!columns.empty()) columns += ",";
        columns += c;
    }
    return columns;
}

// The columns the programs' pass reads of each row, after its row id (see
// ProgramIndex::add): whether it is a published program with a path as a
// text (a path stored as a blob is no text any lookup by path matches: such
// a program would be listed with no page), its name, its path, and what the
// listing order is made of.
constexpr const char* kProgramColumns =
    "attribute='publish' AND typeof(belongto)='text', name, belongto, length(total), total";
// The columns the categories' pass reads of each row, after its row id (see
// CategoryIndex::add).
constexpr const char* kCategoryColumns =
    "keyword, CAST(belongto AS TEXT), typeof(belongto), length(sequence), sequence";

// Runs one statement of a batched read: the SQL, the row id the batch
// follows (none for the first), and what gets each row.
using BatchRunner = std::function<void(const std::string& sql, std::optional<int64_t> after,
                                       const std::function<void(Cursor&)>& visit)>;

// Reads every row of `table` in row id order (`rowid` the name it is read
// by), DB::kBatchRows rows a statement: each statement's work is bounded,
// however large the table; only the number of statements grows with it. The
// row id is column 0, `columns` follow. The batches are to run in one read
// transaction, so that they read one table, and under one budget for them
// all (DB::PassScope). Each batch goes on after the last row id read: the
// row ids must rise, within a batch and from one to the next, or the pass
// could never end. SQLite finds a row id past `after` by the table's
// interior pages and walks on from there without looking back, so a page
// copied over one of the table's leaves hands out rows read before (244,
// then 34, ...), and each batch would start the last one again: such a
// table is damaged (Damaged).
void readInBatches(const std::string& table, const std::string& rowid, const std::string& columns,
                   const BatchRunner& runBatch, const std::function<void(Cursor&)>& visit) {
    const std::string select = "SELECT " + rowid + ", " + columns + " FROM '" + table + "' ";
    const std::string order = " ORDER BY " + rowid + " LIMIT " + std::to_string(DB::kBatchRows) + ";";
    std::optional<int64_t> after;
    for (;;) {
        int rows = 0;
        runBatch(after ? select + "WHERE " + rowid + ">?" + order : select + order, after, [&](Cursor& c) {
            const int64_t id = c.getLong(0);
            if (after && id <= *after)
                throw Damaged("its pages are damaged: the rows of \"" + table + "\" go back from row id " +
                              std::to_string(*after) + " to " + std::to_string(id));
            ++rows;
            after = id;
            visit(c);
        });
        if (rows < DB::kBatchRows) return;
    }
}

// The catalog's size in pages, as the transaction the cursor's connection
// runs in sees it.
int64_t pageCount(Cursor& c) {
    int64_t pages = 0;
    for (bool row = c.execute("PRAGMA page_count;"); row && c.hasRow(); row = c.next()) pages = c.getLong(0);
    return pages;
}

// What every connection to the catalog is set to, the pass's own included:
// its failures carry SQLite's extended codes (a hot journal is one), a lock
// is waited for, views are refused, no value is read past a listing's
// length, and the budget is looked at every kStepsPerLook steps.
void prepareCatalogConnection(Connection& connection) {
    connection.setExtendedResultCodes(true);
    connection.setBusyTimeout(DB::kBusyTimeoutMs);
    connection.setAuthorizer(make<NoViews>());
    sqlite3_limit(connection.getHandle(), SQLITE_LIMIT_LENGTH, static_cast<int>(DB::kListingBytes));
    connection.setProgressSteps(kStepsPerLook);
}

// SQLite's rule for a column's affinity from its declared type: true for the
// numeric affinities, which keep a text such as "01" as the number 1.
bool numericAffinity(const std::string& declared) {
    const std::string type = upper(declared);
    auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
    if (has("INT")) return true;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return false;
    if (has("BLOB") || type.empty()) return false;
    return true;  // REAL, or NUMERIC for any other name
}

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

// A statement NoViews refused: a catalog table has become a view.
bool isRefused(const std::exception& e) { return primaryCode(e) == SQLITE_AUTH; }

// Failures that no later query can get past: the file's pages are damaged,
// it is no database at all, a table has become a view, a value is longer
// than any catalog needs, or the index of its WAL file (which another
// program holds) claims more than the file can hold.
bool isDamage(const std::exception& e) {
    const int code = primaryCode(e);
    auto* vm = dynamic_cast<const SQLiteVMException*>(&e);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_TOOBIG || isRefused(e) ||
           dynamic_cast<const Damaged*>(&e) || (vm && vm->getCode() == SQLITE_IOERR_SHMMAP);
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

struct DB::CursorGuard {
    Ref<Cursor> cursor;
    Connection* transaction = nullptr;  // the read transaction the guard began, ended with it
    ~CursorGuard() {
        try {
            if (cursor) cursor->close();
        } catch (...) {
        }
        try {
            // Nothing was written: ending a read transaction either way is the same.
            if (transaction && transaction->isOpen() && !transaction->isAutoCommit()) transaction->rollback();
        } catch (...) {
        }
    }
};
// What the categories' pass running ahead hands over, under `lock`: the
// window's thread takes it once `ended` is set.
struct DB::CategoriesAhead {
    std::mutex lock;
    std::condition_variable read;  // told when `ended` is set
    bool ended = false;  // under `lock`
    std::shared_ptr<CategoryIndex> index;  // null when the pass failed, was stopped or found no way to read them
    int64_t steps = 0, statements = 0;
    int64_t version = 0;  // as the ReadAhead's
};

// What the pass running ahead hands over; its thread writes `index` and
// `steps`, then sets `ended`: the window's thread reads them only after it
// has seen `ended` (or joined the thread).
struct DB::ReadAhead {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::function<void()> hold;  // see setReadAheadHold
    DB* db = nullptr;  // told of the end (setReadAheadEnded); it joins the thread before it goes
    int64_t version = 0;  // the data version the window's connection saw before it started
    std::optional<ProgramIndex> index;  // empty when the pass failed or was stopped
    int64_t steps = 0, statements = 0;  // of the pass's page count and batches
};

DB::QueryLimits DB::passLimits(const QueryLimits& statement, int64_t pages) {
    pages = std::clamp<int64_t>(pages, 0, INT32_MAX);  // SQLite's own bound: neither product overflows
    const int64_t steps = kPassStepsPerPage * pages;
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(kPassTimePerPage * pages).count();
    // Limits already past any catalog stay where they are.
    return {
        statement.steps > INT64_MAX - steps ? INT64_MAX : statement.steps + steps,
        std::chrono::milliseconds(statement.time.count() > INT64_MAX - ms ? INT64_MAX : statement.time.count() + ms)};
}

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
    // A first start has neither the folder nor the file. SQLite, which only
    // reads the catalog here, makes neither: the empty file is made here, so
    // the program starts and says the catalog has no tables. Made only where
    // nothing has the name: a link there, even one that leads nowhere, is
    // the user's and is opened (and refused) as it is, never written through.
    std::error_code ec;
    const std::string folder = config::Config::getDataFolder();
    std::filesystem::create_directories(std::filesystem::path(std::u8string(folder.begin(), folder.end())), ec);
    const std::string path = getDatabasePath();
    (void)kitx::ui::preference::files::writeNewFile(std::filesystem::path(std::u8string(path.begin(), path.end())), "",
                                                    ec);  // a file that cannot be made is told by the open
    openConnection(path);
}

void DB::openConnection(const std::string& path) {
    path_ = path;
    state_.opened();
    schema_ = 0;
    schemaNow_ = 0;
    encoding_.clear();
    rowColumns_.clear();
    rowid_.clear();
    reported_.clear();
    stopReadAhead();
    waitedForPass_ = false;
    waitedForCategories_ = false;
    index_.reset();
    indexUnavailable_ = false;
    categories_.reset();
    categoriesUnavailable_ = false;
    categoryRowid_.clear();
    connection_ = Connection::create();
    try {
        connection_->openReadOnly(path);
    } catch (const SQLiteVMException& e) {
        // SQLite keeps a handle that holds the reason until it is closed; a
        // file the read-only layer refuses is named with what it is.
        const std::string refused = vexa::database::sqlite::readonlyvfs::refusedFile(path);
        const std::string reason = refused.empty() ? std::string(connection_->getErrorMessage()) : refused;
        try {
            connection_->close();
        } catch (...) {
        }
        throw SQLiteVMException("cannot open the catalog " + path + ": " + reason, e.getCode());
    }
    prepareCatalogConnection(*connection_);
    connection_->setProgressHandler([this](Connection&) -> int32_t {
        totalSteps_ += kStepsPerLook;
        return budget_.spend(kStepsPerLook) ? 1 : 0;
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

std::string DB::reasonOf(const std::exception& e) {
    if (auto* notStored = dynamic_cast<const NotStored*>(&e)) return notStored->what();
    if (auto* damaged = dynamic_cast<const Damaged*>(&e)) return damaged->what();
    auto* vm = dynamic_cast<const SQLiteVMException*>(&e);
    const int code = vm ? vm->getCode() : 0;
    // What the read-only layer refused, and why, in its own words.
    if (code == SQLITE_IOERR_SHMMAP)
        if (const std::string why = vexa::database::sqlite::readonlyvfs::refusedWalIndex(path_); !why.empty())
            return "its WAL file's index " + why;
    if (code == SQLITE_READONLY_ROLLBACK || primaryCode(e) == SQLITE_CANTOPEN)
        if (const std::string why = vexa::database::sqlite::readonlyvfs::refusedFile(path_); !why.empty()) return why;
    if (code == SQLITE_READONLY_ROLLBACK)
        return "it was left half-written by a program that stopped while writing it, and its journal " + path_ +
               "-journal is not rolled back here";
    if (primaryCode(e) == SQLITE_TOOBIG) return "a value in it is longer than any catalog needs (" + errorText(e) + ")";
    return errorText(e);
}

std::string DB::rowColumns() const {
    if (rowColumns_.empty()) return recordColumnList();
    std::string columns;
    for (const std::string& c : rowColumns_) {
        if (!columns.empty()) columns += ",";
        const std::optional<Column> field = recordColumn(c);
        columns += field ? std::string(columnName(*field)) : identifier(c);
    }
    return columns;
}

void DB::beginRead(CursorGuard& guard) {
    if (guard.transaction || !connection_->isAutoCommit()) return;  // the statements join the one running
    connection_->begin();
    guard.transaction = connection_.get();
    // The schema's version moves whenever any program changes the schema.
    {
        ClosingCursor cursor(*connection_);
        if (cursor->execute("PRAGMA schema_version;") && cursor->hasRow()) schemaNow_ = cursor->getLong(0);
    }
    budget_.start(limits_);
    if (state_.readable() && schemaNow_ != schema_) checkStored();
}

void DB::checkStored() {
    // Once the catalog is read, a table made a view is the authorizer's to
    // refuse, statement by statement, as ever.
    const bool views = !state_.readable();
    for (const std::string& table : {getCategoriesTable(), getSoftsTable()})
        if (const std::string why = computedTable(*connection_, table, views); !why.empty()) throw NotStored(why);
    schema_ = schemaNow_;
}

bool DB::beginReadFor(const QueryLog& log, CursorGuard& guard) {
    if (!mayRun()) return false;
    try {
        budget_.start(limits_);
        beginRead(guard);
        return true;
    } catch (const std::exception& e) {
        queryFailed(log, "BEGIN;", e);
        return false;
    }
}

bool DB::mayRun() {
    if (state_.stopped()) {
        outcome_ = Outcome::Failed;
        return false;
    }
    if (state_.busy()) {
        outcome_ = Outcome::Busy;  // asked again once the catalog is free
        state_.metLock();
        return false;
    }
    return true;
}

template <typename... Args>
void DB::run(CursorGuard& guard, const std::string& sql, const RowVisitor& visit, const Args&... args) {
    QL_INVARIANT(!state_.stopped());  // a catalog whose query overran is read no more
    budget_.start(limits_);
    ++statements_;
    beginRead(guard);
    guard.cursor = connection_->createCursor();
    for (bool row = guard.cursor->executeArgs(sql, args...); row && guard.cursor->hasRow(); row = guard.cursor->next())
        visit(*guard.cursor);
    state_.unlocked();  // the catalog answered
}

template <typename... Args>
bool DB::eachRow(const QueryLog& log, const std::string& sql, const RowVisitor& visit, const Args&... args) {
    if (!mayRun()) return false;
    CursorGuard guard;  // outlives the handler, so the error text is still the query's
    try {
        run(guard, sql, visit, args...);
        return true;
    } catch (const std::exception& e) {
        queryFailed(log, sql, e);
        return false;
    }
}

std::function<void(const std::string&, std::optional<int64_t>, const std::function<void(Cursor&)>&)> DB::batchesIn(
    CursorGuard& guard) {
    return [this, &guard](const std::string& sql, std::optional<int64_t> after, const RowVisitor& visit) {
        if (after)
            run(guard, sql, visit, *after);
        else
            run(guard, sql, visit);
    };
}

void DB::queryFailed(const QueryLog& log, const std::string& sql, const std::exception& e) {
    if (tooBig_ != TooBig::No && primaryCode(e) == SQLITE_TOOBIG) {
        tooBig_ = TooBig::Met;  // no failure: the record is read in part
        return;
    }
    const std::string reason = reasonOf(e);
    std::string line = std::string(log.name) + " catch " + reason;
    if (log.sqlSeparator) line += log.sqlSeparator + sql;
    utils::info(line);
    report(log.step, reason, e);
}

void DB::report(const std::string& step, const std::string& reason, const std::exception& e) {
    if (budget_.overran()) {
        // Every later query of such a catalog could hold the window as long:
        // none is run.
        reportUnreadable(step, "the query was stopped: it ran longer than any catalog needs (" + reason + ")",
                         CatalogState::Check::Stopped);
        return;
    }
    if (isRefused(e)) {
        // A table has become a view since the check.
        reportUnreadable(step, "a catalog table is a view, not a stored table (" + reason + ")");
        return;
    }
    if (dynamic_cast<const NotStored*>(&e)) {
        // Another program has made a table one that is computed since the check.
        reportUnreadable(step, reason);
        return;
    }
    if (isDamage(e)) {
        reportUnreadable(step, reason);
        return;
    }
    if (isLocked(e)) {
        outcome_ = Outcome::Busy;
        if (!state_.busy())
            showTold("The catalog " + path_ + " is in use by another program (" + step + "): " + reason +
                     "; it is read again when it is free");
        state_.metLock();
        return;
    }
    tell(step, reason);
}

void DB::tell(const std::string& step, const std::string& reason) {
    outcome_ = Outcome::Failed;
    if (state_.readNoMore()) return;  // the user has been told why nothing is read
    if (std::find(reported_.begin(), reported_.end(), reason) != reported_.end()) return;
    reported_.push_back(reason);
    showTold("The catalog " + path_ + " cannot be read (" + step + "): " + reason);
}

void DB::showTold(const std::string& text) {
    told_ = text;
    utils::error(text);
}

void DB::reportUnreadable(const std::string& step, const std::string& reason, CatalogState::Check how) {
    outcome_ = Outcome::Failed;
    if (!state_.endReading(how)) return;  // the user has been told
    showTold("The catalog " + path_ + " cannot be read (" + step + "): " + reason);
}

bool DB::catalogReadable() {
    if (!state_.unchecked()) return state_.readable();
    if (!mayRun()) return false;
    const std::string step = "its tables";
    CursorGuard guard;
    try {
        // The checks in one read transaction: the tables checked are the tables read.
        budget_.start(limits_);
        beginRead(guard);
        // Rows are read as stored, never computed by the catalog's own SQL.
        // The schema's version is kept: a statement that finds it moved checks again.
        checkStored();
        // A level code is a text ("01" a top category, "011" below it): a
        // column of numeric affinity keeps it as the number 1 or 11, whose
        // level is lost, and the tree would show categories where they are not.
        std::string sequenceType;
        bool declared = false;
        run(
            guard, "SELECT type FROM pragma_table_info(?) WHERE lower(name)='sequence';",
            [&](Cursor& c) {
                sequenceType = c.getText(0);
                declared = true;
            },
            getCategoriesTable());
        if (declared && numericAffinity(sequenceType)) {
            reportUnreadable(step, "the column sequence of \"" + getCategoriesTable() + "\" is declared " +
                                       sequenceType + ": its level codes (\"01\", \"011\") are kept as numbers");
            return false;
        }
        // Texts are read in part straight from the file's bytes, which are
        // converted from the catalog's encoding.
        run(guard, "PRAGMA encoding;", [&](Cursor& c) { encoding_ = c.getText(0); });
        // Every column the application reads, named once: a file that is no
        // database, a missing table or a missing column fails here. No row
        // is read: the check costs the same for any size of catalog.
        run(guard, "SELECT keyword, sequence, belongto FROM '" + getCategoriesTable() + "' LIMIT 0;", [](Cursor&) {});
        run(guard, "SELECT " + recordColumnList() + " FROM '" + getSoftsTable() + "' LIMIT 0;", [](Cursor&) {});
        // How a record is read in part: the order of the row's values, and its row id.
        std::vector<std::string> columns;
        run(
            guard, "SELECT name FROM pragma_table_xinfo(?) ORDER BY cid;",
            [&](Cursor& c) { columns.push_back(c.getText(0)); }, getSoftsTable());
        rowColumns_ = std::move(columns);
        rowid_ = rowidName(*connection_, getSoftsTable());
        categoryRowid_ = rowidName(*connection_, getCategoriesTable());
        // The passes order the rows as SQLite's BINARY collation does: a
        // column the catalog declares with another collation is ordered by
        // SQLite, query by query.
        if (!binaryCollation(*connection_, getCategoriesTable(), "sequence")) {
            utils::info("the categories are read query by query: their level codes sort by a collation of their own");
            categoryRowid_.clear();
        }
        if (!binaryCollation(*connection_, getSoftsTable(), "total")) {
            utils::info("the programs are read query by query: their totals sort by a collation of their own");
            indexUnavailable_ = true;
        }
        state_.checked();
    } catch (const std::exception& e) {
        const std::string reason = reasonOf(e);
        utils::info("catalog check catch " + reason);
        if (isLocked(e) || budget_.overran() || isDamage(e))
            report(step, reason, e);
        else
            reportUnreadable(step, reason);  // a table or column is missing: nothing can be read
    }
    return state_.readable();
}

bool DB::retryWhenFree() {
    if (state_.readNoMore()) return false;  // read no more: never free
    if (!state_.busy()) return state_.takeFreed();
    // Asked without the wait, so a catalog still locked costs the window nothing.
    connection_->setBusyTimeout(0);
    CursorGuard guard;
    try {
        run(guard, "SELECT count(*) FROM sqlite_master;", [](Cursor&) {});
    } catch (const std::exception& e) {
        utils::info("catalog still not free: " + errorText(e));
        if (!isLocked(e)) state_.unlocked();  // no longer locked: the queries meet (and tell) what else is wrong
    }
    connection_->setBusyTimeout(kBusyTimeoutMs);
    // Free: what a lock left unknown is asked again; a node whose query
    // failed otherwise is not, as it would fail again at every try.
    return state_.takeFreed();
}

template <typename... Args>
void DB::appendNamedRows(GuiNode& node, const QueryLog& log, const std::string& low, const std::string& sql,
                         const Args&... args) {
    int unnamed = 0;
    int elsewhere = 0;
    eachRow(
        log, sql,
        [&](Cursor& c) {
            std::string name = c.getText(0);
            if (name.empty())
                ++unnamed;
            else if (!ownPath(c.getStatement()->peekText(1), low, name))
                ++elsewhere;
            else
                node.appendChild(make<GuiNode>(std::move(name), &node));
        },
        args...);
    if (unnamed) logUnnamed(log.name, unnamed, node.getPath());
    if (elsewhere) logElsewhere(log.name, elsewhere, node.getPath());
}

void DB::logUnnamed(const char* query, int unnamed, const std::string& path) {
    utils::info(std::string(query) + " skipped " + std::to_string(unnamed) + " row(s) without a name under \"" + path +
                "\"");
}

int DB::isCategory(GuiNode& node) {
    const std::string path = node.getPath();
    bool failed = false;
    if (auto index = categoryIndex(failed)) return index->count(path);
    if (failed) return 0;  // the pass met a lock, or told what it met
    const std::string sql = "SELECT count(*) FROM '" + getCategoriesTable() + "' WHERE " + kPathText + "=? OR (" +
                            kPath + ">=? AND " + kPath + "<?);";
    const PathBounds inside = below(path);
    int count = 0;
    eachRow(
        {"isCategory", " \r\nsql: ", "the categories of " + quoted(path)}, sql, [&](Cursor& c) { count = c.getInt(0); },
        path, inside.low, inside.high);
    return count;
}

size_t DB::CategoryIndex::firstAtOrAfter(std::string_view v) const {
    return static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), v,
                                                [this](const Path& row, std::string_view x) { return path(row) < x; }) -
                               sorted.begin());
}

size_t DB::CategoryIndex::firstAfter(std::string_view v) const {
    return static_cast<size_t>(std::upper_bound(sorted.begin(), sorted.end(), v,
                                                [this](std::string_view x, const Path& row) { return x < path(row); }) -
                               sorted.begin());
}

int DB::CategoryIndex::count(const std::string& p) const {
    // The path itself, however stored; below it only a path stored as a text
    // (a number sorts before every text and a blob after every one).
    const PathBounds inside = below(p);
    const size_t low = firstAtOrAfter(inside.low), high = firstAtOrAfter(inside.high);
    return static_cast<int>((firstAfter(p) - firstAtOrAfter(p)) + (textsBefore[high] - textsBefore[low]));
}

bool DB::CategoryIndex::anyStartsWith(std::string_view prefix) const {
    // The paths starting with it follow it directly in byte order.
    const size_t next = firstAtOrAfter(prefix);
    return next < sorted.size() && path(sorted[next]).substr(0, prefix.size()) == prefix;
}

DB::SortKey DB::readKey(Cursor& c, int column, std::string& text) {
    sqlite3_stmt* statement = c.getStatement()->getHandle();
    SortKey key;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        key.kind = 1;
        key.number = sqlite3_column_double(statement, column);
        return key;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        key.kind = sqlite3_column_type(statement, column) == SQLITE_TEXT ? 2 : 3;
        const void* bytes = key.kind == 2 ? static_cast<const void*>(sqlite3_column_text(statement, column))
                                          : sqlite3_column_blob(statement, column);
        key.at = text.size();
        key.size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
        if (key.size) text.append(static_cast<const char*>(bytes), key.size);
        return key;
    }
    default: return key;
    }
}

int DB::compareKeys(const SortKey& a, const std::string& at, const SortKey& b, const std::string& bt) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1) return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    // string_view orders bytes as unsigned, as SQLite's BINARY collation does.
    const int order = std::string_view(at.data() + a.at, a.size).compare(std::string_view(bt.data() + b.at, b.size));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void DB::CategoryIndex::add(Cursor& c) {
    const auto statement = c.getStatement();
    Row row{};
    row.rowid = c.getLong(0);
    const std::string_view name = statement->peekText(1);
    row.nameAt = text.size();
    row.nameSize = name.size();
    text += name;
    row.hasPath = sqlite3_column_type(statement->getHandle(), 2) != SQLITE_NULL;
    const std::string_view p = statement->peekText(2);
    row.path = {text.size(), p.size(), statement->peekText(3) == "text"};
    text += p;
    row.level = sqlite3_column_type(statement->getHandle(), 4) == SQLITE_NULL ? -1 : c.getLong(4);
    row.sequence = readKey(c, 5, keys);
    rows.push_back(row);
}

void DB::CategoryIndex::finish() {
    for (const Row& row : rows)
        if (row.hasPath) sorted.push_back(row.path);
    // string_view orders bytes as unsigned, as SQLite's BINARY collation does.
    std::sort(sorted.begin(), sorted.end(), [&](const Path& a, const Path& b) { return path(a) < path(b); });
    textsBefore.resize(sorted.size() + 1);
    for (size_t i = 0; i < sorted.size(); ++i) textsBefore[i + 1] = textsBefore[i] + (sorted[i].text ? 1 : 0);
    top = listing(level(2, "", ""), "");
}

std::vector<uint32_t> DB::CategoryIndex::level(int64_t length, std::string_view low, std::string_view high) const {
    std::vector<uint32_t> order;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.level != length) continue;
        if (!low.empty() && !(row.path.text && path(row.path) >= low && path(row.path) < high)) continue;
        order.push_back(static_cast<uint32_t>(i));
    }
    // In sequence order; rows of one sequence in row id order, as read.
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return compareKeys(rows[a].sequence, keys, rows[b].sequence, keys) < 0;
    });
    return order;
}

std::shared_ptr<const DB::CategoryIndex> DB::categoryIndex(bool& failed) {
    // A catalog not (or no longer) readable is asked query by query, which tells what it meets.
    if (categoriesUnavailable_ || !state_.readable() || state_.busy()) return nullptr;
    if (categoryRowid_.empty()) {
        utils::info(
            "the categories are read query by query: their table has no row id to read, or sorts by a "
            "collation of its own");
        categoriesUnavailable_ = true;
        return nullptr;
    }
    if (categoriesAhead_ && toldWhenRead()) {
        std::lock_guard<std::mutex> held(categoriesAhead_->lock);
        if (!categoriesAhead_->ended) {
            // The window does not wait for the pass: what needs the
            // categories is asked again once it has ended.
            outcome_ = Outcome::Reading;
            waitedForCategories_ = true;
            failed = true;
            return nullptr;
        }
    }
    failed = true;  // until the pass is read
    CursorGuard guard;
    try {
        int64_t version = 0;
        run(guard, "PRAGMA data_version;", [&](Cursor& c) { version = c.getLong(0); });
        failed = false;
        if (categories_ && categories_->version == version) return categories_;
        categories_.reset();
        failed = true;
        if (auto ahead = takeCategoriesAhead(version)) {
            categories_ = std::move(ahead);
            failed = false;
            return categories_;
        }
        auto index = std::make_shared<CategoryIndex>();
        index->version = version;
        int64_t pages = 0;
        run(guard, "PRAGMA page_count;", [&](Cursor& c) { pages = c.getLong(0); });
        {
            const PassScope pass(budget_, limits_, pages);
            readInBatches(getCategoriesTable(), categoryRowid_, kCategoryColumns, batchesIn(guard),
                          [&](Cursor& c) { index->add(c); });
        }
        index->finish();
        categories_ = std::move(index);
        failed = false;
        return categories_;
    } catch (const std::exception& e) {
        const std::string reason = reasonOf(e);
        utils::info("the categories are read query by query: " + reason);
        if (isLocked(e) || budget_.overran() || isDamage(e) || dynamic_cast<const NotStored*>(&e)) {
            report("the categories", reason, e);
        } else {
            categoriesUnavailable_ = true;
            failed = false;
        }
        return nullptr;
    }
}

std::shared_ptr<const DB::CategoryIndex> DB::takeCategoriesAhead(int64_t version) {
    const auto ahead = std::exchange(categoriesAhead_, nullptr);
    if (!ahead) return nullptr;
    std::unique_lock<std::mutex> held(ahead->lock);
    ahead->read.wait(held, [&] { return ahead->ended; });  // waits only for a caller not told of the end
    statements_ += static_cast<uint64_t>(ahead->statements);
    totalSteps_ += static_cast<uint64_t>(ahead->steps);
    if (!ahead->index || ahead->version != version) return nullptr;
    statementsAhead_ += static_cast<uint64_t>(ahead->statements);
    stepsAhead_ += static_cast<uint64_t>(ahead->steps);
    ahead->index->version = version;
    return std::move(ahead->index);
}

DB::CategoryIndex::Listing DB::CategoryIndex::listing(const std::vector<uint32_t>& order, std::string_view low) const {
    Listing out;
    out.shown.reserve(order.size());
    for (uint32_t i : order) {
        const Row& row = rows[i];
        const std::string_view own = name(row);
        if (own.empty())
            ++out.unnamed;
        else if (!row.hasPath || !ownPath(path(row.path), low, own))
            ++out.elsewhere;
        else
            out.shown.push_back(i);
    }
    return out;
}

void DB::listCategories(GuiNode& node, const char* query, std::shared_ptr<const CategoryIndex> index,
                        CategoryIndex::Listing listing) {
    if (listing.unnamed) logUnnamed(query, listing.unnamed, node.getPath());
    if (listing.elsewhere) logElsewhere(query, listing.elsewhere, node.getPath());
    const size_t count = listing.shown.size();
    node.setChildren(count, [index = std::move(index), shown = std::move(listing.shown)](GuiNode& parent, size_t i) {
        return make<GuiNode>(std::string(index->name(index->rows[shown[i]])), &parent);
    });
}

void DB::getCategories(GuiNode& node) {
    bool failed = false;
    if (auto index = categoryIndex(failed)) {
        CategoryIndex::Listing top = index->top;
        listCategories(node, "getCategories", std::move(index), std::move(top));
        return;
    }
    if (failed) return;  // the pass met a lock, or told what it met
    const std::string sql = "SELECT keyword, belongto FROM '" + getCategoriesTable() +
                            "' WHERE length( sequence )=2 ORDER BY sequence ASC;";
    appendNamedRows(node, {"getCategories", nullptr, "the top categories"}, "", sql);
}

void DB::getSubCategories(GuiNode& node) {
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    bool failed = false;
    if (auto index = categoryIndex(failed)) {
        CategoryIndex::Listing listing = index->listing(index->level(3, inside.low, inside.high), inside.low);
        listCategories(node, "getSubCategories", std::move(index), std::move(listing));
        return;
    }
    if (failed) return;
    const std::string sql = "SELECT keyword, belongto FROM '" + getCategoriesTable() +
                            "' WHERE length( sequence )=3 AND " + kPath + ">=? AND " + kPath +
                            "<? ORDER BY sequence ASC;";
    appendNamedRows(node, {"getSubCategories", "\r\nsql:", "the sub-categories of " + quoted(path)}, inside.low, sql,
                    inside.low, inside.high);
}

void DB::getSofts(GuiNode& node) {
    const size_t listed = node.loadedChildren().size();
    if (!listSofts(node)) answerLeaves(node, listed);
}

DB::CategoryTest DB::categoriesBelow(GuiNode& node) {
    // A program is a category too only when a category row's path is its
    // path or lies below it, and every such path lies below the listed node.
    // One pass (or one statement) reads those paths for the whole listing; a
    // program none of them starts with has no children (what isCategory
    // would count as 0), and the rest ask as before. Asked one by one, each
    // row shown cost a statement of its own.
    const Outcome listing = outcome_;
    bool failed = false;
    auto index = categoryIndex(failed);
    outcome_ = listing;  // the listing stands; a program not answered here asks itself
    if (index) return [index](std::string_view p) { return index->anyStartsWith(p); };
    if (failed) return nullptr;
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    const std::string sql = std::string("SELECT ") + kPathText + " FROM '" + getCategoriesTable() + "' WHERE " +
                            kPathText + ">=? AND " + kPathText + "<?;";
    auto paths = std::make_shared<std::vector<std::string>>();
    const bool read = eachRow(
        {"isCategory", " \r\nsql: ", "the categories of " + quoted(path)}, sql,
        [&](Cursor& c) {
            const auto statement = c.getStatement();
            paths->emplace_back(statement->peekText(0));
        },
        inside.low, inside.high);
    outcome_ = listing;
    if (!read) return nullptr;
    // std::string orders bytes as unsigned: the paths starting with a
    // program's path follow it directly.
    std::sort(paths->begin(), paths->end());
    return [paths](std::string_view own) {
        const auto next = std::lower_bound(paths->begin(), paths->end(), own);
        return next != paths->end() && std::string_view(*next).substr(0, own.size()) == own;
    };
}

void DB::answerLeaves(GuiNode& node, size_t from) {
    const auto& children = node.loadedChildren();
    if (from >= children.size()) return;
    if (const CategoryTest startsCategory = categoriesBelow(node))
        for (size_t i = from; i < children.size(); ++i)
            if (!startsCategory(children[i]->getPath())) children[i]->answerNoChildren();
}

bool DB::listSofts(GuiNode& node) {
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    if (auto index = programIndex()) {
        using Row = ProgramIndex::Row;
        const auto [first, last] = index->rowsIn(inside.low, inside.high);
        std::vector<const Row*> rows;
        rows.reserve(static_cast<size_t>(last - first));
        const auto from = static_cast<size_t>(first - index->byPath.data());
        const auto to = static_cast<size_t>(last - index->byPath.data());
        if (to - from > index->byPath.size() / 8) {
            // Much of the catalog (a category of a million programs): taken
            // in listing order from the whole, which costs the window's
            // thread a pass over it rather than a sort.
            for (const uint32_t at : index->byRank)
                if (at >= from && at < to) rows.push_back(&index->byPath[at]);
        } else {
            for (const Row* row = first; row != last; ++row) rows.push_back(row);
            std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->rank < b->rank; });
        }
        int unnamed = 0;
        int deeper = 0;
        std::vector<uint32_t> shown;  // positions in byPath, in listing order
        shown.reserve(rows.size());
        for (const Row* row : rows) {
            const std::string_view name = index->name(*row);
            if (name.empty())
                ++unnamed;
            else if (!ownPath(index->path(*row), inside.low, name))
                ++deeper;
            else
                shown.push_back(static_cast<uint32_t>(row - index->byPath.data()));
        }
        if (unnamed) logUnnamed("getSofts", unnamed, path);
        if (deeper) logElsewhere("getSofts", deeper, path);
        // Each program node is made when the tree shows its row, and told
        // then whether it has children.
        const size_t count = shown.size();
        CategoryTest startsCategory = count ? categoriesBelow(node) : nullptr;
        node.setChildren(count, [index = std::move(index), shown = std::move(shown),
                                 startsCategory = std::move(startsCategory)](GuiNode& parent, size_t i) {
            const Row& row = index->byPath[shown[i]];
            auto child = make<GuiNode>(std::string(index->name(row)), &parent);
            if (startsCategory && !startsCategory(index->path(row))) child->answerNoChildren();
            return child;
        });
        return true;
    }
    // Told, and the outcome set, by the pass; or the programs are still being read ahead.
    if (state_.busy() || state_.readNoMore() || outcome_ == Outcome::Reading) return true;
    // The totals are decimal texts: ordering by length and then by text puts
    // larger numbers first.
    const std::string sql = "SELECT name, belongto FROM '" + getSoftsTable() + "' WHERE attribute=? AND " +
                            kPathScanned + ">=? AND " + kPathScanned + "<? ORDER BY length(total) DESC, total DESC;";
    appendNamedRows(node, {"getSofts", " \r\nsql: ", "the programs of " + quoted(path)}, inside.low, sql,
                    std::string(kPublish), inside.low, inside.high);
    return false;
}

bool DB::ownPath(std::string_view rowPath, std::string_view low, std::string_view name) {
    return name.find(kSeparator) == std::string_view::npos && rowPath.size() == low.size() + name.size() &&
           rowPath.substr(0, low.size()) == low && rowPath.substr(low.size()) == name;
}

void DB::logElsewhere(const char* query, int rows, const std::string& path) {
    utils::info(std::string(query) + " skipped " + std::to_string(rows) + " row(s) under \"" + path +
                "\" whose path is not that path and their name, or whose name holds \" | \"");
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

void DB::ProgramIndex::add(Cursor& c, Ranking& ranking) {
    if (c.getInt(1) == 0) return;  // no published program with a path
    const auto statement = c.getStatement();  // read without copies: the texts go into `text`
    Row row{};
    row.rowid = c.getLong(0);
    const std::string_view name = statement->peekText(2);
    row.nameAt = text.size();
    row.nameSize = name.size();
    text += name;
    const std::string_view p = statement->peekText(3);
    row.pathAt = text.size();
    row.pathSize = p.size();
    text += p;
    byPath.push_back(row);
    const int64_t length = sqlite3_column_type(statement->getHandle(), 4) == SQLITE_NULL ? -1 : c.getLong(4);
    ranking.totals.emplace_back(length, readKey(c, 5, ranking.text));
}

void DB::ProgramIndex::finish(Ranking& ranking) {
    // The listing order: the longer total first (a decimal text of more
    // digits is a larger number; none last), then the larger total in
    // SQLite's order, then the row read first.
    std::vector<uint32_t> order(byPath.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    const auto& totals = ranking.totals;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (totals[a].first != totals[b].first) return totals[a].first > totals[b].first;
        return compareKeys(totals[a].second, ranking.text, totals[b].second, ranking.text) > 0;
    });
    for (size_t rank = 0; rank < order.size(); ++rank) byPath[order[rank]].rank = static_cast<uint32_t>(rank);
    ranking = {};
    // string_view orders bytes as unsigned, as SQLite's BINARY collation does.
    std::sort(byPath.begin(), byPath.end(), [this](const Row& a, const Row& b) {
        const int byBytes = path(a).compare(path(b));
        return byBytes != 0 ? byBytes < 0 : a.rank < b.rank;
    });
    byRank.resize(byPath.size());
    for (size_t at = 0; at < byPath.size(); ++at) byRank[byPath[at].rank] = static_cast<uint32_t>(at);
}

void DB::readProgramsAhead() {
    if (ahead_ || index_ || indexUnavailable_ || state_.busy() || state_.stopped() || !connection_ ||
        !connection_->isOpen())
        return;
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
    slot->hold = aheadHold_;
    slot->db = this;
    // The categories once read, unless the window has them already.
    std::shared_ptr<CategoriesAhead> categories;
    if (!categories_ && !categoriesUnavailable_) {
        categories = std::make_shared<CategoriesAhead>();
        categories->version = ahead->version;
    }
    try {
        ahead->thread = std::thread([slot, categories, path = path_, programsTable = getSoftsTable(),
                                     categoriesTable = getCategoriesTable(), limits = limits_] {
            // The same budgets as the statements and passes of the window's
            // connection, and a stop when the catalog closes.
            QueryBudget budget;
            // Tells whoever waits (setReadAheadEnded) that a pass has ended.
            auto tell = [slot] {
                std::function<void()> ended;
                {
                    std::lock_guard<std::mutex> lock(slot->db->aheadEndedLock_);
                    ended = slot->db->aheadEnded_;
                }
                try {
                    if (ended && !slot->stop) ended();
                } catch (...) {
                    // The nodes that wait are asked again at the tree's next retry all the same.
                }
            };
            // Each batch under its own budget, all of them under the pass's.
            auto batches = [&budget, &limits](Cursor& cursor) -> BatchRunner {
                return [&budget, &limits, c = &cursor](const std::string& sql, std::optional<int64_t> after,
                                                       const RowVisitor& visit) {
                    budget.start(limits);
                    bool row = after ? c->executeArgs(sql, *after) : c->execute(sql);
                    for (; row && c->hasRow(); row = c->next()) visit(*c);
                };
            };
            Ref<Connection> connection;
            try {
                connection = Connection::create();
                connection->openReadOnly(path);
                prepareCatalogConnection(*connection);
                connection->setProgressHandler(
                    [&](Connection&) -> int32_t { return budget.spend(kStepsPerLook) || slot->stop ? 1 : 0; });
            } catch (...) {
                connection = nullptr;  // dropped: the steps read the rows themselves and tell what they meet
            }
            if (categories) {
                std::shared_ptr<CategoryIndex> index;
                int64_t steps = 0, statements = 0;
                try {
                    if (!connection) throw std::runtime_error("not open");
                    CursorGuard pass{connection->createCursor()};
                    Cursor& c = *pass.cursor;
                    // The checks and the pass in one read transaction, so the
                    // table checked is the table read; a table the window
                    // reads query by query is not read here. The guard ends
                    // the transaction however the pass ends: one left open
                    // would make the programs' pass fail at its own BEGIN.
                    c.execute("BEGIN;");
                    pass.transaction = connection.get();
                    if (!computedTable(*connection, categoriesTable).empty())
                        throw std::runtime_error("the categories table is computed");  // the check tells the user
                    const std::string rowid = rowidName(*connection, categoriesTable);
                    if (rowid.empty() || !binaryCollation(*connection, categoriesTable, "sequence"))
                        throw std::runtime_error("the categories are read query by query");
                    auto read = std::make_shared<CategoryIndex>();
                    {
                        ++statements;
                        const PassScope scope(budget, limits, pageCount(c));
                        const auto runner = batches(c);
                        readInBatches(
                            categoriesTable, rowid, kCategoryColumns,
                            [&](const std::string& sql, std::optional<int64_t> after, const RowVisitor& visit) {
                                ++statements;
                                runner(sql, after, visit);
                                steps += budget.spent();
                            },
                            [&](Cursor& row) { read->add(row); });
                    }
                    c.execute("COMMIT;");
                    if (!slot->stop) {
                        read->finish();
                        index = std::move(read);
                    }
                } catch (...) {
                    // Dropped: the step that needs the categories reads them itself and tells what it meets.
                }
                {
                    std::lock_guard<std::mutex> held(categories->lock);
                    categories->index = std::move(index);
                    categories->steps = steps;
                    categories->statements = statements;
                    categories->ended = true;
                }
                categories->read.notify_all();
                tell();
            }
            try {
                if (!connection) throw std::runtime_error("not open");
                ProgramIndex index;
                ProgramIndex::Ranking ranking;
                {
                    CursorGuard pass{connection->createCursor()};
                    Cursor& c = *pass.cursor;
                    // The file is read, never mapped: a mapped file that another
                    // process cuts short ends the program at the next read of a
                    // page past its end, where a read finds the damage and says so.
                    // The check and the pass in one read transaction, so the table
                    // checked is the table read.
                    c.execute("BEGIN;");
                    pass.transaction = connection.get();
                    if (!computedTable(*connection, programsTable).empty())
                        throw std::runtime_error("the programs table is computed");  // the check tells the user
                    const std::string rowid = rowidName(*connection, programsTable);
                    if (rowid.empty()) throw std::runtime_error("the programs have no row id to read");
                    ++slot->statements;
                    const PassScope scope(budget, limits, pageCount(c));
                    const auto runner = batches(c);
                    readInBatches(
                        programsTable, rowid, kProgramColumns,
                        [&](const std::string& sql, std::optional<int64_t> after, const RowVisitor& visit) {
                            ++slot->statements;
                            runner(sql, after, visit);
                            slot->steps += budget.spent();
                        },
                        [&](Cursor& row) { index.add(row, ranking); });
                    c.execute("COMMIT;");
                }
                connection->close();
                if (slot->stop) return;  // the catalog closes: nothing is to be sorted for it
                index.finish(ranking);
                slot->index = std::move(index);
            } catch (...) {
                // Dropped: the step that needs the programs reads them itself and tells what it meets.
            }
            if (slot->hold && !slot->stop) slot->hold();
            slot->ended = true;
            tell();
        });
    } catch (const std::exception& e) {
        utils::info(std::string("the programs are not read ahead: ") + e.what());
        return;
    }
    categoriesAhead_ = std::move(categories);
    ahead_ = std::move(ahead);
}

void DB::setReadAheadEnded(std::function<void()> ended) {
    std::lock_guard<std::mutex> lock(aheadEndedLock_);
    aheadEnded_ = std::move(ended);
}

bool DB::readingPrograms() const { return ahead_ && !ahead_->ended; }

bool DB::toldWhenRead() {
    std::lock_guard<std::mutex> lock(aheadEndedLock_);
    return static_cast<bool>(aheadEnded_);
}

bool DB::programsArrived() {
    bool categories = false;
    if (waitedForCategories_) {
        if (!categoriesAhead_) {
            categories = true;  // taken: ended
        } else {
            std::lock_guard<std::mutex> held(categoriesAhead_->lock);
            categories = categoriesAhead_->ended;
        }
    }
    const bool programs = waitedForPass_ && !readingPrograms();
    if (categories) waitedForCategories_ = false;
    if (programs) waitedForPass_ = false;
    return categories || programs;
}

std::shared_ptr<const DB::ProgramIndex> DB::takeReadAhead(int64_t version) {
    if (!ahead_) return nullptr;
    auto ahead = std::move(ahead_);
    ahead->thread.join();  // waits only for a caller not told of its end (see programIndex)
    statements_ += static_cast<uint64_t>(ahead->statements);
    totalSteps_ += static_cast<uint64_t>(ahead->steps);
    if (!ahead->index || ahead->version != version) return nullptr;
    statementsAhead_ += static_cast<uint64_t>(ahead->statements);
    stepsAhead_ += static_cast<uint64_t>(ahead->steps);
    ahead->index->version = version;
    return std::make_shared<const ProgramIndex>(std::move(*ahead->index));
}

void DB::stopReadAhead() {
    categoriesAhead_.reset();  // a stopped pass's categories are no answer
    if (!ahead_) return;
    ahead_->stop = true;
    ahead_->thread.join();
    ahead_.reset();
}

std::shared_ptr<const DB::ProgramIndex> DB::programIndex() {
    if (indexUnavailable_ || state_.busy() || state_.stopped()) return nullptr;
    if (rowid_.empty()) {
        // A table without a row id to read (none at all, or its columns take
        // every name of it) is read query by query.
        utils::info("the programs are read query by query: their table has no row id to read");
        indexUnavailable_ = true;
        return nullptr;
    }
    if (readingPrograms() && toldWhenRead()) {
        // The window does not wait for the pass: what needs the programs is
        // asked again once it has ended. A caller that is not told then
        // (setReadAheadEnded) waits for it instead.
        outcome_ = Outcome::Reading;
        waitedForPass_ = true;
        return nullptr;
    }
    CursorGuard guard;
    try {
        // Another connection's commit changes the data version: a program
        // added or moved since the pass is then found by reading it again.
        int64_t version = 0;
        run(guard, "PRAGMA data_version;", [&](Cursor& c) { version = c.getLong(0); });
        if (index_ && index_->version == version) return index_;
        index_.reset();
        if (auto ahead = takeReadAhead(version)) {
            index_ = std::move(ahead);
            return index_;
        }
        ProgramIndex index;
        ProgramIndex::Ranking ranking;
        index.version = version;
        int64_t pages = 0;
        run(guard, "PRAGMA page_count;", [&](Cursor& c) { pages = c.getLong(0); });
        {
            const PassScope pass(budget_, limits_, pages);
            readInBatches(getSoftsTable(), rowid_, kProgramColumns, batchesIn(guard),
                          [&](Cursor& c) { index.add(c, ranking); });
        }
        index.finish(ranking);
        index_ = std::make_shared<const ProgramIndex>(std::move(index));
        return index_;
    } catch (const std::exception& e) {
        // A table without rowids (or a view) is read query by query instead;
        // a locked catalog is tried again later; a stopped or damaged one is told.
        const std::string reason = reasonOf(e);
        utils::info("the programs are read query by query: " + reason);
        if (isLocked(e) || budget_.overran() || isDamage(e) || dynamic_cast<const NotStored*>(&e))
            report("the programs", reason, e);
        else
            indexUnavailable_ = true;
        return nullptr;
    }
}

std::optional<int64_t> DB::fieldBytes(int64_t rowid, const std::string& column) {
    sqlite3_blob* blob = nullptr;
    const std::string table = getSoftsTable();
    // The handle reads the row's header, never the value.
    const int opened =
        sqlite3_blob_open(connection_->getHandle(), "main", table.c_str(), column.c_str(), rowid, 0, &blob);
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> close(blob, sqlite3_blob_close);
    if (opened != SQLITE_OK) return std::nullopt;
    return sqlite3_blob_bytes(blob);
}

std::string DB::readField(int64_t rowid, const std::string& column, bool text) {
    sqlite3* handle = connection_->getHandle();
    sqlite3_blob* blob = nullptr;
    const std::string table = getSoftsTable();
    const int opened = sqlite3_blob_open(handle, "main", table.c_str(), column.c_str(), rowid, 0, &blob);
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> close(blob, sqlite3_blob_close);
    if (opened != SQLITE_OK) throw SQLiteVMException(sqlite3_errmsg(handle), opened);
    // A UTF-16 text gives a field's bytes of UTF-8 from at most as many units.
    const bool utf16 = text && encoding_ != "UTF-8";
    const int64_t wanted = static_cast<int64_t>(utf16 ? 2 * kFieldBytes : kFieldBytes);
    // Only the pages of the part read are visited.
    const int size = static_cast<int>(std::min<int64_t>(sqlite3_blob_bytes(blob), wanted));
    std::string bytes(static_cast<size_t>(size), '\0');
    if (const int read = sqlite3_blob_read(blob, bytes.data(), size, 0); read != SQLITE_OK)
        throw SQLiteVMException(sqlite3_errmsg(handle), read);
    if (!utf16) return bytes;
    const bool little = encoding_ == "UTF-16le";
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const auto lo = static_cast<uint8_t>(bytes[2 * i + (little ? 0 : 1)]);
        const auto hi = static_cast<uint8_t>(bytes[2 * i + (little ? 1 : 0)]);
        units[i] = static_cast<char16_t>(hi << 8 | lo);
    }
    std::string utf8 = kit::kithelper::utf::toUtf8<char16_t>(units, kit::kithelper::utf::Malformed::Replace);
    if (utf8.size() > kFieldBytes) utf8.resize(kFieldBytes);
    return utf8;
}

bool DB::readRecord(const QueryLog& log, std::optional<int64_t> rowid, const std::string& path, const std::string& name,
                    std::shared_ptr<Record>& record) {
    // By the row the index found, current in the read transaction this runs
    // in (no value of the row is read to find it: its path and state may lie
    // behind a long value), or by path and name, the table scanned.
    auto query = [&](const std::string& columns, const RowVisitor& visit) {
        const std::string from = " FROM '" + getSoftsTable() + "' WHERE ";
        if (rowid) return eachRow(log, "SELECT " + columns + from + rowid_ + "=?;", visit, *rowid);
        return eachRow(
            log, "SELECT " + columns + from + kPathScanned + "=? AND attribute=? AND " + kNameText + "=? LIMIT 1;",
            visit, path, std::string(kPublish), name);
    };
    auto whole = [&](Cursor& c) {
        record = std::make_shared<Record>();
        const int n = c.getResultColumnCount();
        for (int i = 0; i < n; ++i)
            if (const std::optional<Column> column = columnNamed(c.getColumnName(i))) {
                std::string text = c.getText(i);
                // A UTF-16 catalog's text of a field's length is longer in UTF-8.
                if (text.size() > kFieldBytes) text.resize(kFieldBytes);
                record->set(*column, std::move(text));
            }
    };
    // The parts of a record read in one read transaction: the parts of one row.
    CursorGuard snapshot;
    if (!beginReadFor(log, snapshot)) return false;
    // Whole under a length limit first: a record of ordinary fields costs one
    // statement, and a longer value stops it before any of it is read. Every
    // column of the row is asked for in the row's order (a table with row ids
    // stores its columns as declared), so SQLite meets a long value before it
    // walks past it to a value stored after it.
    sqlite3* handle = connection_->getHandle();
    const int previous = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, static_cast<int>(kFieldBytes));
    tooBig_ = TooBig::Expected;
    bool ok = query(rowColumns(), whole);
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, previous);
    const bool longer = tooBig_ == TooBig::Met;
    tooBig_ = TooBig::No;
    if (ok || !longer) return ok;
    record.reset();
    if (rowid_.empty()) {
        // A table without row ids has no handles to read a part of a value through.
        tell(log.step,
             "a field of it is longer than a page shows, and its table has no row ids to read a part of it by");
        return false;
    }
    if (!rowid) {
        ok = query(rowid_, [&](Cursor& c) { rowid = c.getLong(0); });
        if (!ok || !rowid) return ok;
    }
    // The row's values in their order, their sizes read from its header. A
    // long value is read through a handle of its own, as far as a field
    // holds; the rest in one statement. A value stored behind more than
    // kReachBytes of values the record cuts is not read at all: SQLite
    // reaches it only by walking their pages.
    std::string columns = rowid_;  // read by no field, so the statement is never empty
    int selected = 1;
    struct LongField {
        Column field;
        const std::string* column;
        int type;  // the statement's column that holds its type
    };
    std::vector<LongField> longFields;
    int unreached = 0;
    int64_t cut = 0;  // the bytes of the values cut so far
    for (const std::string& column : rowColumns_) {
        const std::optional<int64_t> bytes = fieldBytes(*rowid, column);
        const bool isLong = bytes && *bytes > static_cast<int64_t>(kFieldBytes);
        if (const std::optional<Column> field = recordColumn(column)) {
            if (cut > static_cast<int64_t>(kReachBytes)) {
                ++unreached;
            } else if (isLong) {
                longFields.push_back({*field, &column, selected++});
                columns += ",typeof(" + std::string(columnName(*field)) + ")";
            } else {
                columns += "," + std::string(columnName(*field));
                ++selected;
            }
        }
        if (isLong) cut += *bytes;
    }
    if (unreached)
        utils::info(std::string(log.name) + " left " + std::to_string(unreached) + " column(s) of \"" + path +
                    "\" unread: they are stored behind more than " + std::to_string(kReachBytes) +
                    " bytes of values too long for a page");
    return query(columns, [&](Cursor& c) {
        whole(c);
        // Read in the statement's own read transaction: the same row.
        for (const LongField& f : longFields)
            record->set(f.field, readField(*rowid, *f.column, c.getText(f.type) == "text"));
    });
}

RecordPtr DB::getSoft(GuiNode& node, RecordCache& cache) {
    const std::string path = node.getPath();
    const std::string& name = node.getName();
    std::shared_ptr<Record> record;
    softMissing_ = false;
    const QueryLog log{"getSoft", " \r\nsql: ", "the record of " + quoted(path)};
    // One read transaction: the index found current is the catalog the
    // record is read from, so its row is read by row id alone.
    CursorGuard snapshot;
    if (!beginReadFor(log, snapshot)) return nullptr;
    bool ok = true;
    if (const auto index = programIndex()) {
        // The index is as current as the catalog: a path and name it does
        // not hold is no published program. The first published row of them
        // is the one with the smallest rowid, as a scan of the table would
        // find it.
        const auto [first, last] = index->rowsOf(path);
        std::optional<int64_t> rowid;
        for (const auto* row = first; row != last; ++row)
            if (index->name(*row) == name && (!rowid || row->rowid < *rowid)) rowid = row->rowid;
        if (!rowid) {
            softMissing_ = true;
            return nullptr;
        }
        ok = readRecord(log, rowid, path, name, record);
    }
    // Without an index, or when the indexed row has just moved: by path and name.
    if (ok && !record) ok = readRecord(log, std::nullopt, path, name, record);
    softMissing_ = ok && !record;  // read, and no row
    if (!ok || !record) return record;  // a record read in part is not cached
    cache[path] = record;
    return record;
}

bool DB::loadChildren(GuiNode& node) {
    // Only a query that was read answers: a node whose query failed, or was
    // not run (the catalog locked, found unreadable or stopped), keeps unknown
    // children, and shows as no program.
    outcome_ = Outcome::Read;
    if (!catalogReadable()) return false;
    if (node.getName().empty()) {
        getCategories(node);
        return outcome_ == Outcome::Read;
    }
    const int n = isCategory(node);
    if (outcome_ != Outcome::Read) return false;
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
    return outcome_ == Outcome::Read;
}

}  // namespace ql
