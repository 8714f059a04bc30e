// The plain functions SQLite calls back, one per kind of registration. Each
// finds its object in the callback argument and never lets an exception
// unwind into SQLite (see Trampolines.cpp for what each does with one).
#pragma once

#include <sqlite3.h>

namespace vexa::database::sqlite::trampoline {

void function(sqlite3_context* context, int count, sqlite3_value** arguments);
void step(sqlite3_context* context, int count, sqlite3_value** arguments);
void final(sqlite3_context* context);
int collation(void* collation, int length1, const void* text1, int length2, const void* text2);
int progress(void* connection);
int commit(void* connection);
void rollback(void* connection);
void update(void* connection, int operation, const char* database, const char* table, sqlite3_int64 rowId);
int busy(void* connection, int count);
void trace(void* connection, const char* sql);
void collationNeeded(void* connection, sqlite3* db, int encoding, const char* name);
int authorizer(void* connection, int action, const char* text1, const char* text2, const char* text3,
               const char* text4);

}  // namespace vexa::database::sqlite::trampoline
