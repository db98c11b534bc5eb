// The schema migrations: SQL scripts compiled into the program (the folder
// migrations/, one script per file named "<number>_<word>.sql") and the
// runner that applies those not yet recorded in schema_migrations.
#pragma once

#include "store/sqlite.h"
#include "util/embedded.h"

namespace store {

// The built-in scripts "0001_init.sql" … "0008_session_hashes.sql".
util::EmbeddedFiles MigrationFiles();

// The version of a script by its name: the number before the first
// underscore; leading zeros are allowed, signs are not (both stores' runners
// read their scripts' names so). Failures: "пустой номер в %q", "%q не
// является десятичным числом", "число %q слишком велико".
util::Result<int64_t> MigrationVersionOf(std::string_view name);

// Creates schema_migrations if missing, then applies, in ascending byte order
// of the names, every script whose version (the decimal number before the
// first underscore) is not recorded, each in its own transaction together
// with its journal row. Scripts before a failing one stay applied.
//
// A script may hold one line "-- program-step: <name>" naming a step of the
// program (work SQL cannot do, such as hashing the rows of a table): the
// runner executes the SQL before that line, then the step, then the SQL
// after it, all in the script's one transaction. Steps: "chain-audit-log"
// (chains the rows already in the audit log, store/audit_chain.h).
//
// Failures: "schema_migrations: %w"; "миграция %s: имя должно начинаться с
// номера: %w"; "миграция %s: %w" (the script); "миграция %s: неизвестный
// шаг программы %q"; "миграция %s: шаг программы %s: %w"; "миграция %s
// (журнал): %w"; "миграция %s (commit): %w"; other database errors
// unchanged.
// The caller serialises use of `conn`.
util::Status Migrate(sqlite::Connection& conn, util::EmbeddedFiles files);

}  // namespace store
