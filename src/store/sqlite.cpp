#include "store/sqlite.h"

#include <sqlite3.h>

#include <new>
#include <string>
#include <utility>

#include "store/errors.h"

namespace store::sqlite {

namespace {

// SQLite's own text; a unique rule's refusal also carries ErrUnique, so that
// operations test the class rather than the text.
util::Error DbError(sqlite3* db, int rc) {
  const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  const util::ErrorClass* cls = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY ? &ErrUnique
                                                                                                         : nullptr;
  if (db != nullptr) return util::Error(sqlite3_errmsg(db), cls);
  return util::Error(sqlite3_errstr(rc), cls);
}

}  // namespace

// --- Statement ---

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), bindError_(std::move(other.bindError_)), code_(other.code_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    bindError_ = std::move(other.bindError_);
    code_ = other.code_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::NoteBind(int rc) {
  if (rc == SQLITE_OK || bindError_) return;
  bindError_ = Fail(rc);
}

Statement& Statement::BindInt(int index, int64_t v) {
  NoteBind(sqlite3_bind_int64(stmt_, index, v));
  return *this;
}

Statement& Statement::BindDouble(int index, double v) {
  NoteBind(sqlite3_bind_double(stmt_, index, v));
  return *this;
}

Statement& Statement::BindText(int index, std::string_view v) {
  // A non-null pointer even for the empty text: a null one would bind NULL.
  NoteBind(sqlite3_bind_text64(stmt_, index, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::BindNull(int index) {
  NoteBind(sqlite3_bind_null(stmt_, index));
  return *this;
}

util::Error Statement::Fail(int rc) {
  sqlite3* db = sqlite3_db_handle(stmt_);
  code_ = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  if (code_ == SQLITE_OK) code_ = rc;
  return DbError(db, rc);
}

util::Result<Step> Statement::Next() {
  if (bindError_) return *bindError_;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) return Step::Done;
  return Fail(rc);
}

util::Status Statement::Run() {
  for (;;) {
    auto s = Next();
    if (!s) return s.error();
    if (*s == Step::Done) return {};
  }
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bindError_.reset();
}

bool Statement::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

int64_t Statement::ColumnInt(int col) const { return sqlite3_column_int64(stmt_, col); }

double Statement::ColumnDouble(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::ColumnText(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  if (p == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

// --- Connection ---

util::Result<Connection> Connection::Open(const std::string& path, OpenMode mode) {
  int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // The library may be built to read names starting with "file:" as URIs;
  // "./" keeps such a relative name a plain file name.
  std::string name = path.rfind("file:", 0) == 0 ? "./" + path : path;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    util::Error err = DbError(db, rc);
    sqlite3_close_v2(db);
    return err;
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

util::Result<Statement> Connection::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return DbError(db_, rc);
  if (stmt == nullptr) return util::Error("пустой SQL-запрос");
  return Statement(stmt);
}

util::Status Connection::Exec(std::string_view script) {
  const std::string text(script);  // sqlite3_exec needs the terminating zero
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return {};
  util::Error err = msg != nullptr ? util::Error(msg) : DbError(db_, rc);
  sqlite3_free(msg);
  return err;
}

namespace {

void CallTextFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  auto* fn = reinterpret_cast<std::string (*)(std::string_view)>(sqlite3_user_data(ctx));
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int size = sqlite3_value_bytes(argv[0]);
  try {
    std::string out = fn(std::string_view(text == nullptr ? "" : text, static_cast<size_t>(size)));
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  }
}

}  // namespace

util::Status Connection::DefineTextFunction(const char* name, std::string (*fn)(std::string_view)) {
  int rc = sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      reinterpret_cast<void*>(fn), CallTextFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return DbError(db_, rc);
  return {};
}

int64_t Connection::Changes() const { return sqlite3_changes64(db_); }

int64_t Connection::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Connection::ErrorCode() const { return sqlite3_extended_errcode(db_); }

bool Connection::InTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

util::Status Connection::Close() {
  if (db_ == nullptr) return {};
  int rc = sqlite3_close(db_);
  if (rc != SQLITE_OK) return DbError(db_, rc);
  db_ = nullptr;
  return {};
}

// --- Transaction ---

util::Result<Transaction> Transaction::Begin(Connection& conn, TxLock lock) {
  if (auto s = conn.Exec(lock == TxLock::Immediate ? "BEGIN IMMEDIATE" : "BEGIN"); !s) return s.error();
  return Transaction(&conn);
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), done_(other.done_) {}

Transaction::~Transaction() {
  // A failed statement may already have ended the transaction by itself.
  if (conn_ != nullptr && !done_ && conn_->InTransaction()) (void)conn_->Exec("ROLLBACK");
}

util::Status Transaction::Commit() {
  if (auto s = conn_->Exec("COMMIT"); !s) return s;
  done_ = true;
  return {};
}

}  // namespace store::sqlite
