// The application's only access to the catalog: an SQLite file with a table
// of categories and a table of programs, read through the SQLite wrapper and
// never written.
//
// Every query catches its own failure, logs it with the database's error text
// (console only) and keeps what it has read so far. Catalog texts reach the
// queries as bound parameters, never as SQL text.
//
// Paths are category and program names joined by " | ". A category owns its
// own path and every path that continues it at a " | " boundary, compared
// byte for byte ("Video" does not own "Video Tools", "MIXED" is not "mixed").
// A catalog whose tables cannot be read is reported once in the status line
// and then shows no tree at all, rather than categories that look like
// programs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "kit/kithelper/Object.h"

namespace vexa::database::sqlite {
class Connection;
class Cursor;
}
namespace ql::extends { class GuiNode; }

namespace ql {

using kit::kithelper::Ref;

// One program: column name to text.
using Record = std::unordered_map<std::string, std::string>;
using RecordPtr = std::shared_ptr<const Record>;
// Program path (GuiNode::getPath) to record.
using RecordCache = std::unordered_map<std::string, RecordPtr>;

class DB : public kit::kithelper::Object {
public:
    // Becomes the instance and opens the catalog file; a failure to open raises
    // an exception that names the file and SQLite's reason.
    DB();
    ~DB() override;

    virtual std::string getSoftsTable();
    virtual std::string getCategoriesTable();
    // The root gets the top categories; a node with more than one matching
    // category its sub-categories; a node with exactly one (itself) its
    // programs; anything else nothing. A catalog found unreadable gives
    // nothing at all (reported once through utils::error).
    virtual void loadChildren(extends::GuiNode& node);
    virtual void getCategories(extends::GuiNode& node);
    virtual void getSubCategories(extends::GuiNode& node);
    // Published programs, the most downloaded first. Rows without a name are
    // skipped (and logged): an unnamed node would read as the root.
    virtual void getSofts(extends::GuiNode& node);
    // The record of the first published program whose path is the node's
    // path; added to the cache under that path. Null when there is none.
    virtual RecordPtr getSoft(extends::GuiNode& node, RecordCache& cache);
    // Harmless when already closed.
    virtual void close();
    virtual void openConnection(const std::string& path);
    virtual void open();
    // The data folder + "Quillory" (no extension).
    virtual std::string getDatabasePath();

    // The number of categories whose path is the node's path or lies below it.
    int isCategory(extends::GuiNode& node);

    // The 26 columns of a program record, in the order the record query lists them.
    static const char* const softColumns[26];
    // How long a query waits for a catalog another process holds locked.
    static constexpr int kBusyTimeoutMs = 1000;

    static DB* instance();  // non-owning: the main window owns the database

private:
    enum class Readable { Unknown, Yes, No };
    // What a failed query writes to the console: name + " catch " + the
    // database's error text, then (when `sqlSeparator` is set) it and the SQL.
    struct QueryLog {
        const char* name;
        const char* sqlSeparator;
    };
    using RowVisitor = std::function<void(vexa::database::sqlite::Cursor&)>;

    // Runs one query and hands every row to `visit`; the cursor is closed
    // however it ends. A failure is logged (and, when it shows the catalog
    // cannot be read, reported once); the answer is then false.
    template <typename... Args>
    bool eachRow(const QueryLog& log, const std::string& sql, const RowVisitor& visit, const Args&... args);
    // Appends a node per row, named by column 0; unnamed rows are skipped.
    template <typename... Args>
    void appendNamedRows(extends::GuiNode& node, const QueryLog& log, const std::string& sql, const Args&... args);
    void queryFailed(const QueryLog& log, const std::string& sql, const std::exception& e);
    // Checks once that both tables hold the columns read; a busy catalog is
    // checked again next time.
    bool catalogReadable();
    void reportUnreadable(const std::string& reason);
    // The rowid of every published program by its path, read in one pass on
    // the first record lookup (the catalog need not index its paths).
    const std::unordered_map<std::string, int64_t>* programRows();
    std::string recordColumns() const;
    std::string errorText(const std::exception& e);

    Ref<vexa::database::sqlite::Connection> connection_;
    std::string path_;
    Readable readable_ = Readable::Unknown;
    std::optional<std::unordered_map<std::string, int64_t>> programRows_;
    bool rowMapUnavailable_ = false;  // the table has no rowids: records are read by path
};

// The paths that continue `path` at a " | " boundary are, byte by byte, the
// texts from `low` (path + " | ") up to but not including `high` (path + " |!",
// '!' being the byte after the blank), a range an index on the column serves.
struct PathBounds {
    std::string low, high;
};
PathBounds below(const std::string& path);

}  // namespace ql
