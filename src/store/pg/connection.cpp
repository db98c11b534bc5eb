#include "store/pg/connection.h"

#include <libpq-fe.h>

#include <memory>
#include <utility>
#include <vector>

#include "store/pg/errors.h"
#include "util/format.h"

namespace store::pg {

namespace {

// SQLSTATE given to a connection that broke on the client's side.
constexpr std::string_view kConnectionFailure = "08006";

// libpq's multi-line messages ("…failed: Connection refused\n\tIs the server
// running…\n") on one line, without the final newline.
std::string OneLine(std::string_view text) {
  std::string out;
  bool space = false;
  for (char ch : text) {
    if (ch == '\n' || ch == '\r' || ch == '\t' || ch == ' ') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += ch;
  }
  return out;
}

void DropNotice(void*, const char*) {}

constexpr std::string_view kZeroByteText = "текст с нулевым символом (\\0) не сохраняется в PostgreSQL";

}  // namespace

namespace {

// Options a connection string may leave out, with the program's values: a
// server that does not answer at all fails the start-up (or the request)
// after 10 s instead of hanging, and a connection whose peer went silent
// (a failed-over host, a cut cable) is found dead within about a minute.
constexpr std::pair<const char*, const char*> kDefaults[] = {
    {"connect_timeout", "10"},     {"keepalives", "1"},       {"keepalives_idle", "30"},
    {"keepalives_interval", "10"}, {"keepalives_count", "3"}, {"application_name", "kvarta"},
};

}  // namespace

util::Result<Connection> Connection::Open(const std::string& conninfo) {
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &parseError);
  if (options == nullptr) {
    std::string reason = parseError != nullptr ? OneLine(parseError) : "нет памяти";
    PQfreemem(parseError);
    return util::Errorf("строка подключения к PostgreSQL неверна: %s", reason);
  }
  PQconninfoFree(options);

  // The defaults first and the connection string (expanded) after them: an
  // option the string names itself wins.
  std::vector<const char*> keys, values;
  for (const auto& [key, value] : kDefaults) {
    keys.push_back(key);
    values.push_back(value);
  }
  keys.push_back("dbname");
  values.push_back(conninfo.c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  Connection conn(PQconnectdbParams(keys.data(), values.data(), 1));
  if (conn.conn_ == nullptr) return util::Errorf("%w: нет памяти", util::Error(ErrUnavailable));
  if (PQstatus(conn.conn_) != CONNECTION_OK) {
    const std::string said = OneLine(PQerrorMessage(conn.conn_));
    const std::string_view why = ConnectReason(said);
    if (why.empty()) return util::Errorf("%w: %s", util::Error(ErrUnavailable), said);
    return util::Errorf("%w: %s (%s)", util::Error(ErrUnavailable), why, said);
  }
  PQsetNoticeProcessor(conn.conn_, DropNotice, nullptr);
  return conn;
}

Connection::Connection(Connection&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), lastState_(std::move(other.lastState_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    Close();
    conn_ = std::exchange(other.conn_, nullptr);
    lastState_ = std::move(other.lastState_);
  }
  return *this;
}

Connection::~Connection() { Close(); }

void Connection::Close() {
  if (conn_ != nullptr) PQfinish(std::exchange(conn_, nullptr));
}

bool Connection::InTransaction() const {
  if (conn_ == nullptr) return false;
  PGTransactionStatusType s = PQtransactionStatus(conn_);
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

util::Error Connection::Failure(const pg_result* res) {
  const char* state = res != nullptr ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = res != nullptr ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (state != nullptr) {
    lastState_ = state;
  } else if (PQstatus(conn_) == CONNECTION_BAD) {
    lastState_ = kConnectionFailure;
  } else {
    lastState_.clear();
  }
  std::string message = primary != nullptr ? std::string(primary) : OneLine(PQerrorMessage(conn_));
  if (state == nullptr && lastState_ == kConnectionFailure)
    return util::Errorf("%w: соединение с сервером потеряно (%s)", util::Error(ErrUnavailable), message);
  return ErrorOf(message, lastState_);
}

util::Result<Rows> Connection::Query(std::string_view sql, const std::vector<Param>& params) {
  if (conn_ == nullptr) return util::Errorf("%w: соединение закрыто", util::Error(ErrUnavailable));
  std::vector<const char*> values;
  std::vector<int> lengths;
  values.reserve(params.size());
  lengths.reserve(params.size());
  for (const Param& p : params) {
    // Text parameters end at their first zero byte, and PostgreSQL keeps no
    // zero byte in a text: refused rather than cut short.
    if (p && p->find('\0') != std::string::npos) return util::Error(std::string(kZeroByteText));
    values.push_back(p ? p->c_str() : nullptr);
    lengths.push_back(p ? static_cast<int>(p->size()) : 0);
  }
  std::string text(sql);
  Rows rows(PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(), lengths.data(),
                         nullptr, 0));
  ExecStatusType status = rows.res_ != nullptr ? PQresultStatus(rows.res_) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return Failure(rows.res_);
  return rows;
}

util::Status Connection::ExecScript(std::string_view script) {
  if (conn_ == nullptr) return util::Errorf("%w: соединение закрыто", util::Error(ErrUnavailable));
  std::string text(script);
  Rows rows(PQexec(conn_, text.c_str()));
  ExecStatusType status = rows.res_ != nullptr ? PQresultStatus(rows.res_) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) return Failure(rows.res_);
  return {};
}

// --- Transaction ---

util::Result<Transaction> Transaction::Begin(Connection& conn, Isolation isolation) {
  std::string_view begin = isolation == Isolation::Serializable     ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                           : isolation == Isolation::RepeatableRead ? "BEGIN ISOLATION LEVEL REPEATABLE READ"
                                                                    : "BEGIN ISOLATION LEVEL READ COMMITTED";
  auto ran = conn.Query(begin);
  if (!ran) return ran.error();
  return Transaction(&conn);
}

Transaction::Transaction(Transaction&& other) noexcept : conn_(other.conn_), done_(std::exchange(other.done_, true)) {}

Transaction::~Transaction() {
  if (done_ || !conn_->IsOpen() || !conn_->InTransaction()) return;
  (void)conn_->Query("ROLLBACK");
}

util::Status Transaction::Commit() {
  done_ = true;
  auto ran = conn_->Query("COMMIT");
  if (!ran) return ran.error();
  // COMMIT of a transaction that a failed statement aborted ends it with a
  // rollback and answers "ROLLBACK" instead of an error.
  if (ran->Command() != "COMMIT")
    return util::Error("транзакция не зафиксирована: один из её операторов завершился ошибкой");
  return {};
}

}  // namespace store::pg
