// A small RAII layer over the SQLite C API, without exceptions.
//
// Connection owns one database handle; Statement one prepared statement;
// Transaction one BEGIN … COMMIT that rolls back unless committed. Every
// failure is a util::Error whose message is SQLite's own text (for example
// "FOREIGN KEY constraint failed" or "UNIQUE constraint failed: protocols.
// protocol_no") and which carries no class but store::ErrUnique for a unique
// rule's refusal; the extended result code of the failure stays readable
// through ErrorCode().
//
// Nothing here locks: a Connection and its statements are used by one thread
// at a time (the Store serialises them with its mutex). A Statement or a
// Transaction must not outlive the Connection it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "util/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace store::sqlite {

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

// What one step of a statement produced.
enum class Step { Row, Done };

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds parameter `index` (counted from 1). Integers (bool as 0/1) bind as
  // INTEGER, floating point as REAL, anything viewable as text as TEXT
  // (copied), nullptr as NULL, and an empty std::optional as NULL. A bind
  // failure is kept and returned by the next step()/run(): binds chain.
  template <class T>
  Statement& Bind(int index, const T& value);
  // Binds the values to parameters 1, 2, … in order.
  template <class... A>
  Statement& BindAll(const A&... values) {
    int index = 0;
    (Bind(++index, values), ...);
    return *this;
  }

  // One step: a row is ready, or the statement is done, or an error.
  util::Result<Step> Next();
  // Steps until done, discarding rows: for INSERT, UPDATE, DELETE.
  util::Status Run();
  // Makes the statement ready to run again with all parameters NULL.
  void Reset();

  // Columns of the current row, counted from 0. column<T> reads int64_t and
  // other integers, bool, double, std::string, and std::optional of these
  // (NULL gives an empty optional; otherwise NULL reads as 0 or "").
  bool IsNull(int col) const;
  template <class T>
  T Column(int col) const;

  // Extended result code of the last failure of this statement, 0 if none.
  int ErrorCode() const { return code_; }

 private:
  friend class Connection;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}

  Statement& BindInt(int index, int64_t v);
  Statement& BindDouble(int index, double v);
  Statement& BindText(int index, std::string_view v);
  Statement& BindNull(int index);
  void NoteBind(int rc);
  int64_t ColumnInt(int col) const;
  double ColumnDouble(int col) const;
  std::string ColumnText(int col) const;
  util::Error Fail(int rc);

  sqlite3_stmt* stmt_ = nullptr;
  std::optional<util::Error> bindError_;
  int code_ = 0;
};

enum class OpenMode {
  ReadWriteCreate,  // open for writing; create the file if it is missing
  ReadOnly,         // open an existing file for reading only
};

class Connection {
 public:
  // Opens the file at `path`, always as a plain file name: never read as a
  // URI, so '?', '#' and '%' are part of the name (":memory:" still means an
  // in-memory database). A missing folder is not created. Extended result
  // codes are switched on. Failure: SQLite's message, e.g. "unable to open
  // database file".
  static util::Result<Connection> Open(const std::string& path, OpenMode mode);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();  // closes the handle if still open

  // Prepares the first statement of `sql` (the rest is ignored).
  util::Result<Statement> Prepare(std::string_view sql);
  // Executes every statement of a script in order; stops at the first error.
  util::Status Exec(std::string_view script);

  // Defines the SQL function name(text) → text for this connection: a
  // deterministic function of one argument that gives fn(argument) for a
  // text and NULL for NULL (other values are read as their text form).
  util::Status DefineTextFunction(const char* name, std::string (*fn)(std::string_view));

  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  int64_t Changes() const;
  int64_t LastInsertId() const;
  // Extended result code of the most recent failure on this connection.
  int ErrorCode() const;
  bool InTransaction() const;

  // Closes the handle; later calls do nothing. Every Statement must be gone.
  util::Status Close();
  bool IsOpen() const { return db_ != nullptr; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// When a transaction takes the database's write lock: at its first write
// (Deferred), or at once (Immediate: BEGIN IMMEDIATE, waiting up to the
// busy timeout for another connection's writer), so that what it reads
// before writing stays as read until its commit, whichever process writes.
enum class TxLock { Deferred, Immediate };

// BEGIN on creation; COMMIT by commit(); ROLLBACK when destroyed uncommitted
// (also after a failed COMMIT, so the connection never stays inside it).
class Transaction {
 public:
  static util::Result<Transaction> Begin(Connection& conn, TxLock lock = TxLock::Deferred);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  util::Status Commit();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_;
  bool done_ = false;
};

template <class T>
Statement& Statement::Bind(int index, const T& value) {
  if constexpr (detail::IsOptional<T>::value) {
    return value ? Bind(index, *value) : BindNull(index);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return BindNull(index);
  } else if constexpr (std::is_integral_v<T>) {
    static_assert(!(std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)),
                  "an unsigned 64-bit value may not fit INTEGER: cast it explicitly");
    return BindInt(index, static_cast<int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return BindDouble(index, static_cast<double>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return BindText(index, std::string_view(value));
  } else {
    static_assert(detail::kAlwaysFalse<T>, "no SQLite binding for this type");
  }
}

template <class T>
T Statement::Column(int col) const {
  if constexpr (detail::IsOptional<T>::value) {
    if (IsNull(col)) return std::nullopt;
    return Column<typename T::value_type>(col);
  } else if constexpr (std::is_same_v<T, bool>) {
    return ColumnInt(col) != 0;
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(ColumnInt(col));
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(ColumnDouble(col));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ColumnText(col);
  } else {
    static_assert(detail::kAlwaysFalse<T>, "no SQLite column reading for this type");
  }
}

}  // namespace store::sqlite
