// The callbacks SQLite calls. SQLite is C: an exception unwinding through its
// frames would skip its cleanup and leave the database handle in an undefined
// state. So every trampoline catches everything its object throws and turns
// it into what SQLite understands at that point:
//   - functions and aggregates: an SQL error carrying the exception's message,
//     so the statement fails with it (sqlite3_result_error);
//   - progress handler: interrupt the statement; commit hook: roll back;
//     busy handler: give up; authorizer: deny. Each is the answer that stops
//     the work the failing callback was asked about;
//   - callbacks without an answer (rollback, update, trace, collation needed)
//     and collations (which cannot fail): a line on the runtime's diagnostic
//     printer, the standard error stream.
#include "vexa/database/sqlite/Trampolines.h"

#include <exception>
#include <new>
#include <string>

#include "kit/kithelper/utils.h"
#include "vexa/database/sqlite/Base.h"
#include "vexa/database/sqlite/_ureg.h"

namespace vexa::database::sqlite::trampoline {

namespace {

Connection& connectionOf(void* arg) { return *static_cast<Connection*>(arg); }

std::string messageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown exception";
    }
}

// One line through the runtime's diagnostic printer (the standard error
// stream, with its line end written exactly, unless a test replaced it).
void reportToStderr(const char* callback, std::exception_ptr e) noexcept {
    try {
        kit::kithelper::utils::diagnosticPrinter().writeLine(std::string("vexa.database.sqlite: the ") + callback +
                                                             " raised an exception: " + messageOf(e));
    } catch (...) {
        // Out of memory while reporting: nothing more can be done.
    }
}

void reportToContext(sqlite3_context* context, std::exception_ptr e) noexcept {
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (...) {
        try {
            const std::string message = messageOf(std::current_exception());
            sqlite3_result_error(context, message.c_str(), -1);
        } catch (...) {
            sqlite3_result_error_nomem(context);
        }
    }
}

// Runs body; on an exception reports it with report and answers fallback.
template <typename R, typename Body, typename Report>
R guarded(R fallback, Body&& body, Report&& report) noexcept {
    try {
        return body();
    } catch (...) {
        report(std::current_exception());
        return fallback;
    }
}

}  // namespace

void function(sqlite3_context* context, int count, sqlite3_value** arguments) {
    guarded(
        0,
        [&] {
            auto* f = static_cast<IUserFunction*>(sqlite3_user_data(context));
            f->bindCall(context, count, arguments);
            f->execute();
            return 0;
        },
        [&](std::exception_ptr e) { reportToContext(context, e); });
}

void step(sqlite3_context* context, int count, sqlite3_value** arguments) {
    guarded(
        0,
        [&] {
            auto* a = static_cast<IUserAggregate*>(sqlite3_user_data(context));
            a->bindCall(context, count, arguments);
            a->step();
            return 0;
        },
        [&](std::exception_ptr e) { reportToContext(context, e); });
}

void final(sqlite3_context* context) {
    guarded(
        0,
        [&] {
            auto* a = static_cast<IUserAggregate*>(sqlite3_user_data(context));
            a->bindCall(context, 0, nullptr);
            a->final();
            return 0;
        },
        [&](std::exception_ptr e) { reportToContext(context, e); });
}

int collation(void* arg, int length1, const void* text1, int length2, const void* text2) {
    return guarded(
        0,
        [&] {
            auto* c = static_cast<IUserCollation*>(arg);
            return static_cast<int>(c->compare(std::string_view(static_cast<const char*>(text1), length1),
                                               std::string_view(static_cast<const char*>(text2), length2)));
        },
        [](std::exception_ptr e) { reportToStderr("collation", e); });
}

int progress(void* arg) {
    return guarded(
        1,
        [&] {
            Connection& c = connectionOf(arg);
            auto handler = c.getProgressHandler();
            return handler ? static_cast<int>(handler(c)) : 0;
        },
        [](std::exception_ptr e) { reportToStderr("progress handler", e); });
}

int commit(void* arg) {
    return guarded(
        1,
        [&] {
            Connection& c = connectionOf(arg);
            auto hook = c.getCommitHook();
            return hook ? static_cast<int>(hook(c)) : 0;
        },
        [](std::exception_ptr e) { reportToStderr("commit hook", e); });
}

void rollback(void* arg) {
    guarded(
        0,
        [&] {
            Connection& c = connectionOf(arg);
            if (auto hook = c.getRollbackHook()) hook(c);
            return 0;
        },
        [](std::exception_ptr e) { reportToStderr("rollback hook", e); });
}

void update(void* arg, int operation, const char* database, const char* table, sqlite3_int64 rowId) {
    guarded(
        0,
        [&] {
            Connection& c = connectionOf(arg);
            if (auto hook = c.getUpdateHook())
                hook(c, static_cast<SQLiteUpdateAction>(operation), fromCString(database), fromCString(table), rowId);
            return 0;
        },
        [](std::exception_ptr e) { reportToStderr("update hook", e); });
}

int busy(void* arg, int count) {
    return guarded(
        0,
        [&] {
            Connection& c = connectionOf(arg);
            auto handler = c.getBusyHandler();
            return handler ? static_cast<int>(handler(c, count)) : 0;
        },
        [](std::exception_ptr e) { reportToStderr("busy handler", e); });
}

void trace(void* arg, const char* sql) {
    guarded(
        0,
        [&] {
            Connection& c = connectionOf(arg);
            if (auto handler = c.getTraceHandler()) handler(c, fromCString(sql));
            return 0;
        },
        [](std::exception_ptr e) { reportToStderr("trace handler", e); });
}

void collationNeeded(void* arg, sqlite3*, int encoding, const char* name) {
    guarded(
        0,
        [&] {
            Connection& c = connectionOf(arg);
            if (auto handler = c.getCollationNeededHandler()) handler(c, fromCString(name), encoding);
            return 0;
        },
        [](std::exception_ptr e) { reportToStderr("collation-needed handler", e); });
}

int authorizer(void* arg, int action, const char* text1, const char* text2, const char* text3, const char* text4) {
    return guarded(
        SQLITE_DENY,
        [&] {
            Connection& c = connectionOf(arg);
            auto auth = c.getAuthorizer();
            if (!auth) return SQLITE_OK;
            return static_cast<int>(auth->authorize(static_cast<SQLiteAuthAction>(action), fromCString(text1),
                                                    fromCString(text2), fromCString(text3), fromCString(text4)));
        },
        [](std::exception_ptr e) { reportToStderr("authorizer", e); });
}

}  // namespace vexa::database::sqlite::trampoline
