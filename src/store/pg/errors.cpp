#include "store/pg/errors.h"

#include <string>

#include "store/errors.h"
#include "util/format.h"

namespace store::pg {

namespace {

// One row per code or class of codes (a two-character entry matches every
// code of that class). Exact codes are looked up before classes.
struct SQLStateClass {
  std::string_view Code;
  const util::ErrorClass* Class;
};

const SQLStateClass kSQLStateClasses[] = {
    {"23503", &ErrInUse},        // foreign_key_violation
    {"23505", &ErrUnique},       // unique_violation
    {"40001", &ErrRetry},        // serialization_failure
    {"40P01", &ErrRetry},        // deadlock_detected
    {"57P01", &ErrUnavailable},  // admin_shutdown
    {"57P02", &ErrUnavailable},  // crash_shutdown
    {"57P03", &ErrUnavailable},  // cannot_connect_now
    {"08", &ErrUnavailable},     // connection_exception and its subclasses
};

// libpq's reasons for a failed connection (its texts are English unless
// the machine's messages are Russian); the first row whose every part occurs
// in the text gives the sentence.
struct Reason {
  std::string_view Part1;
  std::string_view Part2;  // "" when one part is enough
  std::string_view Text;
};

const Reason kConnectReasons[] = {
    {"Connection refused", "", "сервер не принимает соединений по этому адресу и порту"},
    {"database \"", "does not exist", "на сервере нет такой базы данных"},
    {"role \"", "does not exist", "на сервере нет такого пользователя"},
    {"password authentication failed", "", "неверное имя пользователя или пароль"},
    {"no password supplied", "", "сервер требует пароль, а в строке подключения его нет"},
    {"no pg_hba.conf entry", "", "сервер не разрешает подключение с этого адреса (pg_hba.conf)"},
    {"could not translate host name", "", "имя сервера не найдено"},
    {"timeout expired", "", "сервер не ответил вовремя"},
    {"No such file or directory", "", "сервер не запущен: нет его сокета"},
    {"No route to host", "", "сервер недоступен по сети"},
    {"Network is unreachable", "", "сервер недоступен по сети"},
    {"the database system is", "", "сервер запускается, останавливается или восстанавливается"},
    {"too many clients", "", "на сервере заняты все соединения"},
};

}  // namespace

std::string_view ConnectReason(std::string_view libpqText) {
  for (const Reason& r : kConnectReasons) {
    if (libpqText.find(r.Part1) == std::string_view::npos) continue;
    if (!r.Part2.empty() && libpqText.find(r.Part2) == std::string_view::npos) continue;
    return r.Text;
  }
  return {};
}

const util::ErrorClass* ClassOfSQLState(std::string_view sqlstate) {
  if (sqlstate.size() != 5) return nullptr;
  for (const SQLStateClass& row : kSQLStateClasses) {
    if (row.Code == sqlstate) return row.Class;
  }
  for (const SQLStateClass& row : kSQLStateClasses) {
    if (row.Code.size() == 2 && sqlstate.substr(0, 2) == row.Code) return row.Class;
  }
  return nullptr;
}

util::Error ErrorOf(std::string_view message, std::string_view sqlstate) {
  std::string text(message);
  if (!sqlstate.empty()) text += util::Format(" (SQLSTATE %s)", sqlstate);
  const util::ErrorClass* cls = ClassOfSQLState(sqlstate);
  if (cls == nullptr) return util::Error(std::move(text));
  return util::Errorf("%w: %s", util::Error(*cls), text);
}

}  // namespace store::pg
