// The PostgreSQL schema's migrations: SQL scripts in PostgreSQL's dialect
// compiled into the program (the folder migrations/, one script per file
// named "<number>_<word>.sql") and the runner that applies them.
//
// The first script holds the whole schema as the SQLite store has it at the
// same number; each later script matches the SQLite script of its number, so
// a schema version means the same on both stores.
#pragma once

#include <cstdint>

#include "store/pg/connection.h"
#include "util/embedded.h"
#include "util/error.h"

namespace store::pg {

// The built-in scripts, from "0014_init.sql" on.
util::EmbeddedFiles MigrationFiles();

// Brings the database's schema up to the built-in scripts.
util::Status Migrate(Connection& conn);

// Holds the advisory lock kMigrationLock (locks.h) for the whole run, so
// that of several instances starting at once one migrates and the others
// wait; the lock is released at the end, after a failure too (and by the
// server if the connection is lost). Under it: creates schema_migrations if
// missing, then applies, in ascending byte order of the names, every script
// whose version (the decimal number before the first underscore) is above
// the highest recorded one, each in its own transaction together with its
// journal row. Scripts before a failing one stay applied; nothing of the
// failing one does.
//
// Failures: "миграция %s: имя должно начинаться с номера: %w" (checked
// before the database is touched); "блокировка миграций: %w";
// "schema_migrations: %w"; "схема базы данных новее программы: версия %d,
// программа знает до %d — обновите программу" when a version above every
// script is recorded (nothing applied); "миграция %s: %w" (the script);
// "миграция %s (журнал): %w"; "миграция %s (commit): %w"; other database
// errors unchanged. `conn` must not be inside a transaction.
util::Status Migrate(Connection& conn, util::EmbeddedFiles files);

// The highest recorded version, 0 when none. Failure: "версия схемы: %w".
util::Result<int64_t> SchemaVersion(Connection& conn);

}  // namespace store::pg
