// The application's only access to the catalog: an SQLite file with a table
// of categories and a table of programs, read through the SQLite wrapper and
// never written. The file is opened only to read: SQLite makes, changes and
// deletes no file through it, so a journal that a stopped writer left hot
// makes the catalog unreadable (and is told) rather than being rolled back,
// which would read and delete whatever file the journal names.
//
// Every query catches its own failure, logs it with the database's error text
// and keeps what it has read so far; the user is told once, in the status
// line, the file, the step that failed and SQLite's reason. Catalog texts
// reach the queries as bound parameters, never as SQL text. A catalog is data
// from outside: every query runs under a budget (kQueryLimits) and is stopped
// past it. The budget is looked at between SQLite's steps, so no step may
// run unbounded: the tables must be stored tables, whose rows are read, not
// computed by the catalog's own SQL (a view, a virtual table or a computed
// column is refused; a view at every statement, and the rest again at the
// first statement after another program changed the schema), no value is
// read whole past what a catalog needs (kListingBytes), a record's column is
// read only as far as a page uses it (kFieldBytes), and no column is reached
// through a long value stored before it in the row (kReachBytes).
//
// Paths are category and program names joined by " | ". A category owns its
// own path and every path that continues it at a " | " boundary, compared
// byte for byte ("Video" does not own "Video Tools", "MIXED" is not "mixed").
// A name that holds " | " would make its node's path another node's: such
// rows are not shown, and a program's record is the row of its own name.
// A catalog whose tables cannot be read (or whose query overran its budget)
// is reported once in the status line and then read no more: found at the
// start it shows no tree at all; found later, the nodes not read yet keep
// unknown children, shown as no program (no page, no buttons) rather than as
// programs. A node whose query failed for another reason keeps unknown
// children too. A catalog that another program holds locked past the wait
// leaves the nodes it could not fill unknown; they are filled once the
// catalog is free again (retryWhenFree).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/Object.h"
#include "ql/Record.h"

namespace vexa::database::sqlite {
class Connection;
class Cursor;
}  // namespace vexa::database::sqlite
namespace ql::extends {
class GuiNode;
}

namespace ql {

using kit::kithelper::Ref;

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
    // category its sub-categories, or its programs when it has none (its own
    // row may be there twice); a node with exactly one (itself) its programs;
    // anything else nothing. A catalog found unreadable gives nothing at all
    // (reported once through utils::error). False when the children could not
    // be read (the catalog in use by another program, unreadable, stopped, or
    // the query failed): they are then unknown, not none.
    virtual bool loadChildren(extends::GuiNode& node);
    virtual void getCategories(extends::GuiNode& node);
    virtual void getSubCategories(extends::GuiNode& node);
    // Published programs, the most downloaded first, whose path is the node's
    // path and their name; a program whose path is longer (a category name
    // holding " | ", a deeper path) or no text would show with no page. Rows
    // without a name are skipped (and logged): an unnamed node would read as
    // the root.
    virtual void getSofts(extends::GuiNode& node);
    // The record of the first published program whose path is the node's
    // path and whose name is the node's name; added to the cache under that
    // path. Null when there is none (or it cannot be read now, or it holds a
    // field longer than a page shows in a table without row ids, which has
    // no part of a field to read).
    virtual RecordPtr getSoft(extends::GuiNode& node, RecordCache& cache);
    // Whether the last getSoft read the catalog and found no such program
    // there (another program has deleted it, or unpublished or moved it,
    // since the tree listed it); false when it found one, or could not read.
    bool softMissing() const { return softMissing_; }
    // Starts the passes over every category (see CategoryIndex) and then
    // over every published program (see ProgramIndex) on a connection of
    // their own, off the calling thread, so that they run while the window is
    // built and shown: with a million top categories, even the first level
    // took seconds. Nothing waits for them: while the categories are read,
    // every node keeps unknown children, the root included; while the
    // programs are read, a node that lists programs does (readingPrograms).
    // As each pass ends, such nodes are asked again (programsArrived). A pass
    // that fails, or that a change to the catalog has overtaken, is dropped:
    // the step asked then reads the rows itself, as without it, and tells
    // what it meets. Nothing starts while the catalog is locked.
    void readProgramsAhead();
    // Called on the passes' own thread as each pass read ahead ends (the
    // categories', then the programs'), however it ends: the window's set-up
    // posts from it to the window's thread. It must touch neither the
    // catalog nor a widget. May be set while a pass runs. Without it nobody
    // would ask the waiting nodes again, so the first step that needs the
    // rows of a pass waits for it instead.
    void setReadAheadEnded(std::function<void()> ended);
    // Runs on the pass's thread just before the pass ends (tests hold it there).
    void setReadAheadHold(std::function<void()> hold) { aheadHold_ = std::move(hold); }
    // True while the passes read ahead run.
    bool readingPrograms() const;
    // True, once, when a node was left unknown for a pass read ahead and
    // that pass has ended since: the nodes left unknown are to be asked again.
    bool programsArrived();
    // True while a node left unknown for a pass read ahead may still get its
    // children from it: the pass runs, or it has ended and programsArrived
    // has not yet said so. Reads no catalog: asked while keys wait for rows.
    bool answersAhead() const { return readingPrograms() || waitedForPass_ || waitedForCategories_; }
    // Harmless when already closed; stops a pass still running ahead.
    virtual void close();
    // Opens the file at `path` only to read it; a missing file is not made.
    virtual void openConnection(const std::string& path);
    // Opens the catalog file, made empty first (with its folder) when there
    // is none: a first start shows an empty catalog and says why.
    virtual void open();
    // The data folder + "Quillory" (no extension).
    virtual std::string getDatabasePath();

