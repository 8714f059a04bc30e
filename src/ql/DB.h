// The application's only access to the catalog: an SQLite file with a table
// of categories and a table of programs, read through the SQLite wrapper and
// never written.
//
// Every query catches its own failure, logs it with the database's error text
// (console only) and keeps what it has read so far. Catalog texts reach the
// queries as bound parameters, never as SQL text.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "kit/kithelper/Object.h"

namespace vexa::database::sqlite { class Connection; }
namespace ql::extends { class GuiNode; }

namespace ql {

using kit::kithelper::Ref;

// One program: column name to text.
using Record = std::unordered_map<std::string, std::string>;
using RecordPtr = std::shared_ptr<const Record>;
// Program name to record.
using RecordCache = std::unordered_map<std::string, RecordPtr>;

class DB : public kit::kithelper::Object {
public:
    // Becomes the instance and opens the catalog file; a failure to open raises.
    DB();
    ~DB() override;

    virtual std::string getSoftsTable();
    virtual std::string getCategoriesTable();
    // The root gets the top categories; a node with more than one matching
    // category its sub-categories; a node with exactly one (itself) its
    // programs; anything else nothing.
    virtual void loadChildren(extends::GuiNode& node);
    virtual void getCategories(extends::GuiNode& node);
    virtual void getSubCategories(extends::GuiNode& node);
    // Published programs, the most downloaded first.
    virtual void getSofts(extends::GuiNode& node);
    // The record of the first program whose path ends with the node's path;
    // added to the cache under its name. Null when there is none.
    virtual RecordPtr getSoft(extends::GuiNode& node, RecordCache& cache);
    // Harmless when already closed.
    virtual void close();
    virtual void openConnection(const std::string& path);
    virtual void open();
    // The data folder + "Quillory" (no extension).
    virtual std::string getDatabasePath();

    // The number of categories whose path begins with the node's path.
    int isCategory(extends::GuiNode& node);

    // The 26 columns of a program record, in the order the record query lists them.
    static const char* const softColumns[26];

    static DB* instance();  // non-owning: the main window owns the database

private:
    std::string errorText(const std::exception& e);

    Ref<vexa::database::sqlite::Connection> connection_;
};

// A LIKE pattern that matches `text` literally, with '\' as the escape.
std::string escapeLike(const std::string& text);

}  // namespace ql
