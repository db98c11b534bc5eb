// One connection to a PostgreSQL server through libpq, without exceptions,
// and the transaction guard on it.
//
// Statements take their parameters as text ($1, $2, … in params.h) and
// answer Rows (rows.h). A failure is an error of errors.h: the server's own
// message with its SQLSTATE, classed by the table there; the SQLSTATE of the
// most recent failure stays readable through LastSQLState(). A connection
// lost on the client's side counts as 08006 (connection_failure) and fails
// with "база данных PostgreSQL недоступна: соединение с сервером потеряно
// (<libpq's text>)". The server's notices are dropped, not printed.
//
// Nothing here locks: a Connection is used by one thread at a time. A
// Transaction must not outlive the Connection it came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/pg/params.h"
#include "store/pg/rows.h"
#include "util/error.h"

struct pg_conn;

namespace store::pg {

class Connection {
 public:
  // Connects with a libpq connection string ("postgresql://user@host:port/
  // db" or "host=… dbname=…") and checks that the server answers. Options
  // the string leaves out get the program's values: connect_timeout 10 s,
  // TCP keepalives after 30 s of silence (3 probes 10 s apart),
  // application_name "kvarta". Failures:
  // "строка подключения к PostgreSQL неверна: <libpq's reason>"; "база
  // данных PostgreSQL недоступна: <why> (<libpq's reason>)" of class
  // ErrUnavailable (no server, refused, no such database, authentication
  // failed; <why> from ConnectReason, left out with its brackets when the
  // table does not know the reason). Reasons are on one line and never
  // repeat the connection string, which may hold a password.
  static util::Result<Connection> Open(const std::string& conninfo);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();  // closes the connection if still open

  // Runs one statement with its parameters; the rows it answered (none for a
  // statement that answers none). A text parameter holding a zero byte is
  // refused before sending: "текст с нулевым символом (\0) не сохраняется в
  // PostgreSQL".
  util::Result<Rows> Query(std::string_view sql, const std::vector<Param>& params = {});
  template <class... A>
  util::Result<Rows> QueryValues(std::string_view sql, const A&... values) {
    return Query(sql, Params(values...));
  }
  // Runs a script of statements without parameters, in one round trip (as
  // one implicit transaction unless the script has its own BEGIN/COMMIT).
  util::Status ExecScript(std::string_view script);

  // SQLSTATE of the most recent failure on this connection, "" if none.
  const std::string& LastSQLState() const { return lastState_; }
  bool InTransaction() const;

  void Close();
  bool IsOpen() const { return conn_ != nullptr; }

 private:
  explicit Connection(pg_conn* conn) : conn_(conn) {}
  // The failure of the last command: its error, with lastState_ set.
  util::Error Failure(const struct pg_result* res);

  pg_conn* conn_ = nullptr;
  std::string lastState_;
};

enum class Isolation {
  ReadCommitted,   // the server's default: each statement sees what was committed before it
  RepeatableRead,  // every statement sees the database as of the first one (a consistent read)
  Serializable,    // as if alone; may fail with ErrRetry, to be run again from the start
};

// BEGIN on creation; COMMIT by Commit(); ROLLBACK when destroyed uncommitted.
class Transaction {
 public:
  static util::Result<Transaction> Begin(Connection& conn, Isolation isolation = Isolation::ReadCommitted);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Failures: the server's; "транзакция не зафиксирована: один из её
  // операторов завершился ошибкой" when a statement inside failed (the
  // server then rolls back on COMMIT). The transaction is over either way.
  util::Status Commit();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_;
  bool done_ = false;
};

}  // namespace store::pg