    // The number of categories whose path is the node's path or lies below
    // it; 0 when the query fails. A category name stored as a number matches
    // its text.
    int isCategory(extends::GuiNode& node);

    // True while the catalog is known to be locked by another program:
    // queries then give up at once instead of waiting again.
    bool isBusy() const { return state_.busy(); }
    // Asks the catalog, without waiting, whether it is free again; true (and
    // the busy state ends) when it is and a lock has left something unread
    // since the last true answer. Never true once the catalog is found
    // unreadable or a query was stopped: it is read no more.
    bool retryWhenFree();
    // What the user was last told about the catalog (it cannot be read, it
    // is in use, a query failed), without "error: "; empty when nothing was.
    // A node whose children are unknown is so for that reason.
    const std::string& lastTold() const { return told_; }
    // True once the catalog was found unreadable or a query was stopped: it
    // is read no more (lastTold says why).
    bool readsNoMore() const { return state_.readNoMore(); }

    // A record's field holds at most this many bytes of its column, and the
    // column is read no further: a page uses no more of any field (the most,
    // of the description: what the converter takes and one byte to tell a
    // longer one), and a 200 MB description read whole held the window for
    // seconds.
    static constexpr size_t kFieldBytes = 64 * 1024 + 1;
    // No value a listing reads (a name, a path, a level code, a total) may
    // be longer than this, nor a row of them that SQLite sorts: SQLite
    // refuses it before it reads a byte of it (its length limit), and the
    // catalog is told unreadable. A catalog needs no such value, and one of
    // 100 MB held the window for half a minute. Room for a sorted row of
    // three fields' worth of texts.
    static constexpr size_t kListingBytes = 4 * kFieldBytes;
    // A record's columns stored behind more than this many bytes of other
    // values in the row are not read: SQLite reaches them only by walking
    // the pages of every value before them, which for a 200 MB description
    // took seconds. A page's other fields all fit before it many times over.
    static constexpr size_t kReachBytes = 1024 * 1024;
    // How long a query waits for a catalog another process holds locked.
    static constexpr int kBusyTimeoutMs = 1000;

