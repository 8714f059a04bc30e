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

}  // namespace

const char* const DB::softColumns[26] = {
    "name",      "keyword",  "homeUrl",   "buyUrl",     "downloadUrl", "screenUrl", "home",
    "review",    "howto",    "faq",       "license",    "affiliate",   "vendorID",  "productID",
    "vendorRank", "attribute", "earn",    "ad",         "belongto",    "created",   "modified",
    "download",  "buy",      "pr",        "linkme",     "total"};

std::string escapeLike(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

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
    connection_ = Connection::create();
    connection_->open(path);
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

int DB::isCategory(GuiNode& node) {
    const std::string sql = "SELECT count(*) FROM '" + getCategoriesTable() + "' WHERE belongto LIKE ? ESCAPE '\\';";
    const std::string pattern = escapeLike(node.getPath()) + "%";
    int count = 0;
    CursorGuard guard;
    try {
        guard.cursor = connection_->createCursor();
        guard.cursor->executeArgs(sql, pattern);
        if (guard.cursor->hasRow()) count = guard.cursor->getInt(0);
    } catch (const std::exception& e) {
        utils::info("isCategory catch " + errorText(e) + " \r\nsql: " + sql);
        return 0;
    }
    return count;
}

void DB::getCategories(GuiNode& node) {
    const std::string sql =
        "SELECT keyword FROM '" + getCategoriesTable() + "' WHERE length( sequence )=2 ORDER BY sequence ASC;";
    CursorGuard guard;
    try {
        guard.cursor = connection_->createCursor();
        for (bool row = guard.cursor->execute(sql); row && guard.cursor->hasRow(); row = guard.cursor->next())
            node.appendChild(make<GuiNode>(guard.cursor->getText(0), &node));
    } catch (const std::exception& e) {
        utils::info("getCategories catch " + errorText(e));
    }
}

void DB::getSubCategories(GuiNode& node) {
    const std::string sql = "SELECT keyword FROM '" + getCategoriesTable() +
                            "' WHERE length( sequence )=3 AND belongto LIKE ? ESCAPE '\\' ORDER BY sequence ASC;";
    const std::string pattern = escapeLike(node.getPath() + " | ") + "%";
    CursorGuard guard;
    try {
        guard.cursor = connection_->createCursor();
        for (bool row = guard.cursor->executeArgs(sql, pattern); row && guard.cursor->hasRow();
             row = guard.cursor->next())
            node.appendChild(make<GuiNode>(guard.cursor->getText(0), &node));
    } catch (const std::exception& e) {
        utils::info("getSubCategories catch " + errorText(e) + "\r\nsql:" + sql);
    }
}

void DB::getSofts(GuiNode& node) {
    // The totals are decimal texts: ordering by length and then by text puts
    // larger numbers first.
    const std::string sql = "SELECT name FROM '" + getSoftsTable() +
                            "' WHERE attribute=? AND belongto LIKE ? ESCAPE '\\' "
                            "ORDER BY length(total) DESC, total DESC;";
    const std::string publish = "publish";
    const std::string pattern = escapeLike(node.getPath() + " | ") + "%";
    CursorGuard guard;
    try {
        guard.cursor = connection_->createCursor();
        for (bool row = guard.cursor->executeArgs(sql, publish, pattern); row && guard.cursor->hasRow();
             row = guard.cursor->next())
            node.appendChild(make<GuiNode>(guard.cursor->getText(0), &node));
    } catch (const std::exception& e) {
        utils::info("getSofts catch " + errorText(e) + " \r\nsql: " + sql);
    }
}

RecordPtr DB::getSoft(GuiNode& node, RecordCache& cache) {
    std::string columns;
    for (const char* c : softColumns) {
        if (!columns.empty()) columns += ",";
        columns += c;
    }
    const std::string sql =
        "SELECT " + columns + " FROM '" + getSoftsTable() + "' WHERE belongto LIKE ? ESCAPE '\\' LIMIT 1;";
    std::string pattern = "%";
    pattern += escapeLike(node.getPath());
    std::shared_ptr<Record> record;
    CursorGuard guard;
    try {
        guard.cursor = connection_->createCursor();
        if (!guard.cursor->executeArgs(sql, pattern) || !guard.cursor->hasRow()) return nullptr;
        record = std::make_shared<Record>();
        const int n = guard.cursor->getResultColumnCount();
        for (int i = 0; i < n; ++i) (*record)[guard.cursor->getColumnName(i)] = guard.cursor->getText(i);
    } catch (const std::exception& e) {
        utils::info("getSoft catch " + errorText(e) + " \r\nsql: " + sql);
        return record;  // as filled so far, not cached
    }
    auto name = record->find("name");
    cache[name == record->end() ? std::string() : name->second] = record;
    return record;
}

void DB::loadChildren(GuiNode& node) {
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
