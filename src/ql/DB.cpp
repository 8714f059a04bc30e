#include "ql/DB.h"

#include <filesystem>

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

// Closes the cursor however the query ends.
struct CursorGuard {
    Ref<Cursor> cursor;
    ~CursorGuard() {
        try {
            if (cursor) cursor->close();
        } catch (...) {
        }
    }
};

constexpr const char* kPublish = "publish";

// A catalog may declare its path column case-blind; names compare with their case.
constexpr const char* kPath = "belongto COLLATE BINARY";

// SQLite's primary result code of a failure it reported; 0 for any other exception.
int primaryCode(const std::exception& e) {
    auto* vm = dynamic_cast<const SQLiteVMException*>(&e);
    // An extended result code keeps its primary code in the low byte.
    return vm ? (vm->getCode() & 0xff) : 0;
}

bool isBusy(const std::exception& e) {
    const int code = primaryCode(e);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Failures that no later query can get past: the file's pages are damaged or
// it is no database at all.
bool isDamage(const std::exception& e) {
    const int code = primaryCode(e);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Runs one query with its arguments bound and hands every row to `visit`.
template <typename... Args>
void runRows(Connection& connection, const std::string& sql, const std::function<void(Cursor&)>& visit,
             CursorGuard& guard, const Args&... args) {
    guard.cursor = connection.createCursor();
    for (bool row = guard.cursor->executeArgs(sql, args...); row && guard.cursor->hasRow();
         row = guard.cursor->next())
        visit(*guard.cursor);
}

}  // namespace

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
    programRows_.reset();
    rowMapUnavailable_ = false;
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
}

void DB::close() {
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
bool DB::eachRow(const QueryLog& log, const std::string& sql, const RowVisitor& visit, const Args&... args) {
    CursorGuard guard;  // outlives the handler, so the error text is still the query's
    try {
        runRows(*connection_, sql, visit, guard, args...);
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
    if (isDamage(e)) reportUnreadable(reason);
}

void DB::reportUnreadable(const std::string& reason) {
    if (readable_ == Readable::No) return;  // the user has been told
    readable_ = Readable::No;
    utils::error("The catalog " + path_ + " cannot be read: " + reason);
}

bool DB::catalogReadable() {
    if (readable_ != Readable::Unknown) return readable_ == Readable::Yes;
    CursorGuard guard;
    try {
        // Every column the application reads, named once: a file that is no
        // database, a missing table or a missing column fails here. The
        // categories are few and read whole; the programs only as far as a row.
        runRows(*connection_,
                "SELECT count(keyword), count(sequence), count(belongto) FROM '" + getCategoriesTable() + "';",
                [](Cursor&) {}, guard);
        runRows(*connection_, "SELECT " + recordColumns() + " FROM '" + getSoftsTable() + "' LIMIT 1;",
                [](Cursor&) {}, guard);
        readable_ = Readable::Yes;
    } catch (const std::exception& e) {
        if (isBusy(e))
            utils::error("The catalog " + path_ + " is in use by another program: " + errorText(e));
        else
            reportUnreadable(errorText(e));
    }
    return readable_ == Readable::Yes;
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
    if (unnamed)
        utils::info(std::string(log.name) + " skipped " + std::to_string(unnamed) + " row(s) without a name under \"" +
                    node.getPath() + "\"");
}

int DB::isCategory(GuiNode& node) {
    const std::string sql = "SELECT count(*) FROM '" + getCategoriesTable() + "' WHERE " + kPath + "=? OR (" +
                            kPath + ">=? AND " + kPath + "<?);";
    const std::string path = node.getPath();
    const PathBounds inside = below(path);
    int count = 0;
    eachRow({"isCategory", " \r\nsql: "}, sql, [&](Cursor& c) { count = c.getInt(0); }, path, inside.low,
            inside.high);
    return count;
}

void DB::getCategories(GuiNode& node) {
    const std::string sql =
        "SELECT keyword FROM '" + getCategoriesTable() + "' WHERE length( sequence )=2 ORDER BY sequence ASC;";
    appendNamedRows(node, {"getCategories", nullptr}, sql);
}

void DB::getSubCategories(GuiNode& node) {
    const std::string sql = "SELECT keyword FROM '" + getCategoriesTable() + "' WHERE length( sequence )=3 AND " +
                            kPath + ">=? AND " + kPath + "<? ORDER BY sequence ASC;";
    const PathBounds inside = below(node.getPath());
    appendNamedRows(node, {"getSubCategories", "\r\nsql:"}, sql, inside.low, inside.high);
}

void DB::getSofts(GuiNode& node) {
    // The totals are decimal texts: ordering by length and then by text puts
    // larger numbers first.
    const std::string sql = "SELECT name FROM '" + getSoftsTable() + "' WHERE attribute=? AND " + kPath +
                            ">=? AND " + kPath + "<? ORDER BY length(total) DESC, total DESC;";
    const PathBounds inside = below(node.getPath());
    appendNamedRows(node, {"getSofts", " \r\nsql: "}, sql, std::string(kPublish), inside.low, inside.high);
}

const std::unordered_map<std::string, int64_t>* DB::programRows() {
    if (programRows_) return &*programRows_;
    if (rowMapUnavailable_) return nullptr;
    std::unordered_map<std::string, int64_t> rows;
    CursorGuard guard;
    try {
        // In rowid order, so the first published row of a path wins, as a
        // scan of the table would find it.
        runRows(*connection_,
                "SELECT rowid, belongto FROM '" + getSoftsTable() + "' WHERE attribute=? ORDER BY rowid;",
                [&](Cursor& c) { rows.emplace(c.getText(1), c.getLong(0)); }, guard, std::string(kPublish));
    } catch (const std::exception& e) {
        // A table without rowids (or a view) is looked up by path instead;
        // a locked catalog is tried again on the next lookup.
        utils::info("getSoft reads records one by one: " + errorText(e));
        if (!isBusy(e)) rowMapUnavailable_ = true;
        return nullptr;
    }
    programRows_ = std::move(rows);
    return &*programRows_;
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
    const QueryLog log{"getSoft", " \r\nsql: "};
    bool ok = true;
    if (const auto* rows = programRows()) {
        auto it = rows->find(path);
        if (it == rows->end()) return nullptr;
        // The path and state are checked again: the row may have changed since the map was read.
        ok = eachRow(log, select + "rowid=? AND " + kPath + "=? AND attribute=?;", fill, it->second, path,
                     std::string(kPublish));
    }
    // Without a map, or when the mapped row has moved: by path, which an index on it serves.
    if (ok && !record)
        ok = eachRow(log, select + kPath + "=? AND attribute=? LIMIT 1;", fill, path, std::string(kPublish));
    if (!ok || !record) return record;  // a record read in part is not cached
    cache[path] = record;
    return record;
}

void DB::loadChildren(GuiNode& node) {
    if (!catalogReadable()) return;
    if (node.getName().empty()) {
        getCategories(node);
        return;
    }
    int n = isCategory(node);
    if (n > 1)
        getSubCategories(node);
    else if (n == 1)
        getSofts(node);
}

}  // namespace ql