    // The budget of one statement: SQLite's steps of work and wall-clock
    // time, whichever runs out first. No statement's work grows with the
    // catalog: the tables are read in batches of at most kBatchRows rows,
    // each a statement of its own (a large catalog takes more of them, never
    // a longer one), and no value is longer than kListingBytes. So the
    // budget measures hostile work, not size: a batch of an ordinary catalog
    // takes 50,000 to 70,000 steps and milliseconds, and a statement past
    // the budget does something no catalog needs.
    struct QueryLimits {
        int64_t steps;
        std::chrono::milliseconds time;
    };
    // 50 million steps stop a needlessly slow statement after about a second
    // of work on any machine; the time backs it for steps that cost more
    // than usual, such as reads of a slow disk. Both are looked at between
    // steps only, which is why no step may be unbounded (see the top of this
    // file).
    static constexpr QueryLimits kQueryLimits{50'000'000, std::chrono::milliseconds(10'000)};
    // The rows a statement reads of a table at most, in row id order.
    static constexpr int kBatchRows = 4096;
    // A pass over a table (the categories', the programs') is read in many
    // statements, each under its own budget, and all of them together under
    // one budget of the pass: the statement's, and for each page of the file
    // what reading the most rows of a page costs, several times over. A
    // pass's work grows with the catalog, but no faster than its file: a
    // pass that would read on (a page copied over another one makes a table
    // read its rows again and again) is stopped. A real pass takes a few
    // hundred steps and microseconds a page.
    static constexpr int64_t kPassStepsPerPage = 20'000;
    static constexpr std::chrono::microseconds kPassTimePerPage{2'000};
    static QueryLimits passLimits(const QueryLimits& statement, int64_t pages);
    // The limits of the queries from now on (tests use tighter ones).
    void setQueryLimits(QueryLimits limits) { limits_ = limits; }
    // The number of statements run on the catalog so far, and their work in
    // SQLite's steps, counted a thousand at a time (for measurements).
    uint64_t statementsRun() const { return statements_; }
    uint64_t stepsCounted() const { return totalSteps_; }
    // Of those, the statements of the passes read ahead whose rows were
    // taken, and their steps: what the window's thread did not have to read
    // itself.
    uint64_t statementsReadAhead() const { return statementsAhead_; }
    uint64_t stepsReadAhead() const { return stepsAhead_; }

    // The catalog of this process: the last one made, null once it is
    // destroyed; non-owning (the main window owns it, tests and tools their
    // own). One per process is right, as the program shows one catalog file.
    // The tree's nodes, made by the thousand, reach it here rather than each
    // holding it, and so do the page builder and the retry of rows a lock
    // left unread, which the toolkit calls without one.
    static DB* instance();

private:
    // The catalog's life since it was opened, changed only here. Its tables
    // are checked once (Unchecked, then Readable or Unreadable); a query that
    // overran its budget stops it (Stopped, which is unreadable too). Found
    // unreadable or stopped, it is told once and read no more until it is
    // opened again. Beside that, a lock that another program holds makes it
    // busy until it answers again: queries then give up at once, and what a
    // lock left unread is asked for again once the catalog is free.
    class CatalogState {
    public:
        enum class Check { Unchecked, Readable, Unreadable, Stopped };

        bool unchecked() const { return check_ == Check::Unchecked; }
        bool readable() const { return check_ == Check::Readable; }
        bool readNoMore() const { return check_ == Check::Unreadable || check_ == Check::Stopped; }
        bool stopped() const { return check_ == Check::Stopped; }
        bool busy() const { return busy_; }

        // Opened (again): unchecked and not busy. A lock met before still
        // counts, so the nodes it left unknown are asked for again.
        void opened() {
            check_ = Check::Unchecked;
            busy_ = false;
        }
        // Its tables hold every column read.
        void checked() {
            QL_INVARIANT(check_ == Check::Unchecked);  // checked once, and only while nothing ended the reading
            check_ = Check::Readable;
        }
        // Read no more (`how` Unreadable or Stopped); true the first time,
        // when the user is to be told.
        bool endReading(Check how) {
            QL_INVARIANT(how == Check::Unreadable || how == Check::Stopped);
            const bool news = !readNoMore();
            if (news || how == Check::Stopped) check_ = how;
            return news;
        }
        // A query met the lock, or was not run for it.
        void metLock() {
            busy_ = true;
            lockMet_ = true;
        }
        // The catalog answered (or failed for a reason other than a lock):
        // a later lock is news again.
        void unlocked() { busy_ = false; }
        // True, once, when the catalog is not busy and a lock has left
        // something unread since the last true answer.
        bool takeFreed() {
            QL_INVARIANT(!busy_ || lockMet_);  // busy only after a query met the lock
            QL_INVARIANT(!readNoMore());  // a catalog read no more is never free again
            return !busy_ && std::exchange(lockMet_, false);
        }

    private:
        Check check_ = Check::Unchecked;
        bool busy_ = false;
        bool lockMet_ = false;  // since takeFreed last answered true
    };
    // The running query's budget: the steps it has spent and the end of its
    // time, and while a pass runs, the pass's as well. A query past either
    // has overrun, and is marked so until the next query starts.
    class QueryBudget {
    public:
        // A statement begins.
        void start(const QueryLimits& limits) {
            statement_.start(limits);
            overran_ = false;
        }
        // A pass of several statements begins (PassScope): one budget for them all.
        void startPass(const QueryLimits& limits) {
            pass_.start(limits);
            inPass_ = true;
        }
        void endPass() { inPass_ = false; }
        // `steps` more spent; true when the query is to be stopped.
        bool spend(int64_t steps) {
            const auto now = std::chrono::steady_clock::now();
            const bool statementOver = statement_.spend(steps, now);
            const bool passOver = pass_.spend(steps, now) && inPass_;
            if (statementOver || passOver) overran_ = true;
            return overran_;
        }
        bool overran() const { return overran_; }
        int64_t spent() const { return statement_.spent; }

    private:
        struct Limit {
            int64_t spent = 0;
            int64_t steps = INT64_MAX;  // nothing runs over before a query starts
            std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
            void start(const QueryLimits& limits) {
                spent = 0;
                steps = limits.steps;
                const auto now = std::chrono::steady_clock::now();
                // A limit too long for the clock is no limit.
                const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::time_point::max() - now);
                deadline = limits.time < room
                               ? now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limits.time)
                               : std::chrono::steady_clock::time_point::max();
            }
            bool spend(int64_t n, std::chrono::steady_clock::time_point now) {
                spent += n;
                return spent > steps || now > deadline;
            }
        };
        Limit statement_, pass_;
        bool inPass_ = false;
        bool overran_ = false;
    };
    // The pass budget of `budget` for the scope, from the catalog's size
    // (its pages) read in the transaction the pass runs in.
    class PassScope {
    public:
        PassScope(QueryBudget& budget, const QueryLimits& statement, int64_t pages) : budget_(budget) {
            budget_.startPass(passLimits(statement, pages));
        }
        ~PassScope() { budget_.endPass(); }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        QueryBudget& budget_;
    };
    // How the last query ended, as far as the tree must know: a result of
    // one call of loadChildren (reset as it starts), not a state of the catalog.
    // Reading: the categories or programs are still being read ahead, asked again after.
    enum class Outcome { Read, Failed, Busy, Reading };
    // What a failed query writes to the console: name + " catch " + the
    // database's error text, then (when `sqlSeparator` is set) it and the SQL;
    // `step` says in the user's words what was being read.
    struct QueryLog {
        const char* name;
        const char* sqlSeparator;
        std::string step;
    };
    using RowVisitor = std::function<void(vexa::database::sqlite::Cursor&)>;

    // False (with the outcome set) when no statement is to run now: a query
    // overran its budget, or the catalog is known to be locked.
    bool mayRun();
    // Runs one query and hands every row to `visit`; the cursor is closed
    // however it ends. A failure is logged and shown (once per reason); the
    // answer is then false. Nothing is run once a query overran its budget,
    // nor while the catalog is known to be locked.
    template <typename... Args>
    bool eachRow(const QueryLog& log, const std::string& sql, const RowVisitor& visit, const Args&... args);
    // Appends a node per row, named by column 0, whose path (column 1) is
    // `low` (the node's path + " | ", or nothing at the root) and its name;
    // unnamed rows, and rows whose node would have a path no row owns (a
    // category or program with no page), are skipped and logged.
    template <typename... Args>
    void appendNamedRows(extends::GuiNode& node, const QueryLog& log, const std::string& low, const std::string& sql,
                         const Args&... args);
    // Closes a query's cursor however the query ends.
    struct CursorGuard;
    // Runs one query under the budget, rows handed to `visit`; raises what it met.
    template <typename... Args>
    void run(CursorGuard& guard, const std::string& sql, const RowVisitor& visit, const Args&... args);
    // Runs the statements of a batched read with `run`, in the guard's read transaction.
    std::function<void(const std::string& sql, std::optional<int64_t> after,
                       const std::function<void(vexa::database::sqlite::Cursor&)>& visit)>
    batchesIn(CursorGuard& guard);
    void queryFailed(const QueryLog& log, const std::string& sql, const std::exception& e);
    void logUnnamed(const char* query, int unnamed, const std::string& path);
    // getSofts' listing itself, given to the node; true when its nodes are
    // made as the tree asks for them, and told then whether they have
    // children (false: they are made now).
    bool listSofts(extends::GuiNode& node);
    // Whether a category's path starts with a path below `node`'s; null
    // when the categories cannot be asked now (the program nodes then ask
    // themselves).
    using CategoryTest = std::function<bool(std::string_view path)>;
    CategoryTest categoriesBelow(extends::GuiNode& node);
    // Answers "no children" for the programs listed under `node` from index
    // `from` on that no category lies at or below.
    void answerLeaves(extends::GuiNode& node, size_t from);
    // Tells the user once per reason (busy: once until the catalog is read again).
    void report(const std::string& step, const std::string& reason, const std::exception& e);
    // A failure that leaves the catalog readable: told once per reason.
    void tell(const std::string& step, const std::string& reason);
    // What the user is told a failure means: the database's error text, or
    // what this program makes of it.
    std::string reasonOf(const std::exception& e);
    // Shows the text in the status line and keeps it as lastTold.
    void showTold(const std::string& text);
    // Checks once that both tables hold the columns read; a busy catalog is
    // checked again next time.
    bool catalogReadable();
    // Begins the read transaction the guard's statements run in, unless one
    // runs already (the guard then ends it), reads the catalog's size and
    // schema version, and starts the budget for that size. A catalog checked
    // before is checked again first when another program has changed its
    // schema since.
    void beginRead(CursorGuard& guard);
    // Raises what makes a catalog table no stored table; runs in the read
    // transaction beginRead began, and keeps its schema version as checked.
    void checkStored();
    // beginRead for several statements, a failure handled as `log`'s query's;
    // false when it failed or no statement is to run now (mayRun).
    bool beginReadFor(const QueryLog& log, CursorGuard& guard);
    // Ends the reading (`how`, see CatalogState) and tells the user the first time.
    void reportUnreadable(const std::string& step, const std::string& reason,
                          CatalogState::Check how = CatalogState::Check::Unreadable);
    // Where a value sorts in SQLite's order (BINARY): NULL, then numbers by
    // value, then texts, then blobs, each by its bytes.
    struct SortKey {
        int kind = 0;  // 0 NULL, 1 number, 2 text, 3 blob
        double number = 0;
        size_t at = 0, size = 0;  // a text's or blob's bytes in the owner's text block
    };
    // The cursor's column `column` as a key, its bytes appended to `text`.
    static SortKey readKey(vexa::database::sqlite::Cursor& c, int column, std::string& text);
    // <0, 0 or >0 as `a` (bytes in `at`) sorts before, with or after `b` (in `bt`).
    static int compareKeys(const SortKey& a, const std::string& at, const SortKey& b, const std::string& bt);
    // Every published program, read in one pass when programs are first
    // needed and again only after another program changed the catalog: the
    // listings and record lookups answer from it, so no step after it reads
    // the whole catalog (which need not index its paths, and is not given
    // indexes: it is the user's file, maybe read-only). The pass reads the
    // table in row id order, a batch at a time, and puts the rows in listing
    // order itself: no statement sorts a million rows.
    struct ProgramIndex {
        // The texts live back to back in `text`: one block instead of two
        // heap strings a row, which a 100,000-program catalog would feel.
        struct Row {
            size_t pathAt, pathSize, nameAt, nameSize;  // in `text`
            uint32_t rank;  // position in listing order (most downloaded first)
            int64_t rowid;
        };
        // What the listing order is made from, kept only while the pass runs.
        struct Ranking {
            std::string text;  // the totals' bytes
            std::vector<std::pair<int64_t, SortKey>> totals;  // each row's length(total) (-1: NULL) and total
        };
        std::string text;
        std::vector<Row> byPath;  // in byte order of the path, then listing order
        std::vector<uint32_t> byRank;  // positions in byPath, in listing order
        int64_t version = 0;  // the catalog's data version when read

        std::string_view path(const Row& row) const { return {text.data() + row.pathAt, row.pathSize}; }
        std::string_view name(const Row& row) const { return {text.data() + row.nameAt, row.nameSize}; }
        // The rows of exactly this path, or of the paths in [low, high).
        std::pair<const Row*, const Row*> rowsOf(std::string_view path) const;
        std::pair<const Row*, const Row*> rowsIn(std::string_view low, std::string_view high) const;
        // A row of the pass's batches (see kProgramColumns) added, when it is
        // a published program with a path.
        void add(vexa::database::sqlite::Cursor& c, Ranking& ranking);
        // Called once every row is added: ranks the rows, the most
        // downloaded first (the longer total, then the larger, then the
        // earlier row), sorts them by path and notes their listing order.
        void finish(Ranking& ranking);
    };
    // Every category, read in one pass when a node first asks about
    // categories and again only after another program changed the catalog:
    // the top categories, the sub-categories, isCategory and answerLeaves
    // answer from it, so no row shown costs a read of the categories table
    // (with a million top categories, each row the tree showed read all of
    // them twice) and no statement sorts them. Read in row id order, a batch
    // at a time, as the programs are.
    struct CategoryIndex {
        struct Path {
            size_t at, size;  // in `text`
            bool text;  // stored as a text (not a number or a blob)
        };
        struct Row {
            size_t nameAt, nameSize;  // its keyword as a text, in `text`
            Path path;  // its path as a text
            bool hasPath;  // not NULL
            int64_t level;  // length(sequence); -1 when NULL
            SortKey sequence;  // in `keys`
            int64_t rowid;
        };
        std::string text;
        std::string keys;  // the sequences' bytes
        std::vector<Row> rows;  // in row id order
        std::vector<Path> sorted;  // each category's path as a text, in byte order
        std::vector<uint32_t> textsBefore;  // how many paths before each sorted one (and all) are stored as texts
        int64_t version = 0;  // the catalog's data version when read
        // The first level as the root lists it (see listCategories), made
        // where the index is made: with a million top categories, the
        // window's thread would sort and check them all.
        struct Listing {
            std::vector<uint32_t> shown;  // rows, in sequence order
            int unnamed = 0, elsewhere = 0;  // rows left out
        };
        Listing top;

        std::string_view path(const Path& p) const { return {text.data() + p.at, p.size}; }
        std::string_view name(const Row& r) const { return {text.data() + r.nameAt, r.nameSize}; }
        // A row of the pass's batches (see kCategoryColumns) added.
        void add(vexa::database::sqlite::Cursor& c);
        // Called once every row is added; lists the first level.
        void finish();
        // The rows `order` that a node whose children's paths start with
        // `low` shows: named, and with the path of the node and their name.
        Listing listing(const std::vector<uint32_t>& order, std::string_view low) const;
        // The rows of that level whose path, stored as a text, lies in [low,
        // high) (any path when `low` is empty), in sequence order.
        std::vector<uint32_t> level(int64_t length, std::string_view low, std::string_view high) const;
        // The index of the first sorted path at or after `v`, or after it.
        size_t firstAtOrAfter(std::string_view v) const;
        size_t firstAfter(std::string_view v) const;
        // What isCategory counts: the categories whose path as a text is
        // `path`, and those whose path, stored as a text, lies below it.
        int count(const std::string& path) const;
        // Whether a category's path as a text starts with `prefix`.
        bool anyStartsWith(std::string_view prefix) const;
    };
    // Null when the categories are not read in one pass now: the catalog is
    // not readable or is locked, or the pass failed (`failed` then set, and
    // the failure told as a query's), or their table has no row id to read
    // them by (read query by query).
    std::shared_ptr<const CategoryIndex> categoryIndex(bool& failed);
    // Null when the programs cannot be read in one pass (a table without
    // rowids is read query by query) or cannot be read now.
    std::shared_ptr<const ProgramIndex> programIndex();
    // Gives `node` the rows of the listing as children, each made only when
    // the tree asks for it, and logs the rows the listing left out (without
    // a name, or whose path is not the node's path and its name).
    void listCategories(extends::GuiNode& node, const char* query, std::shared_ptr<const CategoryIndex> index,
                        CategoryIndex::Listing listing);
    // The passes running ahead (readProgramsAhead), their ends, and the
    // categories they read, which the window takes when it first needs them.
    struct ReadAhead;
    struct CategoriesAhead;
    // The categories read ahead, when they were read and the catalog has not
    // changed since the pass started (`version`, the data version now);
    // waits for them while they are read (only for a caller not told of
    // their end). Taken once.
    std::shared_ptr<const CategoryIndex> takeCategoriesAhead(int64_t version);
    // The pass read ahead, when it succeeded and the catalog has not changed
    // since it started (`version`, the data version now); waits for it when
    // it still runs (only for a caller not told of its end).
    std::shared_ptr<const ProgramIndex> takeReadAhead(int64_t version);
    // Whether someone is told when a pass read ahead ends (setReadAheadEnded).
    bool toldWhenRead();
    void stopReadAhead();
    // Every column of the programs table in the order of its rows, the
    // record's by their names in the record and the others quoted.
    std::string rowColumns() const;
    // Reads the record of the row `rowid` (a published program at `path`
    // named `name` by the index, current in the read transaction this runs
    // in), or of the first published row at `path` named `name`, into `record`:
    // whole when every value fits in a record's field, else each longer
    // text or blob only as far as a field holds (readField), and no column
    // stored behind more than kReachBytes of the row. False when a query
    // failed, or a long value cannot be read in part (told).
    bool readRecord(const QueryLog& log, std::optional<int64_t> rowid, const std::string& path, const std::string& name,
                    std::shared_ptr<Record>& record);
    // The size of the text or blob in the row's column; none for any other value.
    std::optional<int64_t> fieldBytes(int64_t rowid, const std::string& column);
    // The first kFieldBytes of the programs table's text or blob column in
    // the row, a text converted to UTF-8 (`text`); raises what SQLite met.
    std::string readField(int64_t rowid, const std::string& column, bool text);
    // True when a row's path is the listed node's path (`low`, its path +
    // " | ", or nothing at the root) and its name: any other is not the node's own.
    // A name holding " | " is no node's own: its path would be another's.
    static bool ownPath(std::string_view rowPath, std::string_view low, std::string_view name);
    void logElsewhere(const char* query, int rows, const std::string& path);
    std::string errorText(const std::exception& e);

    Ref<vexa::database::sqlite::Connection> connection_;
    std::string path_;
    CatalogState state_;
    Outcome outcome_ = Outcome::Read;
    bool softMissing_ = false;
    QueryLimits limits_ = kQueryLimits;
    QueryBudget budget_;
    uint64_t statements_ = 0;
    uint64_t statementsAhead_ = 0;
    uint64_t stepsAhead_ = 0;
    uint64_t totalSteps_ = 0;
    std::vector<std::string> reported_;  // reasons the user has been shown
    std::string told_;  // the last of them, as shown
    std::shared_ptr<const ProgramIndex> index_;
    std::shared_ptr<const CategoryIndex> categories_;
    std::string categoryRowid_;  // the name the categories' row id is read by; empty when none
    bool indexUnavailable_ = false;  // the table has no rowids: programs are read query by query
    bool categoriesUnavailable_ = false;  // the categories are read query by query
    // While a record is read whole under the length limit: a column too long
    // for it is no failure, but the sign to read the record in part.
    enum class TooBig { No, Expected, Met };
    TooBig tooBig_ = TooBig::No;
    // Known once the tables are checked:
    std::string encoding_;  // how the catalog keeps its texts ("UTF-8", "UTF-16le", "UTF-16be")
    std::vector<std::string> rowColumns_;  // the programs table's columns, in the order of its rows
    std::string rowid_;  // the name its row id is read by; empty when it has none to read
    int64_t schema_ = 0;  // the schema version the tables were last checked at
    int64_t schemaNow_ = 0;  // the schema version as the last read transaction began
    std::unique_ptr<ReadAhead> ahead_;
    std::shared_ptr<CategoriesAhead> categoriesAhead_;  // until the window takes them
    bool waitedForPass_ = false;  // a node was left unknown while the programs' pass ran
    bool waitedForCategories_ = false;  // a node was left unknown while the categories' pass ran
    std::function<void()> aheadHold_;
    // Read by the pass's thread as it ends, hence the lock.
    std::mutex aheadEndedLock_;
    std::function<void()> aheadEnded_;
};

// The paths that continue `path` at a " | " boundary are, byte by byte, the
// texts from `low` (path + " | ") up to but not including `high` (path + " |!",
// '!' being the byte after the blank), a range an index on the column serves.
struct PathBounds {
    std::string low, high;
};
PathBounds below(const std::string& path);

}  // namespace ql
